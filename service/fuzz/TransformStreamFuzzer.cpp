// Checks ReverseWordsInStream against a plain reference over the same bytes.
//
// Input: byte 0 picks the word to stop at (0: never), byte 1 how often the text repeats, bytes 2..4
// a byte of the text to stretch into a run and the run's length, so that short inputs still reach
// the buffer's line rules (long lines, lines of exactly the buffer's size); the rest is the text.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "service/TransformStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 4096;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool IsWordStart(unsigned char c)
{
    return std::isalpha(c) || c == '_';
}
bool IsWordPart(unsigned char c)
{
    return std::isalnum(c) || c == '_';
}
bool IsMark(unsigned char c)
{
    return std::strchr("!,-.:;?", c) != nullptr && c != 0;
}

// Where the text ends for the parser: at its end or first zero byte, or where a refill fails with
// a line-too-long error, every token before that point having been reported. A buffer is filled wherever
// scanning starts afresh: at the start, after the last line feed of a full buffer, and at a zero byte.
struct InputEnd {
    std::size_t end = 0;
    std::optional<int> lineTooLong;
};

InputEnd FindInputEnd(const std::string& s)
{
    auto lastLineFeed = [&](std::size_t at) -> const char* {
        if (s.size() - at < kBuffer)
            return nullptr;
        return static_cast<const char*>(memrchr(s.data() + at + 1, '\n', kBuffer - 2));
    };
    auto fails = [&](std::size_t at) { return s.size() - at >= kBuffer && !lastLineFeed(at); };
    auto line
        = [&](std::size_t at) { return 1 + static_cast<int>(std::count(s.begin(), s.begin() + at, '\n')); };
    std::size_t at = 0;
    for (;;) {
        if (fails(at))
            return { at, line(at) };
        const auto* cut = lastLineFeed(at);
        const auto areaEnd = cut ? static_cast<std::size_t>(cut - s.data()) + 1 : s.size();
        if (const auto* zero = static_cast<const char*>(std::memchr(s.data() + at, 0, areaEnd - at))) {
            const auto z = static_cast<std::size_t>(zero - s.data());
            if (fails(z))
                return { z, line(z) };
            return { z, {} };
        }
        if (areaEnd == s.size())
            return { areaEnd, {} };
        at = areaEnd;
    }
}

struct Token {
    std::size_t start, length;
};

// The tokens the word function sees, in order.
std::vector<Token> ReportedTokens(std::string_view text)
{
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20) {
            ++i;
        } else if (IsWordStart(c)) {
            auto j = i + 1;
            while (j < text.size() && IsWordPart(static_cast<unsigned char>(text[j])))
                ++j;
            tokens.push_back({ i, j - i });
            i = j;
        } else {
            if (!IsMark(c))
                tokens.push_back({ i, 1 });
            ++i;
        }
    }
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 5;
    if (size < kHeader)
        return 0;
    const std::size_t stopAt = data[0];
    const int repeats = data[1] % 8 + 1;
    std::string piece(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    if (!piece.empty()) {
        const auto at = data[2] % piece.size();
        const auto run = static_cast<std::size_t>((data[3] << 8 | data[4]) % 9000);
        piece.insert(at, run, piece[at]);
    }
    std::string input;
    for (int i = 0; i < repeats; ++i)
        input += piece;

    const auto inputEnd = FindInputEnd(input);
    const std::string_view text = std::string_view(input).substr(0, inputEnd.end);
    const auto tokens = ReportedTokens(text);

    std::size_t calls = 0;
    rtl::TStringStream stream(input);
    std::unique_ptr<rtl::TMemoryStream> output;
    try {
        output = service::ReverseWordsInStream(
            &stream, [&](std::u16string_view word, std::u16string_view reversed, bool& stop) {
                Check(calls < tokens.size(), "more calls than tokens");
                const auto& token = tokens[calls++];
                Check(word == rtl::AnsiToUnicode(text.substr(token.start, token.length)), "word as read");
                Check(std::equal(word.rbegin(), word.rend(), reversed.begin(), reversed.end()),
                    "reversed word");
                stop = calls == stopAt;
            });
    } catch (const rtl::EParserError& error) {
        Check(inputEnd.lineTooLong.has_value(), "unexpected line-too-long error");
        Check(error.Message() == "Line too long on line " + std::to_string(*inputEnd.lineTooLong),
            "error line");
        Check(calls == (stopAt != 0 && stopAt <= tokens.size() ? stopAt : tokens.size()),
            "calls before the error");
        return 0;
    }
    Check(!inputEnd.lineTooLong, "missing line-too-long error");
    Check(output->Position() == 0, "output at its start");

    // The reversed prefix, then from the stop word on the untouched rest of the text.
    const bool stopped = stopAt != 0 && stopAt <= tokens.size();
    Check(calls == (stopped ? stopAt : tokens.size()), "one call per token up to the stop");
    std::string expected(text);
    const auto reversedTokens = stopped ? stopAt - 1 : tokens.size();
    for (std::size_t i = 0; i < reversedTokens; ++i)
        std::reverse(
            expected.begin() + tokens[i].start, expected.begin() + tokens[i].start + tokens[i].length);
    Check(output->Bytes() == expected, "output equals the reference");
    return 0;
}
