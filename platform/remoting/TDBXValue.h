#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCallback.h"
#include "platform/rtl/Stream.h"

#include <boost/json/value.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace remoting {

// The value of one command parameter on the client. Its kind comes from the server when the command
// is prepared; a setter or getter of another kind fails with TDBXError.
//
// Ownership: the value owns the call-back it is given and frees it when another is set or the
// command goes. Streams follow the instance-owner flag: with true the value keeps the stream (one it
// was given, or the result it hands out) until the next value or the command goes; with false it
// holds none of its own, so the caller's stream stays the caller's, and a result stream handed out
// is the caller's alone.
class TDBXValue {
public:
    TDBXValue(protocol::TValueKind kind, std::string name)
        : FKind(kind)
        , FName(std::move(name))
    { }

    protocol::TValueKind Kind() const { return FKind; }
    bool IsNull() const { return !FAssigned; }
    void SetNull();

    void SetWideString(std::u16string_view value);
    std::u16string GetWideString() const;

    void SetJSONValue(boost::json::value value);
    // The JSON value the parameter holds; it stays the parameter's.
    const boost::json::value& GetJSONValue() const;

    void SetCallbackValue(std::unique_ptr<TDBXCallback> callback);
    TDBXCallback* GetCallbackValue() const { return FCallback.get(); }

    void SetStream(std::shared_ptr<rtl::TStream> stream, bool instanceOwner);
    std::shared_ptr<rtl::TStream> GetStream(bool instanceOwner);

    // For the command: the value written into its Call frame, and the value that came back.
    void WriteTo(protocol::TFrameWriter& frame) const;
    void SetFromWire(const protocol::TValue& value);

private:
    void Expect(protocol::TValueKind kind) const;

    protocol::TValueKind FKind;
    std::string FName; // "Parameter 0 of TServerMethods.ReverseString", for errors
    bool FAssigned { false };
    std::u16string FString;
    boost::json::value FJSON;
    std::unique_ptr<TDBXCallback> FCallback;
    std::shared_ptr<rtl::TStream> FOwnedStream;
    std::weak_ptr<rtl::TStream> FBorrowedStream;
};

} // namespace remoting
