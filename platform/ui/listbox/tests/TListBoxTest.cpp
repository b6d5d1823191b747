/*
 * Runs a shown list box of exactly ten rows through filling, scrolling, clicks and keys, and
 * checks indices and scroll positions. InkIn looks at the pixels on the screen, so drawing is
 * tested as well as the arithmetic. The expected numbers depend on the default item height of 13
 * and on the size set in SetUp.
 */
#include "platform/ui/listbox/TListBox.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ListBox : public testing::Test {
protected:
    void SetUp() override
    {
        // The frame lies outside the viewport, so both its edges are added to leave 130 pixels for
        // the rows.
        list.resize(200, 13 * 10 + 2 * list.frameWidth()); // ten rows in view
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddItem(QString("item %1").arg(i));
    }

    // Dark pixels where the item is drawn, as the screen has them.
    int InkIn(int index)
    {
        // Lets pending repaints finish before the screen is read.
        QCoreApplication::processEvents();
        // ItemRect is in viewport coordinates, while the grab needs those of the list, which
        // include the frame.
        const QRect rect = list.ItemRect(index).translated(list.viewport()->mapTo(&list, QPoint()));
        const QImage image = list.screen()
                                 ->grabWindow(list.winId(), rect.x(), rect.y(), rect.width(), rect.height())
                                 .toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    }

    ui::TListBox list;
};

TEST_F(ListBox, ItemsInViewAreDrawnAndTheRestScrollIntoView)
{
    Fill(25);
    EXPECT_EQ(list.Count(), 25);
    EXPECT_EQ(list.Items().value(24), "item 24");
    EXPECT_GT(InkIn(0), 0);
    EXPECT_GT(InkIn(9), 0);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 15) << "scrolled by whole items";
    EXPECT_EQ(list.TopIndex(), 0) << "adding does not scroll";

    list.MakeVisible(24);
    EXPECT_EQ(list.TopIndex(), 15);
    EXPECT_GT(InkIn(24), 0);
    list.MakeVisible(3);
    EXPECT_EQ(list.TopIndex(), 3);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(InkIn(0), 0);
}

TEST_F(ListBox, ClicksAndKeysSelectOneItem)
{
    Fill(25);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.ItemRect(2).center());
    EXPECT_EQ(list.ItemIndex(), 2);
    // y is 123, and 123 / 13 = 9, the last row in view.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 13 * 9 + 6));
    EXPECT_EQ(list.ItemIndex(), 9);

    struct Case {
        Qt::Key key;
        int index;
        int top;
    };
    // Each case starts where the one before ended, so their order matters. Down goes from 9 to 10
    // and scrolls one row; PageUp from 24 moves 9 rows to 15, already the top row, so nothing
    // scrolls.
    for (const Case& c : { Case { Qt::Key_Down, 10, 1 }, Case { Qt::Key_End, 24, 15 },
             Case { Qt::Key_Down, 24, 15 }, Case { Qt::Key_PageUp, 15, 15 }, Case { Qt::Key_Home, 0, 0 },
             Case { Qt::Key_Up, 0, 0 }, Case { Qt::Key_PageDown, 9, 0 } }) {
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(list.ItemIndex(), c.index) << c.key;
        EXPECT_EQ(list.TopIndex(), c.top) << c.key;
    }
}

TEST_F(ListBox, AClickBelowTheLastItemSelectsNothing)
{
    Fill(3);
    // Three items end at y 39; y 65 would be row 5, which does not exist.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 13 * 5));
    EXPECT_EQ(list.ItemIndex(), -1);
}

} // namespace
