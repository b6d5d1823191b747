#pragma once

#include "tools/soak/TSoakLink.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace soak {

// A server's tunnel: where it listens, the prefix under which it mounts the service, and its name
// in the report.
struct TTunnelTarget {
    boost::asio::ip::tcp::endpoint server;
    std::string prefix;
    std::string name;
};

// One session of the HTTP tunnel, as a client writes it from the protocol page: an open, then a
// step per client frame with its sequence number, asked again with the same number after a long
// poll answered with no frame. Its requests share one kept-alive connection, or take a new one each
// as a proxy may. Every answer is checked for what the protocol promises of all of them.
class TTunnelLink : public TSoakLink {
public:
    // An answer as it came.
    struct TAnswer {
        unsigned status { 0 };
        std::string body;
        std::string sequence; // the Remoting-Sequence field
    };

    TTunnelLink(boost::asio::any_io_executor executor, TTunnelTarget target, bool connectionPerStep);

    // Opens the session: 201 and its id, or throws.
    boost::asio::awaitable<void> Open(std::chrono::seconds timeout);
    // With `random`, now and then a step is asked again as if its answer had been lost, and must get
    // the same frame: nothing may run twice.
    void AskAgainSometimes(std::mt19937* random) { FAskAgain = random; }

    // A step with the next number, its frame kept for Read.
    boost::asio::awaitable<void> Write(const std::string& frame, std::chrono::seconds timeout) override;
    boost::asio::awaitable<TOwnedFrame> Read(std::chrono::seconds timeout) override;

    // The last step again, with `body` (empty or the frame as sent): the whole frame that answers it.
    boost::asio::awaitable<std::string> Again(std::string body, std::chrono::seconds timeout);
    // One request as told, its answer as it came: a step (a POST with `sequence`, if any), or with
    // DELETE the end of the session.
    boost::asio::awaitable<TAnswer> Exchange(boost::beast::http::verb verb,
        std::optional<std::uint64_t> sequence, std::string body, std::chrono::seconds timeout);
    // Sends a step with the next number and leaves once the answer has begun, before reading it: a
    // client that never asks for its answer. The server has the step, and the number is taken.
    boost::asio::awaitable<void> SendAndLeave(const std::string& frame, std::chrono::seconds timeout);
    // Sends the head of a step with the next number and `sent` bytes of its frame, then resets the
    // connection. The number is not taken: the server saw no whole step.
    boost::asio::awaitable<void> SendPartAndReset(
        const std::string& frame, std::size_t sent, std::chrono::seconds timeout);
    // Ends the session: 204, or throws.
    boost::asio::awaitable<void> End(std::chrono::seconds timeout);
    // Closes the connection, with a reset if told.
    void Drop(bool reset);

    // The last number the server accepted.
    std::uint64_t Sequence() const { return FSequence; }
    // The whole frame that answered it (when Write made that step).
    const std::string& LastAnswer() const { return FAnswer; }
    unsigned AskedAgain() const { return FAskedAgain; }
    // The steps that carried a new frame.
    std::uint64_t Steps() const { return FSequence; }

private:
    std::string Target() const;
    std::string StepHead(std::uint64_t sequence, std::size_t length) const;
    boost::asio::awaitable<void> Connect(std::chrono::seconds timeout);
    // Asks for `sequence` until a frame comes, after each 204 again with an empty body.
    boost::asio::awaitable<std::string> StepUntilFrame(
        std::uint64_t sequence, std::string body, std::chrono::seconds timeout);

    boost::asio::any_io_executor FExecutor;
    TTunnelTarget FTarget;
    bool FConnectionPerStep;
    std::optional<boost::beast::tcp_stream> FStream;
    boost::beast::flat_buffer FBuffer;
    std::string FId;
    std::uint64_t FSequence { 0 };
    std::string FAnswer; // the frame that answered FSequence, until Read takes it
    bool FAnswerUnread { false };
    std::mt19937* FAskAgain { nullptr };
    unsigned FAskedAgain { 0 };
};

} // namespace soak
