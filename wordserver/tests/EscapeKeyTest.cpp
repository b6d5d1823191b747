#include "wordserver/EscapeKey.h"

#include <gtest/gtest.h>
#include <string>

namespace wordserver {
namespace {

using namespace std::string_literals;

TEST(EscapeKeyTest, TellsEscapeFromTheSequencesThatStartWithIt)
{
    struct Case {
        std::string input;
        bool escape;
    };
    const Case cases[] = {
        { "\x1b", true },
        { "abc\x1b", true },
        { "\x1b\x1b", true }, // Alt+Escape: modifiers are not looked at
        { "\x1b[A", false }, // arrow up
        { "\x1b[1;5C", false }, // Ctrl+arrow right
        { "\x1b[15~", false }, // F5
        { "\x1bOP", false }, // F1
        { "\x1bx", false }, // Alt+x
        { "\x1b[A\x1b", true }, // an arrow, then Escape
        { "\x1b[", false }, // a cut-off sequence is no Escape
        { "q\r \x03"s, false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEscapeKeyDown(c.input), c.escape) << testing::PrintToString(c.input);
}

} // namespace
} // namespace wordserver
