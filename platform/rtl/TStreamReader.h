#pragma once

#include "platform/rtl/Stream.h"

#include <cstddef>
#include <string>

namespace rtl {

enum class TEncoding { UTF8, ANSI };

// Reads a stream as text, a buffer at a time. A byte-order mark at the start (UTF-8, UTF-16 LE or
// BE) says how the text is encoded and is dropped; without one the given encoding applies.
class TStreamReader {
public:
    explicit TStreamReader(TStream& stream, TEncoding encoding = TEncoding::UTF8, bool detectBOM = true,
        std::size_t bufferSize = 1024);

    // The text from the stream's position to its end.
    std::u16string ReadToEnd();

private:
    TStream& FStream;
    TEncoding FEncoding;
    bool FDetectBOM;
    std::size_t FBufferSize;
};

} // namespace rtl
