#include "service/TransformStream.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/CopyParser.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace service {

namespace {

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

// The loop shared by both transformers. ReplaceToken(parser) writes the replacement of the current
// token and returns true, or returns false to stop the run at this token.
template<class ReplaceToken>
std::unique_ptr<rtl::TMemoryStream> Transform(rtl::TStream* AStream, ReplaceToken&& replaceToken)
{
    if (!AStream)
        throw rtl::Exception("Argument is null");
    auto output = std::make_unique<rtl::TMemoryStream>();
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
    if (!AFunc)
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

// The word function is written out here rather than built as a TWordTransformFunc, so that the
// reversed word needs no string of its own per token.
std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(
    rtl::TStream* AStream, const TTransformingWordCallback& ACallBack)
{
    if (!ACallBack)
        throw rtl::Exception("Argument is null");
    std::u16string word;
    std::u16string reversed;
    std::string replacement;
    bool stop = false;
    return Transform(AStream, [&, ACallBack](rtl::TCopyParser& parser) {
        rtl::AnsiToUnicode(parser.TokenString(), word);
        rtl::ReverseString(word, reversed);
        ACallBack(word, reversed, stop);
        if (stop)
            return false;
        rtl::UnicodeToAnsi(reversed, replacement);
        parser.WriteOutput(replacement);
        return true;
    });
}

} // namespace service
