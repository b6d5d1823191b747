/*
 * Asks one rectangle of 100 by 50 whether it contains given points under various transforms, and
 * checks the boxes around placed rectangles. Each table row holds a transform, a point and a
 * tolerance together with the expected answer. The bounds tests use transforms whose results can
 * be worked out by hand.
 */
#include "platform/ui/d2d/TRectangleGeometry.h"

#include "platform/ui/d2d/D2DMatrix.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

// Constant and shared by the tests, which place it by transform and never change it.
const TRectangleGeometry rect100x50 { { 0, 0, 100, 50 } };

struct ContainsCase {
    const char* name;
    D2D_MATRIX_3X2_F transform;
    D2D_POINT_2F point;
    float tolerance;
    bool contained;
};

class FillContainsPoint : public testing::TestWithParam<ContainsCase> { };

TEST_P(FillContainsPoint, AnswersForThePlacedRectangle)
{
    const ContainsCase& c = GetParam();
    EXPECT_EQ(rect100x50.FillContainsPoint(c.point, c.transform, c.tolerance), c.contained);
}

// The corner cases measure straight to the corner: 0.6 each way is 0.85 away and within 1, while
// 0.8 each way is 1.13 and outside, though each offset alone is below 1. Mirroring puts the
// rectangle at x from -100 to 0. Scaling y by 0 leaves the line y = 0, so just the tolerance can
// accept a point: 0.5 away passes and 2 away does not.
INSTANTIATE_TEST_SUITE_P(Cases, FillContainsPoint,
    testing::Values(ContainsCase { "inside", IdentityMatrix(), { 50, 25 }, 0.25f, true },
        ContainsCase { "on_the_edge", IdentityMatrix(), { 100, 25 }, 0.25f, true },
        ContainsCase { "outside", IdentityMatrix(), { 150, 25 }, 1.0f, false },
        // The tolerance widens the fill on the target surface.
        ContainsCase { "just_outside_within_tolerance", IdentityMatrix(), { 100.9f, 25 }, 1.0f, true },
        ContainsCase { "just_outside_default_tolerance", IdentityMatrix(), { 100.9f, 25 }, 0.25f, false },
        ContainsCase { "beyond_tolerance", IdentityMatrix(), { 101.1f, 25 }, 1.0f, false },
        ContainsCase { "near_a_corner_diagonally", IdentityMatrix(), { 100.6f, 50.6f }, 1.0f, true },
        ContainsCase { "off_a_corner_diagonally", IdentityMatrix(), { 100.8f, 50.8f }, 1.0f, false },
        // Placed by the transform: the rectangle covers (10, 20)-(110, 70).
        ContainsCase { "translated_inside", TranslationMatrix(10, 20), { 105, 65 }, 1.0f, true },
        ContainsCase { "translated_origin_left_behind", TranslationMatrix(10, 20), { 5, 5 }, 1.0f, false },
        // Turned a quarter about the origin: it covers (-50, 0)-(0, 100).
        ContainsCase { "rotated_inside", RotationMatrix(90, { 0, 0 }), { -25, 90 }, 1.0f, true },
        ContainsCase { "rotated_old_area", RotationMatrix(90, { 0, 0 }), { 90, 25 }, 1.0f, false },
        ContainsCase { "scaled_inside", ScaleMatrix(2, 2, { 0, 0 }), { 190, 90 }, 1.0f, true },
        ContainsCase { "mirrored_inside", ScaleMatrix(-1, 1, { 0, 0 }), { -50, 25 }, 1.0f, true },
        ContainsCase { "flattened_is_a_line", ScaleMatrix(1, 0, { 0, 0 }), { 50, 0.5f }, 1.0f, true },
        ContainsCase { "flattened_has_no_inside", ScaleMatrix(1, 0, { 0, 0 }), { 50, 2 }, 1.0f, false }),
    [](const testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

TEST(RectangleBounds, AreTheBoxAroundThePlacedCorners)
{
    // A quarter turn takes (x, y) to (-y, x), so the corner (100, 50) lands on (-50, 100).
    const D2D_RECT_F turned = rect100x50.GetBounds(RotationMatrix(90, { 0, 0 }));
    EXPECT_NEAR(turned.left, -50, 1e-4);
    EXPECT_NEAR(turned.top, 0, 1e-4);
    EXPECT_NEAR(turned.right, 0, 1e-4);
    EXPECT_NEAR(turned.bottom, 100, 1e-4);

    // The scale acts first, so the offset is not doubled: right is 100 * 2 + 10 = 210 and bottom
    // 50 * 2 - 5 = 95.
    const D2D_RECT_F placed = rect100x50.GetBounds(ScaleMatrix(2, 2, { 0, 0 }) * TranslationMatrix(10, -5));
    EXPECT_FLOAT_EQ(placed.left, 10);
    EXPECT_FLOAT_EQ(placed.top, -5);
    EXPECT_FLOAT_EQ(placed.right, 210);
    EXPECT_FLOAT_EQ(placed.bottom, 95);
}

TEST(RectangleBounds, OfAnEighthTurnGrowByTheDiagonal)
{
    const TRectangleGeometry square { { 0, 0, 10, 10 } };
    const D2D_RECT_F b = square.GetBounds(RotationMatrix(45, { 5, 5 }));
    // The corners swing round to lie straight above, below and beside the centre, 7.07 away, so
    // the box grows from 10 to about 14.14 a side.
    const float halfDiagonal = 5 * 1.41421356f;
    EXPECT_NEAR(b.left, 5 - halfDiagonal, 1e-4);
    EXPECT_NEAR(b.right, 5 + halfDiagonal, 1e-4);
    EXPECT_NEAR(b.top, 5 - halfDiagonal, 1e-4);
    EXPECT_NEAR(b.bottom, 5 + halfDiagonal, 1e-4);
}

} // namespace
