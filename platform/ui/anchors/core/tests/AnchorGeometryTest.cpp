/*
 * Checks the anchor arithmetic and the parsing of anchor names without any widgets. The geometry
 * cases give their anchors as text, so they pass through Parse on the way to AnchoredGeometry, and
 * a parsing mistake can fail them too.
 */
#include "platform/ui/anchors/core/AnchorGeometry.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

using ui::TAnchorBox;
using ui::TAnchorSet;
using ui::TAnchorSize;

TEST(AnchorGeometryTest, EachAxisStretchesMovesStaysOrKeepsToTheMiddle)
{
    const TAnchorBox design { 10, 20, 100, 50 };
    const TAnchorSize designParent { 400, 300 };
    struct Case {
        const char* anchors;
        TAnchorSize parent;
        TAnchorBox expected;
    };
    // A 500 x 350 parent has grown by 100 and 50. With no anchors the control moves by half of
    // that, from 10,20 to 60,45. With right and bottom in 300 x 250 it moves by the full -100 and
    // -50, to -90,-30: positions, unlike lengths, may be negative.
    const Case cases[] = {
        { "left,top", { 500, 350 }, { 10, 20, 100, 50 } },
        { "top,right", { 500, 350 }, { 110, 20, 100, 50 } },
        { "left,top,right,bottom", { 500, 350 }, { 10, 20, 200, 100 } },
        { "top,right,bottom", { 500, 350 }, { 110, 20, 100, 100 } },
        { "right,bottom", { 300, 250 }, { -90, -30, 100, 50 } },
        { "", { 500, 350 }, { 60, 45, 100, 50 } },
        { "left,right", { 250, 300 }, { 10, 20, 0, 50 } }, // shrunk past its width: never below zero
        { "left,top,right,bottom", { 400, 300 }, { 10, 20, 100, 50 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ui::AnchoredGeometry(design, designParent, c.parent, TAnchorSet::Parse(c.anchors)), c.expected)
            << c.anchors << " in " << c.parent.width << "x" << c.parent.height;
}

TEST(AnchorGeometryTest, ParsesTheEdgeNamesAndRefusesOthers)
{
    // The blank after the comma is trimmed away.
    EXPECT_EQ(TAnchorSet::Parse("top, right"), (TAnchorSet { false, true, true, false }));
    EXPECT_EQ(TAnchorSet::Parse("bottom,left"), (TAnchorSet { true, false, false, true }));
    EXPECT_EQ(TAnchorSet::Parse(""), (TAnchorSet { false, false, false, false }));
    // A default set is not the same as one parsed from an empty text.
    EXPECT_EQ(TAnchorSet {}, (TAnchorSet { true, true, false, false }));
    EXPECT_THROW(TAnchorSet::Parse("top,middle"), rtl::EArgumentException);
}

} // namespace
