/*
 * Checks TAnchors on real widgets: that resizing a shown form moves and stretches its anchored
 * controls, and that a bad anchor name is reported together with its control. The anchors are set
 * as a property before TAnchors is made.
 */
#include "platform/ui/anchors/TAnchors.h"

#include "platform/rtl/Exception.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TAnchorsTest, ResizingTheFormKeepsTheAnchoredDistances)
{
    QWidget form;
    form.resize(400, 300);
    QLabel stretched(&form);
    stretched.setGeometry(10, 10, 280, 280);
    stretched.setProperty(ui::TAnchors::Property, "left,top,right,bottom");
    QLabel pinned(&form);
    pinned.setGeometry(300, 10, 90, 20);
    pinned.setProperty(ui::TAnchors::Property, "top,right");
    QLabel plain(&form);
    plain.setGeometry(300, 40, 90, 20);
    new ui::TAnchors(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Smaller and larger than the design, and last the design size again, which must bring back
    // the design geometry.
    for (QSize size : { QSize(600, 450), QSize(350, 200), QSize(400, 300) }) {
        form.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form.size(), size);
        // The control leaves 400 - 280 = 120 of the width and 300 - 280 = 20 of the height free,
        // whatever the form's size.
        EXPECT_EQ(stretched.geometry(), QRect(10, 10, size.width() - 120, size.height() - 20));
        EXPECT_EQ(pinned.geometry(), QRect(size.width() - 100, 10, 90, 20));
        EXPECT_EQ(plain.geometry(), QRect(300, 40, 90, 20));
    }
}

TEST(TAnchorsTest, AnUnknownAnchorNamesTheControl)
{
    QWidget form;
    QLabel label(&form);
    label.setObjectName("Label1");
    label.setProperty(ui::TAnchors::Property, "top,center");
    try {
        ui::TAnchors anchors(&form);
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EArgumentException& e) {
        // Parse knows only the word; the control's name is added to its message on the way out.
        EXPECT_EQ(e.Message(), "Unknown anchor \"center\" on Label1");
    }
}

} // namespace
