#include "service/TransformStream.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/CopyParser.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace service {

namespace {

// A word of up to kRun bytes, nearly every word, is widened and reversed as whole runs of kRun bytes:
// the run that starts with the word and the run that ends with it. That takes no loop, and so no
// mispredicted loop exit at every word.
constexpr std::size_t kRun = 16;
using TRun = unsigned char __attribute__((vector_size(kRun)));
using TWideRun = char16_t __attribute__((vector_size(2 * kRun)));
using THalves = std::uint64_t __attribute__((vector_size(kRun)));

// The kRun bytes at bytes, in reverse order.
TRun ReversedRun(const char* bytes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, bytes, sizeof halves);
    return std::bit_cast<TRun>(THalves { __builtin_bswap64(halves[1]), __builtin_bswap64(halves[0]) });
}

// Writes the length bytes at first as UTF-16 to word, reversed to reversed, and in reverse order to out,
// each as a whole run: kRun bytes must be readable before first + length and from first on, and kRun
// units or bytes writable at each destination, of which only the first length count.
void ReverseShortWord(const char* first, std::size_t length, char16_t* word, char16_t* reversed, char* out)
{
    TRun ahead;
    std::memcpy(&ahead, first, kRun);
    const auto back = ReversedRun(first + length - kRun);
    const auto wideAhead = __builtin_convertvector(ahead, TWideRun);
    const auto wideBack = __builtin_convertvector(back, TWideRun);
    std::memcpy(word, &wideAhead, sizeof wideAhead);
    std::memcpy(reversed, &wideBack, sizeof wideBack);
    std::memcpy(out, &back, sizeof back);
}

// The same for any length, a byte at a time.
void ReverseWord(const char* first, std::size_t length, char16_t* word, char16_t* reversed, char* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(first[i]);
        word[i] = reversed[length - 1 - i] = byte;
        out[length - 1 - i] = static_cast<char>(byte);
    }
}

// Marks that are copied as they are, without asking the word function.
bool IsCopiedMark(unsigned char token)
{
    switch (token) {
    case '!':
    case ',':
    case '-':
    case '.':
    case ':':
    case ';':
    case '?':
        return true;
    default:
        return false;
    }
}

// The loop shared by both transformers, for a stream that is not null. ReplaceToken(parser) writes the
// replacement of the current token and returns true, or returns false to stop the run at this token.
template<class ReplaceToken>
std::unique_ptr<rtl::TMemoryStream> Transform(rtl::TStream* AStream, ReplaceToken&& replaceToken)
{
    auto output = std::make_unique<rtl::TMemoryStream>();
    // Words keep their length as a rule, so a memory stream's rest is the output's likely size;
    // reserving it spares the output from being moved as it grows.
    if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(AStream))
        output->SetCapacity(
            static_cast<std::size_t>(std::max<std::int64_t>(memory->Size() - memory->Position(), 0)));
    {
        rtl::TCopyParser parser(*AStream, *output);
        while (parser.Token() != rtl::TCopyParser::toEOF) {
            if (IsCopiedMark(parser.Token())) {
                parser.CopyTokenToOutput();
            } else if (!replaceToken(parser)) {
                parser.CopyToEOF();
                break;
            }
            parser.SkipToken(true);
        }
    }
    output->SetPosition(0);
    return output;
}

} // namespace

std::unique_ptr<rtl::TMemoryStream> TransformWordsInStream(
    rtl::TStream* AStream, const TWordTransformFunc& AFunc)
{
    if (!AStream || !AFunc)
        throw rtl::Exception("Argument is null");
    std::u16string word;
    std::string replacement;
    bool stop = false;
    return Transform(AStream, [&](rtl::TCopyParser& parser) {
        rtl::AnsiToUnicode(parser.TokenString(), word);
        const auto text = AFunc(word, stop);
        if (stop)
            return false;
        rtl::UnicodeToAnsi(text, replacement);
        parser.WriteOutput(replacement);
        return true;
    });
}

// The word function is written out here rather than built as a TWordTransformFunc, so that no
// token needs a string of its own. A token fits the parser's buffer, so two blocks of that size
// hold the word and its reversal; and since every byte maps to one UTF-16 unit and back, the bytes
// of the reversed word are the token's bytes in reverse order.
std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(
    rtl::TStream* AStream, const TTransformingWordCallback& ACallBack)
{
    if (!AStream || !ACallBack)
        throw rtl::Exception("Argument is null");
    constexpr auto kMaxToken = rtl::TCopyParser::BufferSize;
    static_assert(kMaxToken >= kRun);
    const auto units = std::make_unique_for_overwrite<char16_t[]>(2 * kMaxToken);
    char16_t* const word = units.get();
    char16_t* const reversed = word + kMaxToken;
    bool stop = false;
    return Transform(AStream, [&, ACallBack](rtl::TCopyParser& parser) {
        const auto bytes = parser.TokenString();
        const auto length = bytes.size();
        // The reversal goes to the output in the same pass that makes the two strings of the
        // call-back, and is taken back if the call-back stops the run at this word.
        if (parser.Token() != rtl::TCopyParser::toSymbol) {
            reversed[0] = word[0] = rtl::AnsiCharToUnicode(static_cast<unsigned char>(bytes[0]));
            *parser.AppendOutput(1) = bytes[0];
        } else if (const auto start = static_cast<std::size_t>(bytes.data() - parser.Buffer().data());
                   length <= kRun && start + length >= kRun && start + kRun <= rtl::TCopyParser::BufferSize) {
            ReverseShortWord(bytes.data(), length, word, reversed, parser.AppendOutput(kRun));
            parser.RetractOutput(kRun - length);
        } else {
            ReverseWord(bytes.data(), length, word, reversed, parser.AppendOutput(length));
        }
        ACallBack({ word, length }, { reversed, length }, stop);
        if (stop) {
            parser.RetractOutput(length);
            return false;
        }
        return true;
    });
}

} // namespace service
