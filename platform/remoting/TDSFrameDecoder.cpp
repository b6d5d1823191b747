/*
 * Received bytes lie in one string, and the part between FStart and FEnd is what has arrived but
 * has not been taken as a frame. Space makes room behind FEnd, Commit moves FEnd over what was
 * written there, and Next moves FStart past a whole frame. Next and Whole both parse through
 * FrameAt, so a stream and a single message pass the same checks. There is no lock here: one
 * thread at a time may use a decoder.
 */
#include "platform/remoting/TDSFrameDecoder.h"

#include "platform/remoting/Errors.h"

#include <algorithm>
#include <cstring>

namespace remoting {

using protocol::TFrameKind;

std::span<char> TDSFrameDecoder::Space(std::size_t atLeast)
{
    if (const auto length = PendingLength(); length > 0 && length <= protocol::MaxFrameSize) {
        // Room for the whole frame at once, so that a large one is never copied to grow.
        const auto whole = protocol::LengthSize + length;
        if (FEnd - FStart < whole)
            atLeast = std::max(atLeast, whole - (FEnd - FStart));
        // The copy reserves the exact total but holds only the waiting bytes; the resize below
        // then grows into that reserve without reallocating. With 10 bytes of a 1004-byte frame
        // in, at least 994 more are reserved.
        if (FBuffer.capacity() < FEnd - FStart + atLeast) {
            std::string exact;
            exact.reserve(FEnd - FStart + atLeast);
            exact.assign(FBuffer, FStart, FEnd - FStart);
            FBuffer.swap(exact);
            FEnd -= FStart;
            FStart = 0;
        }
    }
    if (FStart == FEnd)
        FStart = FEnd = 0;
    else if (FStart > 0 && FBuffer.size() - FEnd < atLeast) {
        std::memmove(FBuffer.data(), FBuffer.data() + FStart, FEnd - FStart);
        FEnd -= FStart;
        FStart = 0;
    }
    if (FBuffer.size() - FEnd < atLeast)
        FBuffer.resize(FEnd + atLeast);
    return { FBuffer.data() + FEnd, FBuffer.size() - FEnd };
}

std::size_t TDSFrameDecoder::PendingLength() const
{
    if (FEnd - FStart < protocol::LengthSize)
        return 0;
    // Big-endian: 00 00 01 02 gives 258. Each byte is widened before its shift, since a high first
    // byte would overflow an int.
    auto* p = reinterpret_cast<const unsigned char*>(FBuffer.data() + FStart);
    return std::size_t { p[0] } << 24 | std::size_t { p[1] } << 16 | std::size_t { p[2] } << 8 | p[3];
}

void TDSFrameDecoder::Compact()
{
    constexpr std::size_t KeptCapacity = 256 * 1024;
    // When more than this is still waiting, a copy would cost much and free little.
    if (FBuffer.capacity() <= KeptCapacity || FEnd - FStart > KeptCapacity)
        return;
    std::string rest(FBuffer, FStart, FEnd - FStart);
    FBuffer.swap(rest);
    FStart = 0;
    FEnd = FBuffer.size();
}

void TDSFrameDecoder::Release() noexcept
{
    if (!Empty())
        return;
    // Swapping with an empty string frees the storage, which clear() would keep.
    std::string().swap(FBuffer);
    FStart = FEnd = 0;
}

void TDSFrameDecoder::Feed(std::string_view bytes)
{
    auto space = Space(bytes.size());
    std::memcpy(space.data(), bytes.data(), bytes.size());
    Commit(bytes.size());
}

void TDSFrameDecoder::Adopt(std::string bytes)
{
    // Waiting bytes come earlier in the stream, so the new ones must be appended.
    if (!Empty())
        return Feed(bytes);
    FBuffer = std::move(bytes);
    FStart = 0;
    FEnd = FBuffer.size();
}

std::optional<protocol::TFrame> TDSFrameDecoder::Next()
{
    auto frame = FrameAt(Pending());
    // Only the index moves, so the body just returned stays in place. If FrameAt throws, FStart
    // stays at the bad frame.
    if (frame)
        FStart += protocol::LengthSize + 1 + frame->body.size();
    return frame;
}

std::optional<protocol::TFrame> TDSFrameDecoder::FrameAt(std::string_view bytes)
{
    if (bytes.size() < protocol::LengthSize)
        return std::nullopt;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t length
        = std::size_t { p[0] } << 24 | std::size_t { p[1] } << 16 | std::size_t { p[2] } << 8 | p[3];
    // The length counts the kind byte, so zero would make the body size below wrap around.
    if (length == 0)
        throw EProtocolError("Empty frame");
    if (length > protocol::MaxFrameSize)
        throw EProtocolError("Frame of " + std::to_string(length) + " bytes exceeds the limit of "
            + std::to_string(protocol::MaxFrameSize) + " bytes");
    if (bytes.size() == protocol::LengthSize)
        return std::nullopt;
    auto kind = p[protocol::LengthSize];
    if (kind < static_cast<unsigned char>(TFrameKind::Prepare)
        || kind > static_cast<unsigned char>(TFrameKind::SignIn))
        throw EProtocolError("Unknown frame kind " + std::to_string(kind));
    if (bytes.size() < protocol::LengthSize + length)
        return std::nullopt;
    return protocol::TFrame { static_cast<TFrameKind>(kind),
        bytes.substr(protocol::LengthSize + 1, length - 1) };
}

protocol::TFrame TDSFrameDecoder::Whole(std::string_view bytes)
{
    auto frame = FrameAt(bytes);
    // Trailing bytes fail too: a length of 5 needs exactly 9 bytes.
    if (!frame || protocol::LengthSize + 1 + frame->body.size() != bytes.size())
        throw EProtocolError(
            "A message of " + std::to_string(bytes.size()) + " bytes is not one whole frame");
    return *frame;
}

} // namespace remoting
