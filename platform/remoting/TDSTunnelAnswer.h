#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remoting {

// The answer to one request of the HTTP tunnel, as any host writes it: a status, the fields below
// and a body, always whole (the host sets Content-Length from the body and never chunks it).
struct TDSTunnelAnswer {
    unsigned status { 200 };
    std::string contentType; // empty: no body
    std::string body;
    std::optional<std::uint64_t> sequence; // Remoting-Sequence, on the answers to steps
    std::string allow; // Allow, on a 405

    // Every field of the answer but Content-Length, names as written on the wire. No answer may be
    // kept by a cache: each one belongs to one step of one session.
    std::vector<std::pair<std::string_view, std::string>> Fields() const;

    // 200 with one server frame, its length field included.
    static TDSTunnelAnswer Frame(std::uint64_t sequence, std::string frame);
    // 204: no frame yet; the client asks again with the same number.
    static TDSTunnelAnswer NoFrame(std::uint64_t sequence);
    // A refusal: the status and {"error":"<message>"}, as REST refuses.
    static TDSTunnelAnswer Error(unsigned status, std::string_view message);
};

// How a host is told a request's answer: called exactly once, from any thread (the host's own,
// while the request is handed over; a call thread; the tunnel's timer), possibly long after the
// request came, and never while the tunnel holds a lock.
using TDSTunnelResponder = std::function<void(TDSTunnelAnswer answer)>;

} // namespace remoting
