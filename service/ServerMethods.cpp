/*
 * Answers plain-string calls directly and turns a stream call into a dialogue: the word
 * transformer reports each word, the client's answer decides whether to go on, and the finished
 * stream is returned.
 */
#include "service/ServerMethods.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "service/TransformStream.h"

#include <algorithm>

namespace service {

std::u16string TServerMethods::ReverseString(std::u16string AValue)
{
    std::reverse(AValue.begin(), AValue.end());
    return AValue;
}

boost::json::object TServerMethods::TransformString(std::u16string_view AValue)
{
    boost::json::object result;
    result.emplace("Original", rtl::Utf16ToUtf8(AValue));
    result.emplace("Upper", rtl::Utf16ToUtf8(rtl::UpperCase(AValue)));
    result.emplace("Lower", rtl::Utf16ToUtf8(rtl::LowerCase(AValue)));
    result.emplace("Reverse", rtl::Utf16ToUtf8(rtl::ReverseString(AValue)));
    return result;
}

std::unique_ptr<rtl::TMemoryStream> TServerMethods::ReverseWordsInStream(
    remoting::TDBXCallback* ACallback, rtl::TStream* AStream)
{
    // Every word is an exchange with the client, so a call without a callback cannot be served.
    if (!ACallback)
        throw rtl::EArgumentException("Callback is null");
    // The qualifier selects the free function; unqualified, the name would find this method
    // itself.
    return service::ReverseWordsInStream(
        AStream, [ACallback](std::u16string_view AWord, std::u16string_view AReversed, bool& AStop) {
            boost::json::object pair;
            pair.emplace("Original", rtl::Utf16ToUtf8(AWord));
            pair.emplace("Reverse", rtl::Utf16ToUtf8(AReversed));
            const auto answer = ACallback->Execute(std::move(pair));
            // Only a JSON false stops the run; true, null or a string lets it continue. The type
            // test comes first because get_bool() requires a boolean.
            AStop = answer.is_bool() && !answer.get_bool();
        });
}

} // namespace service
