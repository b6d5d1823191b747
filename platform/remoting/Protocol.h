#pragma once

// The wire protocol of the TCP transport (described for other implementers in
// docs/remoting-protocol.md). Everything here works on bytes only: no sockets, so that tests and
// fuzzers can feed it anything.

#include "platform/rtl/Stream.h"

#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace remoting::protocol {

// A frame is a 4-byte big-endian length, then that many bytes: one kind byte and the body.
inline constexpr std::size_t LengthSize = 4;
inline constexpr std::size_t MaxFrameSize = 64 * 1024 * 1024;
inline constexpr std::size_t MaxJSONDepth = 64;

enum class TFrameKind : std::uint8_t {
    Prepare = 1, // client: command text                      -> Signature or Error
    Signature = 2, // server: the parameter kinds, result last
    Call = 3, // client: command text and the input values    -> Result or Error, Callbacks in between
    Result = 4, // server: the result value
    Error = 5, // either side: class name and message
    Callback = 6, // server: call-back ordinal and JSON argument -> Answer or Error
    Answer = 7, // client: the call-back's JSON answer
    SignIn = 8, // client, first if at all: user name and password -> Result (Null) or Error
};

enum class TValueKind : std::uint8_t { Null = 0, String = 1, JSON = 2, Stream = 3, Callback = 4 };

const char* KindName(TValueKind kind);

struct TFrame {
    TFrameKind kind;
    std::string_view body;
};

// A value on the wire; bytes are UTF-8 for String, JSON text for JSON, raw bytes for Stream.
struct TValue {
    TValueKind kind { TValueKind::Null };
    std::string_view bytes;
};

struct TCallMessage {
    std::string_view text;
    std::vector<TValue> args;
};

struct TErrorMessage {
    std::string_view className;
    std::string_view message;
};

struct TSignInMessage {
    std::string_view name;
    std::string_view password;
};

struct TCallbackMessage {
    std::uint16_t ordinal { 0 };
    std::string_view json;
};

// Parsers of a frame body; they fail with EProtocolError on anything malformed. The views they
// return point into the body.
TCallMessage ParseCall(std::string_view body);
TValue ParseResult(std::string_view body);
TErrorMessage ParseError(std::string_view body);
TCallbackMessage ParseCallback(std::string_view body);
TSignInMessage ParseSignIn(std::string_view body);
std::vector<TValueKind> ParseSignature(std::string_view body);

// JSON text to a value, with the nesting limit; lone surrogates (as UTF-8 byte triples) are allowed.
boost::json::value ParseJSON(std::string_view text);

// The whole content of a stream, from its start, whatever its position.
std::string ReadAllBytes(rtl::TStream& stream);

// Builds one frame in a string, ready to write. The value writers put a value's wire form straight
// into the frame, so that a large value exists in its own form and in the frame, never in a third.
class TFrameWriter {
public:
    explicit TFrameWriter(TFrameKind kind);

    TFrameWriter& U8(std::uint8_t value);
    TFrameWriter& U16(std::uint16_t value);
    TFrameWriter& U32(std::uint32_t value);
    TFrameWriter& Bytes(std::string_view bytes);
    TFrameWriter& ShortString(std::string_view text); // u16 length, then the bytes
    TFrameWriter& Value(TValueKind kind, std::string_view bytes);
    TFrameWriter& StringValue(std::u16string_view text); // as UTF-8
    TFrameWriter& JSONValue(const boost::json::value& value);
    TFrameWriter& StreamValue(rtl::TStream& stream); // the whole stream, from its start
    // JSON text without a length: the rest of a Callback or Answer body.
    TFrameWriter& JSON(const boost::json::value& value);

    // Fills in the length and hands the frame over; fails with EProtocolError beyond MaxFrameSize.
    std::string Finish();

private:
    // The kind and a length to fill in by EndValue once the bytes are written.
    std::size_t BeginValue(TValueKind kind);
    TFrameWriter& EndValue(std::size_t lengthAt);

    std::string FData;
};

std::string ErrorFrame(std::string_view className, std::string_view message);

} // namespace remoting::protocol
