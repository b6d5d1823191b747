#include "platform/remoting/TDSWireValues.h"

#include "platform/rtl/StrUtils.h"

#include <boost/json/serialize.hpp>

namespace remoting {

using protocol::TFrameKind;
using protocol::TValueKind;

TDSValue TDSWireValues::FromWire(const protocol::TValue& value)
{
    switch (value.kind) {
    case TValueKind::String:
        return TDSValue::String(rtl::Utf8ToUtf16(value.bytes));
    case TValueKind::JSON:
        return TDSValue::JSON(protocol::ParseJSON(value.bytes));
    case TValueKind::Stream:
        return TDSValue::Stream(std::make_unique<rtl::TMemoryStream>(value.bytes));
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    return TDSValue::Of(value.kind);
}

// Each form of the result is freed as soon as the next is made, so that a large result is held
// twice at most, not three times.
std::string TDSWireValues::ResultFrame(TDSValue result)
{
    protocol::TFrameWriter writer(TFrameKind::Result);
    switch (result.kind) {
    case TValueKind::String: {
        auto bytes = rtl::Utf16ToUtf8(result.string);
        std::u16string().swap(result.string);
        return writer.Value(result.kind, bytes).Finish();
    }
    case TValueKind::JSON: {
        auto text = boost::json::serialize(result.json);
        result.json = nullptr;
        return writer.Value(result.kind, text).Finish();
    }
    case TValueKind::Stream:
        if (result.stream) {
            auto bytes = protocol::ReadAllBytes(*result.stream);
            result.stream.reset();
            return writer.Value(result.kind, bytes).Finish();
        }
        break;
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    return writer.Value(TValueKind::Null, {}).Finish();
}

} // namespace remoting
