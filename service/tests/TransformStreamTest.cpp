/*
 * Runs the word transformation on streams without any client or JSON. Most tests go through the
 * Reverse helpers, which hand a stream to service::ReverseWordsInStream and collect the output
 * bytes together with the pairs reported on the way; the later ones call TransformWordsInStream,
 * where the callable supplies the replacement itself. The inputs probe what counts as a word,
 * where a stop takes effect, the 4096-byte buffer with its line limit, and how errors from the
 * stream or the callable come out.
 */
#include "service/TransformStream.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/tests/ChunkedStream.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pair = std::pair<std::u16string, std::u16string>;

// Runs ReverseWordsInStream, recording every pair reported and asking to stop at word StopAt
// (1-based; none by default).
struct ReverseRun {
    std::string output;
    std::vector<Pair> pairs;
};

ReverseRun Reverse(rtl::TStream& input, std::optional<std::size_t> stopAt = {})
{
    ReverseRun run;
    auto result = service::ReverseWordsInStream(
        &input, [&](std::u16string_view word, std::u16string_view reversed, bool& stop) {
            // The arguments are views, so the pair stores copies that outlast the call.
            run.pairs.emplace_back(word, reversed);
            // The pair is counted before the test, so the word that stops the run is recorded too:
            // with stopAt 3 the flag is set in the third call. Without a stopAt the flag stays
            // false.
            stop = stopAt && run.pairs.size() == *stopAt;
        });
    EXPECT_EQ(result->Position(), 0);
    run.output = result->Bytes();
    return run;
}

ReverseRun Reverse(const std::string& bytes, std::optional<std::size_t> stopAt = {})
{
    rtl::TStringStream input(bytes);
    return Reverse(input, stopAt);
}

TEST(TransformStreamTest, ReversesEveryWordAndReportsEachOnce)
{
    struct Case {
        std::string input;
        std::string output;
        std::vector<Pair> pairs;
    };
    // Letters, digits and underscores form a word, but it cannot begin with a digit: foo_bar9 is
    // one word, 1845 is four. Blanks, line ends and the marks . , : ; ? ! - are copied unreported,
    // while an apostrophe, a bracket or a byte above ASCII is a word of one character. Byte 80
    // arrives as the euro sign, U+20AC. A zero byte ends the text, so def is dropped in the last
    // row.
    const Case cases[] = {
        { "", "", {} },
        { " \t\r\n  \r\n\t", " \t\r\n  \r\n\t", {} },
        { "Hello, world!", "olleH, dlrow!", { { u"Hello", u"olleH" }, { u"world", u"dlrow" } } },
        { "don't", "nod't", { { u"don", u"nod" }, { u"'", u"'" }, { u"t", u"t" } } },
        { "foo_bar9", "9rab_oof", { { u"foo_bar9", u"9rab_oof" } } },
        { "1845", "1845", { { u"1", u"1" }, { u"8", u"8" }, { u"4", u"4" }, { u"5", u"5" } } },
        { "(a-b)", "(a-b)", { { u"(", u"(" }, { u"a", u"a" }, { u"b", u"b" }, { u")", u")" } } },
        { "caf\xE9", "fac\xE9", { { u"caf", u"fac" }, { u"\u00E9", u"\u00E9" } } },
        { "\x80uro", "\x80oru", { { u"\u20AC", u"\u20AC" }, { u"uro", u"oru" } } },
        { "one\r\n\ttwo   three\n", "eno\r\n\towt   eerht\n",
            { { u"one", u"eno" }, { u"two", u"owt" }, { u"three", u"eerht" } } },
        { "a.b,c:d;e?f!g-h", "a.b,c:d;e?f!g-h",
            { { u"a", u"a" }, { u"b", u"b" }, { u"c", u"c" }, { u"d", u"d" }, { u"e", u"e" }, { u"f", u"f" },
                { u"g", u"g" }, { u"h", u"h" } } },
        { std::string("abc\0def", 7), "cba", { { u"abc", u"cba" } } },
    };
    for (const auto& c : cases) {
        const auto run = Reverse(c.input);
        EXPECT_EQ(run.output, c.output) << testing::PrintToString(c.input);
        EXPECT_EQ(run.pairs, c.pairs) << testing::PrintToString(c.input);
    }
}

TEST(TransformStreamTest, AStopKeepsThatWordAndTheRest)
{
    struct Case {
        std::string input;
        std::size_t stopAt;
        std::string output;
    };
    const Case cases[] = {
        { "one two three four", 1, "one two three four" }, { "one two three four", 3, "eno owt three four" },
        { "  one, two\r\n", 1, "  one, two\r\n" }, { "one two", 2, "eno two" },
        { "one two", 5, "eno owt" }, // never reached
        { std::string("a b c\0 d", 8), 2, "a b c" }, // the rest ends at a zero byte too
    };
    for (const auto& c : cases) {
        const auto run = Reverse(c.input, c.stopAt);
        EXPECT_EQ(run.output, c.output) << c.input << " / " << c.stopAt;
        EXPECT_LE(run.pairs.size(), c.stopAt);
    }
    // The loop above allows fewer pairs, for the stop that is never reached; here the count is
    // exact, so no word is reported after the stop.
    EXPECT_EQ(Reverse("one two three four", 3).pairs.size(), 3u);
}

TEST(TransformStreamTest, AStopCopiesARestLongerThanTheBuffer)
{
    std::string rest;
    while (rest.size() < 3 * 4096)
        rest += "some more words, on a line.\n";
    EXPECT_EQ(Reverse("first " + rest, 1).output, "first " + rest);
    // The second word is the first one of rest, so only first is reversed and more than 12288
    // bytes have to be copied unchanged, over several refills of the buffer.
    EXPECT_EQ(Reverse("first " + rest, 2).output, "tsrif " + rest);
}

TEST(TransformStreamTest, LinesUpToTheBufferSizeAreTransformed)
{
    // A line may take 4095 bytes, its line feed included. These 4094 bytes fit with a line feed,
    // or with one more blank at the end of the input; the failing cases below add one byte to each
    // and reach 4096.
    const std::string line4094 = "ab" + std::string(4092, ' ');
    EXPECT_EQ(Reverse(line4094 + "\nxy").output, "ba" + std::string(4092, ' ') + "\nyx");
    EXPECT_EQ(Reverse("xy\n" + line4094 + " ").output, "yx\nba" + std::string(4093, ' '));
    struct Case {
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        { line4094 + " \nxy", "Line too long on line 1" },
        { "xy\n" + line4094 + "  ", "Line too long on line 2" },
    };
    for (const auto& c : cases) {
        try {
            Reverse(c.input);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const rtl::EParserError& error) {
            EXPECT_STREQ(error.ClassName(), "EParserError");
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(TransformStreamTest, WordsAsLongAsTheBufferAllowsAreReversed)
{
    std::string longest(4095, 'a');
    // A different last letter makes the reversal visible; a word of equal letters would look the
    // same either way.
    longest.back() = 'z';
    EXPECT_EQ(Reverse(longest).output, std::string(longest.rbegin(), longest.rend()));

    std::string input, output; // more than the parser's output block holds
    for (int i = 0; i < 20; ++i) {
        // The letter and the number differ from word to word, so a block of output that is lost,
        // repeated or out of order shows up.
        const std::string word = std::string(4000, 'a' + i % 26) + "_" + std::to_string(i);
        input += word + "\n";
        output += std::string(word.rbegin(), word.rend()) + "\n";
    }
    const auto run = Reverse(input);
    EXPECT_EQ(run.output, output);
    EXPECT_EQ(run.pairs.size(), 20u);
}

// Short words are reversed as whole runs of bytes read around them, long ones and those near the
// ends of the parser's buffer a byte at a time: words of every length, at every place near those
// ends, against a plain reversal.
TEST(TransformStreamTest, WordsOfEveryLengthAnywhereInTheBufferAreReversed)
{
    // No character occurs twice, so one misplaced byte changes the result. Every prefix starts
    // with a letter, which keeps the digits inside the word.
    const std::string letters = "aZ_9bY8cX7dW6eV5fU4gT3";
    // The marks @ [ ` { / : are the direct ASCII neighbours of the ranges A-Z, a-z and 0-9, where
    // a range check that is off by one would take them into the word.
    const std::string ends = "@[`{/\x80 .:";
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset < 20; ++offset)
        offsets.push_back(offset);
    for (std::size_t offset = 4060; offset < 4094; ++offset)
        offsets.push_back(offset);
    for (const auto offset : offsets) {
        // The 2 stands for the end byte and the line feed, so the whole input stays within 4096
        // bytes: offset 4072 still takes all 22 lengths, offset 4093 only length 1.
        for (std::size_t length = 1; offset + length + 2 <= 4096 && length <= letters.size(); ++length) {
            const auto word = letters.substr(0, length);
            const std::string reversed(word.rbegin(), word.rend());
            const char end = ends[(offset + length) % ends.size()];
            // Line feeds before the word put it at offset; the one after ends the parser's area there.
            const std::string lead(offset, '\n');
            std::vector<Pair> pairs { { std::u16string(word.begin(), word.end()),
                std::u16string(reversed.begin(), reversed.end()) } };
            // A blank and the marks . and : are copied; every other byte is a token of its own.
            if (end != ' ' && end != '.' && end != ':') {
                const std::u16string token = end == '\x80' ? u"\u20AC" : std::u16string(1, end);
                pairs.emplace_back(token, token);
            }
            const auto run = Reverse(lead + word + end + "\n");
            EXPECT_EQ(run.output, lead + reversed + end + "\n") << word << " at " << offset;
            EXPECT_EQ(run.pairs, pairs) << word << " at " << offset;
        }
    }
}

TEST(TransformStreamTest, AShortReadInAWordMakesTwoWords)
{
    // The first read gives only hel, and a word is not joined across reads: leh and ol come out as
    // lehol, where one whole word would give olleh.
    rtl::testing::TChunkedStream input("hello world", { 3 });
    const auto run = Reverse(input);
    EXPECT_EQ(run.output, "lehol dlrow");
    EXPECT_EQ(
        run.pairs, (std::vector<Pair> { { u"hel", u"leh" }, { u"lo", u"ol" }, { u"world", u"dlrow" } }));
}

TEST(TransformStreamTest, ReadsFromTheCurrentPosition)
{
    rtl::TStringStream input("skip this: rest");
    // Index 11 is the r of rest; what lies before the position is neither read nor copied to the
    // output.
    input.SetPosition(11);
    EXPECT_EQ(Reverse(input).output, "tser");
    input.SetPosition(100); // past the end
    EXPECT_EQ(Reverse(input).output, "");
}

TEST(TransformStreamTest, ANullStreamIsRefusedBeforeAnyCall)
{
    bool called = false;
    try {
        service::ReverseWordsInStream(
            nullptr, [&](std::u16string_view, std::u16string_view, bool&) { called = true; });
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& error) {
        EXPECT_STREQ(error.ClassName(), "Exception");
        EXPECT_EQ(error.Message(), "Argument is null");
    }
    EXPECT_FALSE(called);
    EXPECT_THROW(service::TransformWordsInStream(
                     nullptr, [](std::u16string_view w, bool&) { return std::u16string(w); }),
        rtl::Exception);
}

TEST(TransformStreamTest, ANullCallableIsRefused)
{
    rtl::TStringStream input("word");
    EXPECT_THROW(service::ReverseWordsInStream(&input, {}), rtl::Exception);
    EXPECT_THROW(service::TransformWordsInStream(&input, {}), rtl::Exception);
}

// Fails on the read after the first.
class TFailingStream : public rtl::TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override
    {
        // The count is tested before it is raised: the first read delivers the line, the second
        // throws.
        if (FReads++ > 0)
            throw rtl::EReadError("disk gone");
        const std::string_view text = "first line\n";
        const auto n = std::min(count, text.size());
        std::memcpy(buffer, text.data(), n);
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t, rtl::TSeekOrigin) override { return 0; }

private:
    int FReads { 0 };
};

TEST(TransformStreamTest, FailuresPassThroughUnchanged)
{
    TFailingStream failing;
    EXPECT_THROW(Reverse(failing), rtl::EReadError);

    rtl::TStringStream input("one two three");
    int calls = 0;
    try {
        // The second call throws, so the count of 2 checked at the end shows that three was never
        // reported.
        service::ReverseWordsInStream(&input, [&](std::u16string_view, std::u16string_view, bool&) {
            if (++calls == 2)
                throw rtl::EInvalidOperation("client gone");
        });
        ADD_FAILURE() << "no error";
    } catch (const rtl::EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "client gone");
    }
    EXPECT_EQ(calls, 2);
}

TEST(TransformStreamTest, TransformWordsWritesWhatTheFunctionReturns)
{
    struct Case {
        std::string input;
        std::u16string (*replace)(std::u16string_view);
        std::string output;
    };
    // An empty replacement removes the word but not the marks around it. Replacements are written
    // in the stream's single-byte encoding, U+20AC as 80 and U+00C9 as C9; a character it lacks
    // becomes one question mark, so U+0100 and U+1F600 give two although they take three UTF-16
    // units. The last row shows that a replacement may be longer than the buffer.
    const Case cases[] = {
        { "a b-c", [](std::u16string_view) { return std::u16string(); }, " -" },
        // Appended, not u"<" + w: GCC 12 takes the insertion at the front for an overlapping copy in
        // optimised builds (-Wrestrict, a false positive).
        { "ab, 7", [](std::u16string_view w) { return std::u16string(u"<").append(w).append(u">"); },
            "<ab>, <7>" },
        { "x \xE9",
            [](std::u16string_view w) { return w == u"\u00E9" ? u"\u00C9" : std::u16string(u"\u20AC"); },
            "\x80 \xC9" },
        { "x y", [](std::u16string_view) { return std::u16string(u"\u0100\U0001F600"); }, "?? ??" },
        { "x", [](std::u16string_view) { return std::u16string(20000, u'z'); }, std::string(20000, 'z') },
    };
    for (const auto& c : cases) {
        rtl::TStringStream input(c.input);
        const auto replace = c.replace;
        const auto result = service::TransformWordsInStream(
            &input, [replace](std::u16string_view w, bool&) { return replace(w); });
        EXPECT_EQ(result->Position(), 0);
        EXPECT_EQ(result->Bytes(), c.output) << c.input;
    }
}

TEST(TransformStreamTest, TransformWordsStopsWithoutWritingTheReplacement)
{
    rtl::TStringStream input("one two three");
    std::vector<std::u16string> words;
    const auto result = service::TransformWordsInStream(&input, [&](std::u16string_view w, bool& stop) {
        EXPECT_FALSE(stop);
        words.emplace_back(w);
        stop = w == u"two";
        // X is returned for two as well, but with stop set it is discarded and the original word
        // is kept.
        return std::u16string(u"X");
    });
    EXPECT_EQ(result->Bytes(), "X two three");
    EXPECT_EQ(words, (std::vector<std::u16string> { u"one", u"two" }));
}

TEST(TransformStreamTest, TheCallbackIsHeldOnlyForTheCall)
{
    service::TTransformingWordCallback callback = [](std::u16string_view, std::u16string_view, bool&) {};
    rtl::TStringStream input("a b");
    service::ReverseWordsInStream(&input, callback);
    // A count of 1 means that the local variable is the only holder left, so the call kept no copy
    // after returning.
    EXPECT_EQ(callback.UseCount(), 1);
}

} // namespace
