#include "platform/remoting/TDSTunnel.h"

#include "platform/net/TEventLoops.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSSessionSupervisor.h"
#include "platform/remoting/TDSTunnelChannel.h"
#include "platform/remoting/TDSTunnelSession.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <charconv>
#include <sys/random.h>
#include <system_error>
#include <vector>

namespace remoting {

namespace {

// A session id: 8 bytes that name the session (its key in the map) and 16 of secret, written as
// 48 lowercase hex digits.
constexpr std::size_t KeySize = 8;
constexpr std::size_t IdSize = KeySize + std::tuple_size_v<TDSTunnelSession::TSecret>;
using TId = std::array<unsigned char, IdSize>;

constexpr std::string_view NoSuchSession = "No such tunnel session";

// From the system's random source, never from a counter, a time or an address: an id is all that
// stands between a session and anyone who can reach the port.
TId RandomId()
{
    TId id;
    for (std::size_t got = 0; got < id.size();) {
        const auto n = ::getrandom(id.data() + got, id.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::system_category(), "getrandom");
        got += static_cast<std::size_t>(n);
    }
    return id;
}

std::string Hex(const TId& id)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(id.size() * 2);
    for (unsigned char byte : id) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xf];
    }
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "<48 lowercase hex digits>", else nothing.
std::optional<TId> ParseId(std::string_view text)
{
    if (text.size() != IdSize * 2)
        return std::nullopt;
    TId id;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        id[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return id;
}

std::uint64_t KeyOf(const TId& id)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < KeySize; ++i)
        key = key << 8 | id[i];
    return key;
}

TDSTunnelSession::TSecret SecretOf(const TId& id)
{
    TDSTunnelSession::TSecret secret;
    std::copy(id.begin() + KeySize, id.end(), secret.begin());
    return secret;
}

// A decimal number, nothing else: no sign, no spaces inside, no overflow.
std::optional<std::uint64_t> ParseSequence(std::optional<std::string_view> field)
{
    if (!field || field->empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(field->data(), field->data() + field->size(), value);
    if (ec != std::errc() || end != field->data() + field->size())
        return std::nullopt;
    return value;
}

TDSTunnelAnswer NotAllowed(std::string_view message, std::string allow)
{
    auto answer = TDSTunnelAnswer::Error(405, message);
    answer.allow = std::move(allow);
    return answer;
}

} // namespace

TDSTunnel::TDSTunnel(TDSServer& server)
    : FServer(server)
{ }

TDSTunnel::~TDSTunnel()
{
    Stop();
    // Every session has ended; the sweep's timer goes before the loop it waits on.
    if (FTimers)
        FTimers->Stop();
    FSweep.reset();
    FTimers.reset();
}

void TDSTunnel::Start()
{
    std::lock_guard lock(FLock);
    if (FServing)
        return;
    try {
        if (!FTimers) {
            FTimers = std::make_unique<net::TEventLoops>(1, "tunnel: long polls");
            FSweep = std::make_unique<boost::asio::steady_timer>((*FTimers)[0]);
            FTimers->Start();
        }
    } catch (const boost::system::system_error& e) {
        throw ESocketError("Could not set up the tunnel's timers: " + e.code().message());
    }
    if (!FSupervisor)
        FSupervisor = std::make_unique<TDSSessionSupervisor>(FServer, "tunnel", false);
    FSupervisor->Start();
    FServing = true;
    boost::asio::post((*FTimers)[0], [this] { Sweep(); });
}

// The long polls run out on a sweep over the sessions, not on a timer each: a step whose frame comes
// in time, as nearly every one does, then costs no timer at all. A step is let go on the first sweep
// after it has waited PollTimeout less one interval, so that none waits longer than PollTimeout.
std::chrono::milliseconds TDSTunnel::SweepInterval() const
{
    return std::clamp(PollTimeout / 20, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
}

// On the timer loop, the only thread that touches FSweep.
void TDSTunnel::Sweep()
{
    std::vector<std::shared_ptr<TDSTunnelSession>> sessions;
    {
        std::lock_guard lock(FLock);
        if (!FServing)
            return;
        sessions.reserve(FSessions.size());
        for (const auto& [key, session] : FSessions)
            sessions.push_back(session);
    }
    const auto interval = SweepInterval();
    const auto due = TDSTunnelSession::TClock::now() + interval;
    for (const auto& session : sessions)
        session->Sweep(due);
    FSweep->expires_after(interval);
    FSweep->async_wait([this](const boost::system::error_code& ec) {
        if (!ec)
            Sweep();
    });
}

void TDSTunnel::Stop()
{
    {
        std::lock_guard lock(FLock);
        if (!FServing)
            return;
        FServing = false;
    }
    // Ends the sessions in the supervisor's hands; each that ends forgets itself.
    FSupervisor->StopAll();
    std::unordered_map<TKey, std::shared_ptr<TDSTunnelSession>> left;
    {
        std::lock_guard lock(FLock);
        left.swap(FSessions);
    }
    for (auto& [key, session] : left)
        session->End();
}

std::size_t TDSTunnel::SessionCount() const
{
    std::lock_guard lock(FLock);
    return FSessions.size();
}

void TDSTunnel::Handle(TRequest request, TDSTunnelResponder responder)
{
    try {
        // A page of another site must not drive the server from a visitor's browser.
        if (!OriginPolicy.Allows(request.origin))
            return responder(TDSTunnelAnswer::Error(403,
                "Origin \"" + std::string(request.origin->substr(0, 200))
                    + "\" may not use the tunnel of this server"));
        if (request.path.empty()) {
            if (request.method != "POST")
                return responder(NotAllowed("A tunnel session is opened with POST", "POST"));
            return responder(Open(request.user, request.address));
        }
        if (request.method != "POST" && request.method != "DELETE")
            return responder(NotAllowed("A tunnel session takes POST and DELETE", "POST, DELETE"));
        auto session = request.path.starts_with('/') ? Find(request.path.substr(1), request.user) : nullptr;
        if (!session)
            return responder(TDSTunnelAnswer::Error(404, NoSuchSession));
        if (request.method == "DELETE") {
            session->End();
            return responder(TDSTunnelAnswer { 204, {}, {}, std::nullopt, {} });
        }
        session->Step(ParseSequence(request.sequence), std::move(request.body), std::move(responder));
    } catch (...) {
        // Only a fault of ours (no memory, no random bytes) comes here, before the responder was
        // handed on: it is logged, and the client told no more than that.
        const auto reply = TDSErrorReply::ForCurrentException("tunnel");
        if (responder)
            responder(TDSTunnelAnswer::Error(reply.status, reply.message));
    }
}

TDSTunnelAnswer TDSTunnel::Open(std::string_view user, std::string_view address)
{
    std::shared_ptr<TDSTunnelSession> session;
    TId id;
    {
        std::lock_guard lock(FLock);
        if (!FServing)
            return TDSTunnelAnswer::Error(503, "The server is stopping");
        if (FSessions.size() >= MaxSessions)
            return TDSTunnelAnswer::Error(503,
                "The server is serving its limit of " + std::to_string(MaxSessions)
                    + " tunnel sessions; try again later");
        do
            id = RandomId();
        while (FSessions.contains(KeyOf(id)));
        session = std::make_shared<TDSTunnelSession>(SecretOf(id), PollTimeout, FServer.Budget());
        session->SetOwner(std::string(user));
        const auto key = KeyOf(id);
        session->OnClose([this, key, raw = session.get()] { Forget(key, raw); });
        FSessions.emplace(key, session);
    }
    auto channel = std::make_unique<TDSTunnelChannel>(session);
    channel->SetTimeouts(IdleTimeout, ReadTimeout);
    TDSChannel::TPeer peer;
    peer.address = address;
    peer.user = std::string(user);
    channel->SetPeer(std::move(peer));
    FSupervisor->Serve(std::move(channel));
    return { 201, "application/json", "{\"session\":\"" + Hex(id) + "\"}", std::nullopt, {} };
}

std::shared_ptr<TDSTunnelSession> TDSTunnel::Find(std::string_view text, std::string_view user) const
{
    const auto id = ParseId(text);
    if (!id)
        return nullptr;
    std::shared_ptr<TDSTunnelSession> session;
    {
        std::lock_guard lock(FLock);
        const auto found = FSessions.find(KeyOf(*id));
        if (found == FSessions.end())
            return nullptr;
        session = found->second;
    }
    // An ended session stays in the map until its runner has let it go; it is gone all the same.
    return session->Matches(SecretOf(*id)) && session->OwnedBy(user) && !session->Ended() ? session : nullptr;
}

void TDSTunnel::Forget(TKey key, const TDSTunnelSession* session)
{
    std::lock_guard lock(FLock);
    if (const auto found = FSessions.find(key); found != FSessions.end() && found->second.get() == session)
        FSessions.erase(found);
}

} // namespace remoting
