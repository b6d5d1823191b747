/*
 * Chooses the address for a server that takes passwords, by testing in turn for TLS or loopback,
 * for a refusal, and for the wildcard default that is narrowed to loopback.
 */
#include "platform/net/TSignInBinding.h"

#include <boost/asio/ip/address.hpp>

namespace net {

TSignInBinding TSignInBinding::For(const std::string& address, bool given, bool tls)
{
    TSignInBinding binding;
    binding.address = address;
    boost::system::error_code ec;
    const auto parsed = boost::asio::ip::make_address(address, ec);
    if (tls || (!ec && parsed.is_loopback()))
        return binding;
    // Text that does not parse, even "localhost", is refused, as it cannot be shown to be
    // loopback. Only a wildcard that was not given explicitly gets past this.
    if (given || ec || !parsed.is_unspecified()) {
        binding.refusal = "--users without TLS sends passwords in the clear: it may bind only a loopback "
                          "address, not "
            + address + "; give --tls-cert and --tls-key, or bind 127.0.0.1 or ::1";
        return binding;
    }
    binding.address = parsed.is_v6() ? "::1" : "127.0.0.1";
    binding.note = "--users without TLS: listening on " + binding.address
        + " only, not on every address, "
          "so that passwords never leave the machine in the clear";
    return binding;
}

} // namespace net
