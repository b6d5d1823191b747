#pragma once

#include "platform/net/THTTPMessages.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace signin {
class TSignIn;
struct TBasicCredentials;
} // namespace signin

namespace net {

// The sign-in of an HTTP server (both servers alike), settled when a request's head has been read,
// before its body is and before any "100 Continue": "Authorization: Basic" checked against the
// server's users, or the request refused as the wire contract says (401 with WWW-Authenticate when
// missing or wrong, 429 with Retry-After while its address must wait). A check that needs crypt(3)
// runs on the gate's own few threads, never on an event loop nor on a thread that serves calls; the
// request then goes on on its session's loop.
class THTTPSignInGate {
public:
    static constexpr std::size_t ThreadCount = 2;
    static constexpr std::string_view Realm = "Marrowind";

    explicit THTTPSignInGate(std::shared_ptr<signin::TSignIn> signIn);
    ~THTTPSignInGate();
    THTTPSignInGate(const THTTPSignInGate&) = delete;
    THTTPSignInGate& operator=(const THTTPSignInGate&) = delete;

    // Signed in as `user`, or refused with the answer to send.
    struct TAdmission {
        std::string user;
        std::optional<THTTPResponse> refusal;
    };
    using TNext = std::function<void(TAdmission)>;

    // On the loop of the request's session: calls `next` at once when no crypt(3) is needed, or
    // else on `loop` once one of the gate's threads has checked the password.
    void Admit(
        const THTTPRequest& request, const std::string& address, boost::asio::io_context& loop, TNext next);
    // Runs the checks still queued, posting their requests on, and ends the threads; a later Admit
    // is answered 503. The loops must still run.
    void Stop();

    signin::TSignIn& SignIn() const { return *FSignIn; }

private:
    void Check(const signin::TBasicCredentials& credentials, const std::string& address,
        boost::asio::io_context& loop, TNext next) noexcept;

    std::shared_ptr<signin::TSignIn> FSignIn;
    std::mutex FLock; // orders the checks handed to the pool before Stop
    bool FStopping { false };
    boost::asio::thread_pool FPool { ThreadCount };
};

} // namespace net
