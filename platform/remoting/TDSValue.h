#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCallback.h"
#include "platform/rtl/Stream.h"

#include <boost/json/value.hpp>
#include <memory>
#include <string>

namespace remoting {

// A value handed to a published method or returned by it, on the server side. Only the member
// that matches kind is used. The stream belongs to the framework for the length of the call; the
// call-back is borrowed from the connection that carries the call.
struct TDSValue {
    protocol::TValueKind kind { protocol::TValueKind::Null };
    std::u16string string;
    boost::json::value json;
    std::unique_ptr<rtl::TStream> stream;
    TDBXCallback* callback { nullptr };

    static TDSValue Of(protocol::TValueKind kind)
    {
        TDSValue v;
        v.kind = kind;
        return v;
    }
    static TDSValue String(std::u16string s)
    {
        auto v = Of(protocol::TValueKind::String);
        v.string = std::move(s);
        return v;
    }
    static TDSValue JSON(boost::json::value j)
    {
        auto v = Of(protocol::TValueKind::JSON);
        v.json = std::move(j);
        return v;
    }
    static TDSValue Stream(std::unique_ptr<rtl::TStream> s)
    {
        auto v = Of(protocol::TValueKind::Stream);
        v.stream = std::move(s);
        return v;
    }
};

} // namespace remoting
