#include "tools/soak/TFrameLink.h"

#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace soak {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

awaitable<TOwnedFrame> TFrameLink::Read(std::chrono::seconds timeout)
{
    for (;;) {
        if (auto frame = FDecoder.Next())
            co_return TOwnedFrame { frame->kind, std::string(frame->body) };
        auto space = FDecoder.Space(16 * 1024);
        FStream.expires_after(timeout);
        FDecoder.Commit(
            co_await FStream.async_read_some(asio::buffer(space.data(), space.size()), use_awaitable));
    }
}

awaitable<void> TFrameLink::Write(const std::string& frame, std::chrono::seconds timeout)
{
    FStream.expires_after(timeout);
    co_await asio::async_write(FStream, asio::buffer(frame), use_awaitable);
}

} // namespace soak
