/*
 * Builds exact-count transfers, a size query and stream-to-stream copying on the virtual Read,
 * Write and Seek, and supplies a stream kept in a byte vector. CopyFrom pulls with ReadBuffer and
 * pushes with WriteBuffer, so a source that runs dry or a short write ends the copy with an
 * exception. In the memory stream, reads and writes share FPosition, which a seek may leave beyond
 * the data.
 */
#include "platform/rtl/Stream.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace rtl {

std::int64_t TStream::Size()
{
    // The size is found by moving to the end, so the old position has to be put back afterwards.
    const auto position = Seek(0, TSeekOrigin::soCurrent);
    const auto size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::byte*>(buffer);
    while (count > 0) {
        const auto got = Read(bytes, count);
        // A short read is simply continued; only a read of nothing fails, with the bytes got so
        // far already in the buffer.
        if (got == 0)
            throw EReadError("Stream read error");
        bytes += got;
        count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    // Unlike in ReadBuffer, a short write is not continued but fails at once.
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::array<std::byte, 64 * 1024> block;
    std::int64_t copied = 0;
    while (copied < count) {
        // A count of 100000 moves as 65536 and then 34464 bytes.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(block.size(), count - copied));
        source.ReadBuffer(block.data(), want);
        WriteBuffer(block.data(), want);
        copied += static_cast<std::int64_t>(want);
    }
    return copied;
}

TMemoryStream::TMemoryStream(std::string_view bytes)
    : FData(reinterpret_cast<const std::byte*>(bytes.data()),
        reinterpret_cast<const std::byte*>(bytes.data()) + bytes.size())
{ }

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // With the position past the end, the subtraction below would wrap around.
    if (FPosition >= FData.size())
        return 0;
    const auto n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    if (FPosition + count > FData.size()) {
        if (FPosition + count > FData.capacity())
            FData.reserve(std::max(FPosition + count, FData.capacity() * 2));
        // This also fills a gap with zeros: 3 bytes written at position 10 of a 4-byte stream make
        // it 13 long, with bytes 4 to 9 zero.
        FData.resize(FPosition + count);
    }
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FData.size());
    const auto target = base + offset;
    if (target < 0)
        throw EStreamError("Invalid stream position");
    FPosition = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::size_t size)
{
    FData.resize(size);
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

std::vector<std::byte> TMemoryStream::Release()
{
    FPosition = 0;
    return std::exchange(FData, {});
}

} // namespace rtl
