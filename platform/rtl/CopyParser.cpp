#include "platform/rtl/CopyParser.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <string>

namespace rtl {

TCopyParser::TCopyParser(TStream& input, TStream& output)
    : FInput(input)
    , FOutput(output)
    , FBuffer(std::make_unique<char[]>(BufferSize))
    , FPosition(FBuffer.get())
    , FTokenStart(FBuffer.get())
    , FDataEnd(FBuffer.get())
    , FAreaEnd(FBuffer.get())
    , FOutputBlock(std::make_unique_for_overwrite<char[]>(OutputBlockSize))
{
    // The zero-filled buffer makes the first scan refill at once.
    NextToken(true);
}

bool TCopyParser::Refill()
{
    *FAreaEnd = FSavedByte;
    const auto kept = static_cast<std::size_t>(FDataEnd - FPosition);
    std::memmove(FBuffer.get(), FPosition, kept);
    FPosition = FBuffer.get();
    FDataEnd = FPosition + kept;
    FDataEnd += FInput.Read(FDataEnd, BufferSize - kept);
    FAreaEnd = FDataEnd;
    if (FDataEnd == FBuffer.get() + BufferSize) {
        // Cut just after the last line feed, leaving the rest for the next refill; the first and
        // the last byte of the buffer are not searched.
        auto* lineFeed = static_cast<char*>(memrchr(FBuffer.get() + 1, '\n', BufferSize - 2));
        if (!lineFeed)
            throw EParserError("Line too long on line " + std::to_string(FSourceLine));
        FAreaEnd = lineFeed + 1;
    }
    FSavedByte = *FAreaEnd;
    *FAreaEnd = '\0';
    return *FPosition != '\0';
}

void TCopyParser::EndOfInput()
{
    FToken = toEOF;
    FTokenStart = FPosition;
    FlushOutput();
}

void TCopyParser::CopyToEOF()
{
    if (FToken == toEOF)
        return;
    FPosition = FTokenStart;
    do {
        // The end mark stops the search at the latest; a zero byte in the data stops it earlier.
        auto* zero = static_cast<char*>(std::memchr(FPosition, '\0', FAreaEnd + 1 - FPosition));
        FSourceLine += static_cast<int>(std::count(FPosition, zero, '\n'));
        WriteOutput({ FPosition, static_cast<std::size_t>(zero - FPosition) });
        FPosition = zero;
    } while (Refill());
    EndOfInput();
}

void TCopyParser::WriteOutputBlock(std::string_view bytes)
{
    FlushOutput();
    if (bytes.size() >= OutputBlockSize) {
        FOutput.WriteBuffer(bytes);
        return;
    }
    std::memcpy(FOutputBlock.get(), bytes.data(), bytes.size());
    FOutputLength = bytes.size();
}

void TCopyParser::MakeOutputRoom(std::size_t count)
{
    if (count > OutputBlockSize)
        throw EInvalidOperation("Output block too small");
    FlushOutput();
}

void TCopyParser::FlushOutput()
{
    FOutput.WriteBuffer(FOutputBlock.get(), FOutputLength);
    FOutputLength = 0;
}

} // namespace rtl
