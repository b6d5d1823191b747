#pragma once

#include "tools/soak/TSoakStats.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>

namespace soak {

using TClock = std::chrono::steady_clock;

// What every client of one soak run shares: where the servers are, how long and how much to run,
// and the counters.
struct TSoakContext {
    boost::asio::ip::tcp::endpoint remoting; // wordserver's TCP transport
    boost::asio::ip::tcp::endpoint rest; // wordserver's HTTP service
    boost::asio::ip::tcp::endpoint webhost; // webhost serving Orvanel
    TClock::time_point start;
    TClock::time_point loadEnd; // good clients start no call after this
    int maxCalls { 200 }; // and no more than this many rounds each
    std::size_t textSize { 3000 };
    std::chrono::seconds ioTimeout { 60 }; // a good client's longest wait for one answer
    std::chrono::seconds serverTimeout { 30 }; // how soon the servers should cut a silent client
    TSoakStats stats;
};

} // namespace soak
