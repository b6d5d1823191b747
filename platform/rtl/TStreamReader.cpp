/*
 * Decodes the rest of a stream into UTF-16 in one go. ReadToEnd gathers the raw bytes, lets a
 * byte-order mark choose the decoder if detection is on, and otherwise falls back to the encoding
 * given at construction.
 */
#include "platform/rtl/TStreamReader.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <vector>

namespace rtl {

namespace {

std::u16string Utf16ToString(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    // A trailing odd byte is left out here. The bytes 41 00 give 0x0041 in little-endian order and
    // 0x4100 in big-endian order.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    if (bytes.size() % 2)
        text.push_back(u'\uFFFD'); // half a unit at the end
    return text;
}

} // namespace

TStreamReader::TStreamReader(TStream& stream, TEncoding encoding, bool detectBOM, std::size_t bufferSize)
    : FStream(stream)
    , FEncoding(encoding)
    , FDetectBOM(detectBOM)
    , FBufferSize(std::max<std::size_t>(1, bufferSize))
{ }

std::u16string TStreamReader::ReadToEnd()
{
    // Gathered whole first, so that no character is cut at a buffer's edge.
    std::string bytes;
    std::vector<char> buffer(FBufferSize);
    while (auto count = FStream.Read(buffer.data(), buffer.size()))
        bytes.append(buffer.data(), count);

    std::string_view text = bytes;
    // A mark outranks FEncoding, so even a reader set to ANSI decodes marked text as UTF-8 or
    // UTF-16.
    if (FDetectBOM) {
        if (text.starts_with("\xEF\xBB\xBF"))
            return Utf8ToUtf16(text.substr(3));
        if (text.starts_with("\xFF\xFE"))
            return Utf16ToString(text.substr(2), false);
        if (text.starts_with("\xFE\xFF"))
            return Utf16ToString(text.substr(2), true);
    }
    return FEncoding == TEncoding::ANSI ? AnsiToUnicode(text) : Utf8ToUtf16(text);
}

} // namespace rtl
