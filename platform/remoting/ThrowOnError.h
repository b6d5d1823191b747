#pragma once

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <cstddef>

namespace remoting {

// The throwing form of a stream's read_some or write_some, made from its error-code form, which
// the call is given: the synchronous Asio and Beast algorithms above the streams ask for both.
template<class Call> std::size_t ThrowOnError(Call&& call)
{
    boost::system::error_code ec;
    const std::size_t n = call(ec);
    if (ec)
        throw boost::system::system_error(ec);
    return n;
}

} // namespace remoting
