/*
 * Drives the copying parser over in-memory and chunked streams and checks its tokens, its output,
 * its line numbers and its limit on line length. ParseAll is the common path: it copies each token
 * and the blanks after it, so the output should equal the input up to a zero byte or the end. The
 * tests compare output only after the parser has reached toEOF. Many inputs are sized around the
 * 4096-byte buffer, so a change to that size means working out their lengths and expected line
 * numbers again.
 */
#include "platform/rtl/CopyParser.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/tests/ChunkedStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using rtl::TCopyParser;

struct Parsed {
    std::vector<std::string> tokens; // a word as itself, a one-byte token in brackets
    std::string output;
};

// Walks the whole input, copying every token and every blank.
Parsed ParseAll(rtl::TStream& input)
{
    Parsed parsed;
    rtl::TMemoryStream output;
    TCopyParser parser(input, output);
    while (parser.Token() != TCopyParser::toEOF) {
        const auto text = std::string(parser.TokenString());
        if (parser.Token() == TCopyParser::toSymbol)
            parsed.tokens.push_back(text);
        else
            parsed.tokens.push_back("[" + text + "]");
        EXPECT_EQ(parser.Token() == TCopyParser::toSymbol,
            text.size() > 1 || std::isalpha(text[0]) || text[0] == '_');
        // The token has to be copied before SkipToken moves on to the next one; the argument true
        // copies the blanks in between as well.
        parser.CopyTokenToOutput();
        parser.SkipToken(true);
    }
    parsed.output = output.Bytes();
    return parsed;
}

Parsed ParseAll(const std::string& bytes)
{
    rtl::TStringStream input(bytes);
    return ParseAll(input);
}

std::string LineError(int line)
{
    return "Line too long on line " + std::to_string(line);
}

TEST(CopyParserTest, SplitsWordsAndOneByteTokens)
{
    struct Case {
        std::string input;
        std::vector<std::string> tokens;
    };
    // A digit can continue a word but not begin one, so "9a" gives two tokens and "1845" gives
    // four. Control bytes such as 0x01 count as blanks, while 0x7F and the bytes above it are
    // tokens of their own.
    const Case cases[] = {
        { "", {} },
        { " \t\r\n \x01\x1F ", {} },
        { "Hello, world!", { "Hello", "[,]", "world", "[!]" } },
        { "don't", { "don", "[']", "t" } },
        { "foo_bar9 _x 9a", { "foo_bar9", "_x", "[9]", "a" } },
        { "1845", { "[1]", "[8]", "[4]", "[5]" } },
        { "(a-b)", { "[(]", "a", "[-]", "b", "[)]" } },
        { "caf\xE9\x80\xFF!", { "caf", "[\xE9]", "[\x80]", "[\xFF]", "[!]" } },
        { "\x7F#$", { "[\x7F]", "[#]", "[$]" } },
        { "a\r\nb\tc  d\n", { "a", "b", "c", "d" } },
    };
    for (const auto& c : cases) {
        const auto parsed = ParseAll(c.input);
        EXPECT_EQ(parsed.tokens, c.tokens) << testing::PrintToString(c.input);
        // Blanks appear in no token, so this is what shows that they too are copied byte for byte,
        // "\r\n" included.
        EXPECT_EQ(parsed.output, c.input);
    }
}

// Words are classified many bytes at a time away from the buffer's end and a byte at a time near
// it: every byte must end a word, or not, alike in both places.
TEST(CopyParserTest, EveryByteEndsAWordOrNotWhereverTheWordLies)
{
    const auto isWordPart = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    // Line feeds before it put the word 0, 4080 and 4088 bytes into the buffer.
    for (const std::size_t offset : { 0, 4080, 4088 }) {
        // Starts above the space, because the bytes up to 0x20 are blanks and would give no middle
        // token.
        for (int c = 0x21; c <= 0xFF; ++c) {
            const auto byte = static_cast<char>(c);
            std::string word = "ab";
            word += byte;
            word += "cd";
            const auto parsed = ParseAll(std::string(offset, '\n') + word + "\n");
            // With '9' in the middle the word stays whole as "ab9cd"; with ',' it falls into "ab",
            // "[,]" and "cd".
            const std::vector<std::string> expected = isWordPart(static_cast<unsigned char>(c))
                ? std::vector<std::string> { word }
                : std::vector<std::string> { "ab", std::string { '[', byte, ']' }, "cd" };
            EXPECT_EQ(parsed.tokens, expected) << "byte " << c << " at " << offset;
        }
    }
}

TEST(CopyParserTest, AZeroByteEndsTheInput)
{
    // The explicit length of 9 keeps the zero byte and what follows it; without it the string
    // would end after "ab c".
    const auto parsed = ParseAll(std::string("ab c\0de\nf", 9));
    EXPECT_EQ(parsed.tokens, (std::vector<std::string> { "ab", "c" }));
    EXPECT_EQ(parsed.output, "ab c");
}

TEST(CopyParserTest, CopiesLeadingBlanksAndCountsLines)
{
    rtl::TStringStream input("\n\n  word\nnext");
    rtl::TMemoryStream output;
    TCopyParser parser(input, output);
    EXPECT_EQ(parser.TokenString(), "word");
    // The two line feeds ahead of the word, passed while the parser was constructed, already
    // count.
    EXPECT_EQ(parser.SourceLine(), 3);
    parser.SkipToken(false); // blanks skipped without copying
    EXPECT_EQ(parser.TokenString(), "next");
    EXPECT_EQ(parser.SourceLine(), 4);
    parser.SkipToken(true);
    EXPECT_EQ(parser.Token(), TCopyParser::toEOF);
    // Only the leading blanks arrive: neither word was copied with CopyTokenToOutput, and the line
    // feed between them was skipped with false.
    EXPECT_EQ(output.Bytes(), "\n\n  ");
    parser.SkipToken(true); // stays at the end
    EXPECT_EQ(parser.Token(), TCopyParser::toEOF);
}

// The buffer holds 4096 bytes and is cut after the last line feed at offsets 1..4094.
TEST(CopyParserTest, LinesUpToTheBufferSizeAreParsed)
{
    struct Case {
        std::string name;
        std::string input;
        std::string error; // empty: parsed in full
    };
    const std::string line4094(4094, 'x');
    const Case cases[] = {
        { "first line of 4094 bytes", line4094 + "\nmore text", "" },
        { "first line of 4095 bytes", line4094 + "y\nmore", LineError(1) },
        { "last line of 4095 bytes without line feed", "a\n" + line4094 + "y", "" },
        { "last line of 4096 bytes without line feed", "a\n" + line4094 + "yz", LineError(2) },
        { "whole input of 4096 bytes without line feed", line4094 + "yz", LineError(1) },
        { "line feed at the first offset only", "\n" + line4094 + "y", LineError(1) },
        { "long line after three short ones", "a\nb\nc\n" + std::string(5000, 'x') + "\n", LineError(4) },
        { "long line after many buffers",
            std::string(3000, '\n') + "w\n" + std::string(8000, '\n') + line4094 + "yz", LineError(11002) },
        { "a zero byte does not spare the buffer that follows it",
            std::string("ab\0", 3) + std::string(5000, 'x'), LineError(1) },
        { "a zero byte followed by short lines", std::string("ab\0", 3) + std::string(5000, '\n'), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error.empty()) {
            // Without a zero byte, find gives npos and substr returns the whole input.
            const auto end = c.input.find('\0');
            EXPECT_EQ(ParseAll(c.input).output, c.input.substr(0, end));
            continue;
        }
        try {
            ParseAll(c.input);
            // Reached only if the parser accepts a line that is too long, which would otherwise
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const rtl::EParserError& error) {
            EXPECT_EQ(error.Message(), c.error);
        }
    }
}

TEST(CopyParserTest, LongInputOfShortLinesIsCopiedExactly)
{
    std::string input;
    for (int i = 0; input.size() < 50000; ++i)
        input += "line " + std::to_string(i) + (i % 7 ? " some_words, here.\n" : "\r\n");
    EXPECT_EQ(ParseAll(input).output, input);
}

TEST(CopyParserTest, AShortReadSplitsAWord)
{
    // The reads return "hel", "lo w" and "orld". A word ends where a read's bytes end, even in
    // mid-word, yet the output is still complete.
    rtl::testing::TChunkedStream input("hello world", { 3, 4 });
    const auto parsed = ParseAll(input);
    EXPECT_EQ(parsed.tokens, (std::vector<std::string> { "hel", "lo", "w", "orld" }));
    EXPECT_EQ(parsed.output, "hello world");
}

TEST(CopyParserTest, ReadsInBlocksOfAtMostTheBufferSize)
{
    const std::string input(100000, '\n');
    rtl::testing::TChunkedStream stream(input, {});
    EXPECT_EQ(ParseAll(stream).output, input);
    // 100000 / 4096 rounds down to 24, the least number of reads expected; a parser that took the
    // whole input at once would make far fewer.
    EXPECT_GE(stream.Reads(), static_cast<int>(input.size() / TCopyParser::BufferSize));
}

TEST(CopyParserTest, CopyToEOFCopiesFromTheCurrentTokenToTheEnd)
{
    std::string rest;
    for (int i = 0; rest.size() < 20000; ++i)
        rest += "more, text " + std::to_string(i) + "\n";
    struct Case {
        std::string input;
        std::string output;
    };
    // The rest is over 20000 bytes, so the copy has to go on through several refills. In the last
    // case it must stop at the zero byte and leave out "tail".
    const Case cases[] = {
        { "  one two three", "  one two three" },
        { "one " + rest, "one " + rest },
        { "one " + rest + std::string("\0tail", 5), "one " + rest },
    };
    for (const auto& c : cases) {
        rtl::TStringStream input(c.input);
        rtl::TMemoryStream output;
        TCopyParser parser(input, output);
        parser.CopyToEOF();
        EXPECT_EQ(parser.Token(), TCopyParser::toEOF);
        EXPECT_EQ(output.Bytes(), c.output);
    }
}

TEST(CopyParserTest, CopyToEOFKeepsTheLineRule)
{
    rtl::TStringStream input("a\nb\n" + std::string(4096, 'x'));
    rtl::TMemoryStream output;
    TCopyParser parser(input, output);
    try {
        parser.CopyToEOF();
        ADD_FAILURE() << "no error";
    } catch (const rtl::EParserError& error) {
        EXPECT_EQ(error.Message(), LineError(3));
    }
}

TEST(CopyParserTest, WriteOutputKeepsOrderWithCopiedText)
{
    rtl::TStringStream input("a b");
    rtl::TMemoryStream output;
    TCopyParser parser(input, output);
    const std::string big(40000, '#'); // larger than the parser's own output block
    parser.WriteOutput("<");
    parser.CopyTokenToOutput();
    parser.SkipToken(true);
    // The text is too large for the output block, so what is already waiting there, "<a ", has to
    // reach the stream ahead of it.
    parser.WriteOutput(big);
    parser.CopyTokenToOutput();
    parser.SkipToken(true);
    EXPECT_EQ(output.Bytes(), "<a " + big + "b");
}

} // namespace
