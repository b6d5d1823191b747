#pragma once

#include "platform/remoting/TDBXCallback.h"
#include "platform/rtl/Stream.h"

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace service {

// The server class of the string service, published to remote clients under its own name. It keeps
// no state, so one instance per session serves every call of that session in any order.
class TServerMethods {
public:
    // AValue's UTF-16 units in reverse order. Taken by value and reversed in place, so that a large
    // string is not held twice.
    std::u16string ReverseString(std::u16string AValue);

    // {"Original", "Upper", "Lower", "Reverse"} in this order; the case mappings touch ASCII only.
    boost::json::object TransformString(std::u16string_view AValue);

    // The 8-bit text of AStream with every word reversed. Each word goes to the client first as
    // {"Original": word, "Reverse": reversed}; an answer of JSON false keeps that word and the rest
    // of the text unchanged. A null ACallback is an EArgumentException.
    std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(
        remoting::TDBXCallback* ACallback, rtl::TStream* AStream);
};

} // namespace service
