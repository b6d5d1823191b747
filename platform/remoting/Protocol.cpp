/*
 * Turns frame bodies into messages and values into frames. The Parse functions walk a body with
 * TBodyReader, which checks each length against what is left and throws EProtocolError on a bad
 * field. TFrameWriter builds a frame in one string: the constructor leaves room for the length,
 * the chained calls append fields, and Finish fills in the length and gives the string away.
 * Numbers go most significant byte first in both directions. JSON text gets a pass of its own
 * before parsing, so that lone surrogates survive.
 */
#include "platform/remoting/Protocol.h"

#include "platform/net/TPercentEncoding.h"
#include "platform/net/TUtf8.h"
#include "platform/remoting/Errors.h"
#include "platform/rtl/StrUtils.h"

#include <boost/json/parse.hpp>
#include <boost/json/serializer.hpp>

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
        // The bytes 01 02 give 258.
        return static_cast<std::uint16_t>(Byte(b, 0) << 8 | Byte(b, 1));
    }
    std::uint32_t U32()
    {
        auto b = Take(4);
        return Byte(b, 0) << 24 | Byte(b, 1) << 16 | Byte(b, 2) << 8 | Byte(b, 3);
    }
    std::string_view ShortString() { return Take(U16()); }
    // Takes what is left and empties the reader, so AtEnd holds afterwards.
    std::string_view Rest() { return std::exchange(FRest, {}); }
    bool AtEnd() const { return FRest.empty(); }

    // A value is a kind byte, a length of four bytes and that many bytes. An unknown kind is
    // refused before its length is read.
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
    // Goes through unsigned char, since a negative char would spread its sign over the higher
    // bits; the 32-bit result leaves room for the shift by 24.
    static std::uint32_t Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

    // Every read ends here, so this one check guards them all. The result is a view into the body,
    // not a copy.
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
    // Reached only by a number cast to TValueKind that matches no enumerator.
    return "unknown";
}

TCallMessage ParseCall(std::string_view body)
{
    TBodyReader reader(body);
    TCallMessage call;
    call.text = reader.ShortString();
    auto count = reader.U16();
    // A value takes at least 5 bytes (kind and length), so a 20-byte body that claims 65535
    // arguments reserves room for 4; the loop then fails at the end of the body.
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
    // The message has no length of its own: it runs to the end of the body, so there is nothing
    // left to check.
    return { className, reader.Rest() };
}

TCallbackMessage ParseCallback(std::string_view body)
{
    TBodyReader reader(body);
    auto ordinal = reader.U16();
    // As in ParseError, the remainder is the payload, and it may be empty.
    return { ordinal, reader.Rest() };
}

TSignInMessage ParseSignIn(std::string_view body)
{
    TBodyReader reader(body);
    TSignInMessage signIn;
    signIn.user = reader.ShortString();
    signIn.password = reader.ShortString();
    reader.ExpectEnd();
    return signIn;
}

std::vector<TValueKind> ParseSignature(std::string_view body)
{
    TBodyReader reader(body);
    auto count = reader.U8();
    // The count includes the result, so even a method without parameters has one kind.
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

namespace {

// The code unit of a "\uXXXX" escape at text[at], or -1.
int EscapedUnit(std::string_view text, std::size_t at)
{
    // The length is tested first, so that a position near or past the end is never indexed.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = net::TPercentEncoding::HexDigit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit << 4 | digit;
    }
    return unit;
}

// The first half of a surrogate pair. The -1 of EscapedUnit is outside this range and that of
// IsLow, so other escapes count as neither.
bool IsHigh(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A lone surrogate escape ("\ude00") is valid JSON text, and REST answers write a reversed pair so,
// but the parser refuses it: it becomes the three bytes that stand for a lone surrogate in memory.
// Escapes only occur inside strings, and a backslash there always starts one, so the scan needs no
// more state than where the current escape ends.
std::string LoneSurrogatesAsBytes(std::string_view text)
{
    std::string out;
    // The result is never longer than the input, since six characters become three bytes and the
    // rest is copied.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        const int unit = EscapedUnit(text, i);
        const bool pair = IsHigh(unit) && IsLow(EscapedUnit(text, i + 6));
        if (pair || (!IsHigh(unit) && !IsLow(unit))) {
            const std::size_t length = pair ? 12 : unit >= 0 ? 6 : std::min<std::size_t>(2, text.size() - i);
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // The three-byte UTF-8 pattern applied to the unit: 0xD800 gives ED A0 80.
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
        i += 6;
    }
    return out;
}

} // namespace

boost::json::value ParseJSON(std::string_view text)
{
    // Declared outside the if because text may point into it until the parse is done.
    std::string converted;
    if (text.find("\\u") != std::string_view::npos) {
        converted = LoneSurrogatesAsBytes(text);
        text = converted;
    }
    boost::json::parse_options options;
    options.max_depth = MaxJSONDepth;
    // The parser would refuse the surrogate bytes put in above. Other bytes that are not UTF-8
    // pass as well.
    options.allow_invalid_utf8 = true;
    boost::json::error_code ec;
    auto value = boost::json::parse(text, ec, {}, options);
    // Asked before the general case, so that the message can name the limit.
    if (ec == boost::json::error::too_deep)
        throw EProtocolError("JSON nested deeper than " + std::to_string(MaxJSONDepth) + " levels");
    if (ec)
        throw EProtocolError("Malformed JSON: " + ec.message());
    return value;
}

namespace {

// Keeps a value within the frame limit before its size is relied on as a four-byte length.
void CheckValueSize(std::size_t size)
{
    if (size > MaxFrameSize)
        throw EProtocolError("Value of " + std::to_string(size) + " bytes exceeds the frame limit of "
            + std::to_string(MaxFrameSize) + " bytes");
}

} // namespace

std::string ReadAllBytes(rtl::TStream& stream)
{
    // A memory stream is copied whole without moving its position; another stream is rewound and
    // read from the start.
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
    // Holds the place of the frame length, which Finish writes.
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
    // The length field has two bytes, so 65535 is the longest text.
    if (text.size() > 0xFFFF)
        throw EProtocolError(
            "Text of " + std::to_string(text.size()) + " bytes is too long for a frame field");
    U16(static_cast<std::uint16_t>(text.size()));
    return Bytes(text);
}

TFrameWriter& TFrameWriter::Value(TValueKind kind, std::string_view bytes)
{
    // Checked before anything is appended, so a refused value leaves the frame as it was.
    CheckValueSize(bytes.size());
    U8(static_cast<std::uint8_t>(kind));
    U32(static_cast<std::uint32_t>(bytes.size()));
    return Bytes(bytes);
}

// For values whose size is known only after writing: four zero bytes hold the place, and the
// caller hands the returned offset to EndValue. An offset stays right when the string moves as it
// grows.
std::size_t TFrameWriter::BeginValue(TValueKind kind)
{
    U8(static_cast<std::uint8_t>(kind));
    const std::size_t lengthAt = FData.size();
    U32(0);
    return lengthAt;
}

TFrameWriter& TFrameWriter::EndValue(std::size_t lengthAt)
{
    // The 4 is the length field itself. A size of 258 is written over the zeros as 00 00 01 02.
    const std::size_t size = FData.size() - lengthAt - 4;
    CheckValueSize(size);
    for (std::size_t i = 0; i < 4; ++i)
        FData[lengthAt + i] = static_cast<char>(size >> (8 * (3 - i)));
    return *this;
}

TFrameWriter& TFrameWriter::StringValue(std::u16string_view text)
{
    const std::size_t lengthAt = BeginValue(TValueKind::String);
    // Converts straight into the frame, which saves a temporary string; the UTF-8 length differs
    // from the number of UTF-16 units.
    rtl::AppendAsUtf8(FData, text);
    return EndValue(lengthAt);
}

TFrameWriter& TFrameWriter::JSONValue(const boost::json::value& value)
{
    const std::size_t lengthAt = BeginValue(TValueKind::JSON);
    JSON(value);
    return EndValue(lengthAt);
}

TFrameWriter& TFrameWriter::StreamValue(rtl::TStream& stream)
{
    if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&stream))
        return Value(TValueKind::Stream, memory->Bytes());
    const auto size = static_cast<std::size_t>(stream.Size());
    // Comes before the resize, so that an oversized stream is refused without allocating for it.
    CheckValueSize(size);
    U8(static_cast<std::uint8_t>(TValueKind::Stream));
    U32(static_cast<std::uint32_t>(size));
    const std::size_t at = FData.size();
    FData.resize(at + size);
    stream.SetPosition(0);
    stream.ReadBuffer(FData.data() + at, size);
    return *this;
}

TFrameWriter& TFrameWriter::JSON(const boost::json::value& value)
{
    // The length of the text is only known once it is written: the frame grows by doubling, as a
    // string of the text alone would, and the serializer fills each new part in place.
    constexpr std::size_t MinRoom = 32;
    boost::json::serializer serializer;
    serializer.reset(&value);
    std::size_t used = FData.size();
    while (!serializer.done()) {
        // With a capacity of 100 and 80 bytes used, 20 are free, so the capacity becomes at least
        // 200.
        if (FData.capacity() - used < MinRoom)
            FData.reserve(std::max(2 * FData.capacity(), used + MinRoom));
        FData.resize(FData.capacity());
        // The pointer is taken anew in each round because reserve may have moved the data. Only
        // the bytes actually written count as used.
        used += serializer.read(FData.data() + used, FData.size() - used).size();
    }
    // Cuts off the unused room, which would otherwise go out as part of the frame.
    FData.resize(used);
    return *this;
}

std::string TFrameWriter::Finish()
{
    // The length counts the kind byte and the fields but not the length field itself.
    auto length = FData.size() - LengthSize;
    if (length > MaxFrameSize)
        throw EProtocolError("Frame of " + std::to_string(length) + " bytes exceeds the limit of "
            + std::to_string(MaxFrameSize) + " bytes");
    for (std::size_t i = 0; i < LengthSize; ++i)
        FData[i] = static_cast<char>(length >> (8 * (LengthSize - 1 - i)));
    // The string is moved out, so the writer must not be used after this.
    return std::move(FData);
}

std::string ErrorFrame(std::string_view className, std::string_view message)
{
    // Both texts are UTF-8 on the wire, whatever a message quotes from the request.
    auto name = net::TUtf8::Escaped(className);
    // ShortString would throw on a longer name, and the error would not be reported at all.
    if (name.size() > 0xFFFF)
        name.resize(0xFFFF);
    return TFrameWriter(TFrameKind::Error).ShortString(name).Bytes(net::TUtf8::Escaped(message)).Finish();
}

} // namespace remoting::protocol
