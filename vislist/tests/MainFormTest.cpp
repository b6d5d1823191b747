/*
 * Checks the list window's layout, tab order and clearing button on the real form. GoogleTest
 * builds a new ListForm for each test, so no items or focus carry over from one to the next, and
 * SetUp shows the form before the test body runs.
 */
#include "vislist/MainForm.h"

#include "platform/ui/application/TApplication.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ListForm : public testing::Test {
protected:
    void SetUp() override
    {
        // Turns an error box into a test failure, so a click that raises one fails even when the
        // list ends as expected.
        ui::TApplication::Instance()->SetErrorPresenter(
            [](const QString& text) { ADD_FAILURE() << "error box: " << text.toStdString(); });
        form.show();
        // A fatal failure in SetUp skips the test body, so no click goes to a window that was not
        // shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QListWidget& List() { return *form.findChild<QListWidget*>("ListBox1"); }
    void ClickButton1() { QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton); }

    vislist::TForm17 form;
};

// The form as designed: caption, client size, font and each component's place and caption.
TEST_F(ListForm, DesignedWindow)
{
    EXPECT_EQ(form.windowTitle(), "Form17");
    EXPECT_EQ(form.size(), QSize(788, 387));
    EXPECT_EQ(form.font().family(), QString::fromUtf8("微軟正黑體"));
    EXPECT_EQ(form.font().pointSize(), 12);
    struct Component {
        const char* name;
        QRect geometry;
        const char* caption; // of a button
    };
    for (const Component& c : { Component { "Button1", { 669, 8, 118, 46 }, "Button1" },
             Component { "ListBox1", { 8, 8, 655, 371 }, nullptr } }) {
        const QWidget& widget = *form.findChild<QWidget*>(c.name);
        EXPECT_EQ(widget.geometry(), c.geometry) << c.name;
        if (c.caption) {
            EXPECT_EQ(form.findChild<QPushButton*>(c.name)->text(), c.caption) << c.name;
        }
    }
    EXPECT_EQ(List().count(), 0);
}

TEST_F(ListForm, Button1OnTheEmptyListChangesNothing)
{
    ClickButton1();
    EXPECT_EQ(List().count(), 0);
}

TEST_F(ListForm, Button1EmptiesTheList)
{
    List().addItems({ "one", "two" }); // nothing in the program adds items; the test does
    ClickButton1();
    EXPECT_EQ(List().count(), 0);
}

TEST_F(ListForm, TabGoesFromTheButtonToTheList)
{
    // The Tab key is sent to the focus widget, which exists only while the window is active.
    QApplication::setActiveWindow(&form);
    form.findChild<QPushButton*>("Button1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(List().hasFocus());
}

} // namespace
