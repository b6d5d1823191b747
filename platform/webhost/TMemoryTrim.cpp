#include "platform/webhost/TMemoryTrim.h"

#include "platform/net/TAllocatorPolicy.h"

#include <boost/asio/post.hpp>

namespace webhost {

TMemoryTrim::TMemoryTrim(boost::asio::io_context& loop)
    : FTimer(loop)
{ }

void TMemoryTrim::Schedule()
{
    if (FDue.exchange(true))
        return;
    boost::asio::post(FTimer.get_executor(), [this] {
        FTimer.expires_after(Delay);
        FTimer.async_wait([this](const boost::system::error_code& ec) {
            // Cleared first: a large request that ends during the trim schedules the next one.
            FDue = false;
            if (!ec)
                net::TAllocatorPolicy::Trim();
        });
    });
}

} // namespace webhost
