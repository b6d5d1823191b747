#pragma once

#include "testkit/TLoopbackClient.h"

#include <string>

namespace remoting::test {

// One whole frame of the protocol from a bare connection, length field included; empty if the
// connection ends (or a read times out) first.
inline std::string ReadFrame(testkit::TLoopbackClient& client)
{
    auto header = client.Read(4);
    if (header.size() < 4)
        return {};
    std::size_t length = 0;
    for (unsigned char c : header)
        length = length << 8 | c;
    auto body = client.Read(length);
    return body.size() == length ? header + body : std::string {};
}

} // namespace remoting::test
