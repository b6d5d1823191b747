#include "platform/remoting/TDSWireValues.h"

#include "platform/rtl/StrUtils.h"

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

// The frame is written from the result's own form, which is freed as soon as the frame holds it: a
// large result is held twice at most, never also as a separate string of its wire bytes.
std::string TDSWireValues::ResultFrame(TDSValue result)
{
    protocol::TFrameWriter writer(TFrameKind::Result);
    switch (result.kind) {
    case TValueKind::String:
        writer.StringValue(result.string);
        std::u16string().swap(result.string);
        return writer.Finish();
    case TValueKind::JSON:
        writer.JSONValue(result.json);
        result.json = nullptr;
        return writer.Finish();
    case TValueKind::Stream:
        if (result.stream) {
            writer.StreamValue(*result.stream);
            result.stream.reset();
            return writer.Finish();
        }
        break;
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    return writer.Value(TValueKind::Null, {}).Finish();
}

} // namespace remoting
