/*
 * Checks that an exception thrown in a slot wrapped by ui::Guard reaches the error presenter as
 * text and does not stop the program. The fixture installs a presenter that records each text, and
 * a test clicks a button and compares the record.
 */
#include "platform/ui/application/TApplication.h"

#include "platform/rtl/Exception.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ErrorBox : public testing::Test {
protected:
    void SetUp() override
    {
        // The application object outlives the fixture whose this is captured here, so each test
        // installs its own presenter.
        ui::TApplication::Instance()->SetErrorPresenter([this](const QString& text) { shown << text; });
    }
    QStringList shown;
};

TEST_F(ErrorBox, GuardedHandlerShowsMessageAndProgramGoesOn)
{
    QPushButton button("Go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, ui::Guard([&] {
        ++clicks;
        throw rtl::EConvertError("'x' is not a valid integer value");
    }));

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(shown, QStringList({ "'x' is not a valid integer value", "'x' is not a valid integer value" }));
}

TEST_F(ErrorBox, ForeignExceptionWithoutMessageShowsEmptyText)
{
    QPushButton button("Go");
    // An int carries no message, so one entry is expected, an empty string, and not an empty list.
    QObject::connect(&button, &QPushButton::clicked, &button, ui::Guard([] { throw 42; }));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({ QString() }));
}

} // namespace
