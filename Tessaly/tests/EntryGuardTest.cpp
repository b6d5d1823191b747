/*
 * Runs GuardedRun with bodies that throw and with one that simply ends, and checks its result and
 * the texts that reach the error presenter. The presenter belongs to the one application all tests
 * share, so a test that swaps in its own relies on TearDown to replace it.
 */
#include "platform/rtl/Exception.h"
#include "platform/ui/application/GuardedRun.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct Escape {
    const char* what;
    std::function<void()> body;
    QString shown;
};

class EntryGuard : public testing::TestWithParam<Escape> {
protected:
    void TearDown() override
    {
        // The test's presenter refers to a list local to that test, which no longer exists here.
        ui::TApplication::Instance()->SetErrorPresenter(
            [](const QString& text) { ADD_FAILURE() << "error box: " << text.toStdString(); });
    }
};

// Whatever escapes the program's body is shown in the error box, and the program still ends with 0.
TEST_P(EntryGuard, ShowsWhatEscapesAndEndsNormally)
{
    QStringList shown;
    ui::TApplication& application = *ui::TApplication::Instance();
    application.SetErrorPresenter([&](const QString& text) { shown << text; });

    EXPECT_EQ(ui::GuardedRun(application, GetParam().body), 0);
    // Comparing whole lists checks the count too: one box, even for the thrown 42, which carries
    // no text.
    EXPECT_EQ(shown, QStringList({ GetParam().shown }));
}

INSTANTIATE_TEST_SUITE_P(Escapes, EntryGuard,
    testing::Values(
        Escape { "our error", [] { throw rtl::EInvalidOperation("Canvas does not allow drawing"); },
            "Canvas does not allow drawing" },
        Escape { "standard error", [] { throw std::runtime_error("out of range"); }, "out of range" },
        Escape { "anything else", [] { throw 42; }, QString() }),
    [](const auto& info) {
        // Test names may not contain spaces, so "our error" becomes "ourerror".
        std::string name = info.param.what;
        std::erase(name, ' ');
        return name;
    });

TEST_F(EntryGuard, ShowsNothingWhenTheBodyEnds)
{
    EXPECT_EQ(ui::GuardedRun(*ui::TApplication::Instance(), [] {}), 0);
}

} // namespace
