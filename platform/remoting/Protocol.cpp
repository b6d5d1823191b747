#include "platform/remoting/Protocol.h"

#include "platform/remoting/Errors.h"

#include <boost/json/parse.hpp>

namespace remoting::protocol {

namespace {

// Reads a frame body from the front, failing cleanly at its end.
class TBodyReader {
public:
    explicit TBodyReader(std::string_view body)
        : FRest(body)
    { }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16()
    {
        auto b = Take(2);
        return static_cast<std::uint16_t>(Byte(b, 0) << 8 | Byte(b, 1));
    }
    std::uint32_t U32()
    {
        auto b = Take(4);
        return Byte(b, 0) << 24 | Byte(b, 1) << 16 | Byte(b, 2) << 8 | Byte(b, 3);
    }
    std::string_view ShortString() { return Take(U16()); }
    std::string_view Rest() { return std::exchange(FRest, {}); }
    bool AtEnd() const { return FRest.empty(); }

    TValue Value()
    {
        auto kind = U8();
        if (kind > static_cast<std::uint8_t>(TValueKind::Callback))
            throw EProtocolError("Unknown value kind " + std::to_string(kind));
        return { static_cast<TValueKind>(kind), Take(U32()) };
    }

    void ExpectEnd() const
    {
        if (!AtEnd())
            throw EProtocolError("Frame has " + std::to_string(FRest.size()) + " bytes too many");
    }

private:
    static std::uint32_t Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

    std::string_view Take(std::size_t count)
    {
        if (count > FRest.size())
            throw EProtocolError("Frame ends in the middle of a field");
        auto part = FRest.substr(0, count);
        FRest.remove_prefix(count);
        return part;
    }

    std::string_view FRest;
};

} // namespace

const char* KindName(TValueKind kind)
{
    switch (kind) {
    case TValueKind::Null:
        return "null";
    case TValueKind::String:
        return "string";
    case TValueKind::JSON:
        return "JSON";
    case TValueKind::Stream:
        return "stream";
    case TValueKind::Callback:
        return "call-back";
    }
    return "unknown";
}

TCallMessage ParseCall(std::string_view body)
{
    TBodyReader reader(body);
    TCallMessage call;
    call.text = reader.ShortString();
    auto count = reader.U16();
    call.args.reserve(std::min<std::size_t>(count, body.size() / 5));
    for (std::uint16_t i = 0; i < count; ++i)
        call.args.push_back(reader.Value());
    reader.ExpectEnd();
    return call;
}

TValue ParseResult(std::string_view body)
{
    TBodyReader reader(body);
    auto value = reader.Value();
    reader.ExpectEnd();
    return value;
}

TErrorMessage ParseError(std::string_view body)
{
    TBodyReader reader(body);
    auto className = reader.ShortString();
    return { className, reader.Rest() };
}

TCallbackMessage ParseCallback(std::string_view body)
{
    TBodyReader reader(body);
    auto ordinal = reader.U16();
    return { ordinal, reader.Rest() };
}

std::vector<TValueKind> ParseSignature(std::string_view body)
{
    TBodyReader reader(body);
    auto count = reader.U8();
    if (count == 0)
        throw EProtocolError("Signature without a result");
    std::vector<TValueKind> kinds;
    for (std::uint8_t i = 0; i < count; ++i) {
        auto kind = reader.U8();
        if (kind > static_cast<std::uint8_t>(TValueKind::Callback))
            throw EProtocolError("Unknown value kind " + std::to_string(kind));
        kinds.push_back(static_cast<TValueKind>(kind));
    }
    reader.ExpectEnd();
    return kinds;
}

boost::json::value ParseJSON(std::string_view text)
{
    boost::json::parse_options options;
    options.max_depth = MaxJSONDepth;
    options.allow_invalid_utf8 = true;
    boost::json::error_code ec;
    auto value = boost::json::parse(text, ec, {}, options);
    if (ec == boost::json::error::too_deep)
        throw EProtocolError("JSON nested deeper than " + std::to_string(MaxJSONDepth) + " levels");
    if (ec)
        throw EProtocolError("Malformed JSON: " + ec.message());
    return value;
}

std::string ReadAllBytes(rtl::TStream& stream)
{
    if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&stream))
        return std::string(memory->Bytes());
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

TFrameWriter::TFrameWriter(TFrameKind kind)
{
    FData.reserve(64);
    FData.append(LengthSize, '\0');
    U8(static_cast<std::uint8_t>(kind));
}

TFrameWriter& TFrameWriter::U8(std::uint8_t value)
{
    FData.push_back(static_cast<char>(value));
    return *this;
}

TFrameWriter& TFrameWriter::U16(std::uint16_t value)
{
    U8(static_cast<std::uint8_t>(value >> 8));
    return U8(static_cast<std::uint8_t>(value));
}

TFrameWriter& TFrameWriter::U32(std::uint32_t value)
{
    U16(static_cast<std::uint16_t>(value >> 16));
    return U16(static_cast<std::uint16_t>(value));
}

TFrameWriter& TFrameWriter::Bytes(std::string_view bytes)
{
    FData.append(bytes);
    return *this;
}

TFrameWriter& TFrameWriter::ShortString(std::string_view text)
{
    if (text.size() > 0xFFFF)
        throw EProtocolError(
            "Text of " + std::to_string(text.size()) + " bytes is too long for a frame field");
    U16(static_cast<std::uint16_t>(text.size()));
    return Bytes(text);
}

TFrameWriter& TFrameWriter::Value(TValueKind kind, std::string_view bytes)
{
    if (bytes.size() > MaxFrameSize)
        throw EProtocolError("Value of " + std::to_string(bytes.size()) + " bytes exceeds the frame limit of "
            + std::to_string(MaxFrameSize) + " bytes");
    U8(static_cast<std::uint8_t>(kind));
    U32(static_cast<std::uint32_t>(bytes.size()));
    return Bytes(bytes);
}

std::string TFrameWriter::Finish()
{
    auto length = FData.size() - LengthSize;
    if (length > MaxFrameSize)
        throw EProtocolError("Frame of " + std::to_string(length) + " bytes exceeds the limit of "
            + std::to_string(MaxFrameSize) + " bytes");
    for (std::size_t i = 0; i < LengthSize; ++i)
        FData[i] = static_cast<char>(length >> (8 * (LengthSize - 1 - i)));
    return std::move(FData);
}

std::string ErrorFrame(std::string_view className, std::string_view message)
{
    return TFrameWriter(TFrameKind::Error).ShortString(className.substr(0, 0xFFFF)).Bytes(message).Finish();
}

} // namespace remoting::protocol
