/*
 * Keeps one command parameter and carries it to and from the wire. The typed setters and getters
 * check the kind through Expect before they touch their storage, WriteTo puts the content or a
 * Null into the frame, and SetFromWire replaces the content with what came back. FAssigned tells
 * null from empty: an empty string that was set still travels as a String.
 */
#include "platform/remoting/TDBXValue.h"

#include "platform/remoting/Errors.h"
#include "platform/rtl/StrUtils.h"

namespace remoting {

using protocol::TValueKind;

void TDBXValue::Expect(TValueKind kind) const
{
    if (kind != FKind)
        throw TDBXError(FName + " is a " + protocol::KindName(FKind) + ", not a " + protocol::KindName(kind));
}

void TDBXValue::SetNull()
{
    FAssigned = false;
    FString.clear();
    FJSON = nullptr;
    FCallback.reset();
    FOwnedStream.reset();
    FBorrowedStream.reset();
}

void TDBXValue::SetWideString(std::u16string_view value)
{
    Expect(TValueKind::String);
    FString = value;
    FAssigned = true;
}

std::u16string TDBXValue::GetWideString() const
{
    Expect(TValueKind::String);
    return FString;
}

void TDBXValue::SetJSONValue(boost::json::value value)
{
    Expect(TValueKind::JSON);
    FJSON = std::move(value);
    FAssigned = true;
}

const boost::json::value& TDBXValue::GetJSONValue() const
{
    Expect(TValueKind::JSON);
    return FJSON;
}

void TDBXValue::SetCallbackValue(std::unique_ptr<TDBXCallback> callback)
{
    Expect(TValueKind::Callback);
    FCallback = std::move(callback);
    FAssigned = FCallback != nullptr;
}

void TDBXValue::SetStream(std::shared_ptr<rtl::TStream> stream, bool instanceOwner)
{
    Expect(TValueKind::Stream);
    FOwnedStream.reset();
    FBorrowedStream.reset();
    if (instanceOwner)
        FOwnedStream = std::move(stream);
    else
        FBorrowedStream = stream;
    // The parameter still holds its reference here, so the weak pointer is expired only when a
    // null stream was passed, and that makes the value null.
    FAssigned = FOwnedStream || !FBorrowedStream.expired();
}

std::shared_ptr<rtl::TStream> TDBXValue::GetStream(bool instanceOwner)
{
    Expect(TValueKind::Stream);
    if (instanceOwner)
        return FOwnedStream ? FOwnedStream : FBorrowedStream.lock();
    // The value gives up its own share and keeps a weak pointer, so a later call finds the stream
    // only while someone else still holds it.
    auto stream = FOwnedStream ? std::move(FOwnedStream) : FBorrowedStream.lock();
    FBorrowedStream = stream;
    return stream;
}

void TDBXValue::WriteTo(protocol::TFrameWriter& frame) const
{
    if (!FAssigned) {
        frame.Value(TValueKind::Null, {});
        return;
    }
    switch (FKind) {
    case TValueKind::String:
        frame.StringValue(FString);
        return;
    case TValueKind::JSON:
        frame.JSONValue(FJSON);
        return;
    case TValueKind::Stream: {
        // The locked pointer keeps a borrowed stream alive while it is written.
        auto stream = FOwnedStream ? FOwnedStream : FBorrowedStream.lock();
        if (!stream)
            throw TDBXError(FName + ": the stream was freed before the call");
        frame.StreamValue(*stream);
        return;
    }
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    // A call-back goes out as its kind alone, with no bytes.
    frame.Value(FKind, {});
}

void TDBXValue::SetFromWire(const protocol::TValue& value)
{
    // Cleared first, and FAssigned set last, so that a kind that does not match or a conversion
    // that throws leaves the value null.
    SetNull();
    if (value.kind == TValueKind::Null)
        return;
    Expect(value.kind);
    switch (value.kind) {
    case TValueKind::String:
        FString = rtl::Utf8ToUtf16(value.bytes);
        break;
    case TValueKind::JSON:
        FJSON = protocol::ParseJSON(value.bytes);
        break;
    case TValueKind::Stream:
        FOwnedStream = std::make_shared<rtl::TMemoryStream>(value.bytes);
        break;
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    FAssigned = true;
}

} // namespace remoting
