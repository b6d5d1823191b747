/*
 * Carries one request's session to whoever answers it. The session pointer is the whole state:
 * Answer and Detach take it out, and a call destroyed or overwritten while it still holds one
 * answers 500. The accessors dereference it, so they may not be used after either.
 */
#include "platform/net/THTTPCall.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/THTTPSession.h"

#include <utility>

namespace net {

namespace {

THTTPResponse InternalError()
{
    THTTPResponse response { boost::beast::http::status::internal_server_error, 11 };
    response.set(boost::beast::http::field::content_type, "application/json");
    response.body() = THTTPPolicy::InternalErrorBody;
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

} // namespace

THTTPCall::THTTPCall(std::shared_ptr<THTTPSession> session)
    : FSession(std::move(session))
{ }

THTTPCall& THTTPCall::operator=(THTTPCall&& other) noexcept
{
    if (this != &other) {
        // The old session moves to a local, whose destructor answers it with 500 at the end of
        // this block. A plain assignment would let it go unanswered.
        THTTPCall dropped(std::move(*this));
        FSession = std::move(other.FSession);
    }
    return *this;
}

THTTPCall::~THTTPCall()
{
    // A handler that failed, or forgot: its client still gets an answer, and nothing hangs.
    if (FSession) {
        try {
            Answer(InternalError());
        } catch (...) {
            // Out of memory: the connection ends when its session goes.
        }
    }
}

THTTPRequest& THTTPCall::Request() const
{
    return FSession->Request();
}

const std::string& THTTPCall::RemoteAddress() const
{
    return FSession->RemoteAddress();
}

const std::string& THTTPCall::User() const
{
    return FSession->User();
}

unsigned short THTTPCall::LocalPort() const
{
    return FSession->LocalPort();
}

bool THTTPCall::Pipelined() const
{
    return FSession->Pipelined();
}

void THTTPCall::Answer(THTTPResponse response, std::shared_ptr<void> hold)
{
    // The exchange empties the call first, so the destructor finds no session and cannot answer a
    // second time.
    THTTPSession::Answer(std::exchange(FSession, nullptr), std::move(response), std::move(hold));
}

std::optional<THTTPCall::TDetached> THTTPCall::Detach()
{
    // The call is empty afterwards even when nothing could be detached, so no 500 follows from the
    // destructor.
    return std::exchange(FSession, nullptr)->Detach();
}

} // namespace net
