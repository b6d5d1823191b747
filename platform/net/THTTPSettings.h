#pragma once

#include "platform/net/THTTPMessages.h"
#include "platform/net/THTTPPolicy.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace net {

class TAccessLog;
class THTTPBudget;
class THTTPSignInGate;
class TTLSPolicy;

// What one HTTP server sets for its connections (THTTPSession); fixed once it serves.
struct THTTPSettings {
    std::string LogName { "http" }; // its lines in the log start "<LogName>: "
    // For a whole request from its first byte, for an answer on its way, and for silence before a
    // request.
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };
    std::uint32_t HeaderLimit { THTTPPolicy::HeaderLimit };
    std::uint64_t BodyLimit { 8 * 1024 * 1024 };
    // Connections served at once; beyond them a connection is answered 503 and closed.
    std::size_t MaxConnections { 100000 };
    TAccessLog* AccessLog { nullptr }; // a line for every answer; owned by the server
    THTTPBudget* Budget { nullptr }; // large bodies and answers take their bytes from it
    // HTTPS when set: each connection takes the policy's context current when it is accepted.
    const TTLSPolicy* TLS { nullptr };
    // Who may send requests: null lets everyone in; with it, a request must sign in before it
    // reaches its route. The server stops its threads when it stops.
    std::shared_ptr<THTTPSignInGate> SignIn;
    // The answer to a request the session itself refuses (a bad request, a limit); each server words
    // it as it words its errors. Set before it serves.
    std::function<THTTPResponse(unsigned status, std::string_view message)> ErrorAnswer;
};

} // namespace net
