#pragma once

#include "platform/remoting/TDSByteBudget.h"
#include "platform/remoting/TDSClass.h"
#include "platform/remoting/TDSSession.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace remoting { } // namespace remoting

namespace signin {
class TSignIn;
}

namespace remoting {

class TDSServerClass;
class TDSTransport;

// One published method as the server finds it from a command text "Class.Method".
struct TDSMethodRef {
    TDSServerClass* serverClass { nullptr };
    const TDSClass* cls { nullptr };
    const TDSMethod* method { nullptr };
};

// The remote-method server: it holds the published classes and starts and stops the transports
// that carry calls to them. Start and Stop are idempotent; Loaded() starts it when AutoStart is set,
// as a container does once it has made and linked its components.
class TDSServer {
public:
    TDSServer() = default;
    ~TDSServer();
    TDSServer(const TDSServer&) = delete;
    TDSServer& operator=(const TDSServer&) = delete;

    bool AutoStart { true };
    bool HideDSAdmin { false };
    // The bytes of large frames being read and large answers being written, on all transports at
    // once; a large frame beyond it is refused. Applied at Start.
    std::size_t MaxBytesInFlight { std::size_t { 1 } << 30 };
    TDSByteBudget& Budget() const { return FBudget; }
    // Connections over TCP and WebSocket together: beyond it, a new one is refused as busy.
    std::size_t MaxConnections { 100000 };
    // Calls in progress on all connections at once: beyond it, a request is answered EServerBusy
    // and its connection kept.
    std::size_t MaxCalls { 4096 };
    // Who may call: null lets everyone in; with it, every transport signs a connection in before
    // its first call (a SignIn frame over TCP, HTTP Basic on the others). Set before Start.
    std::shared_ptr<signin::TSignIn> SignIn;

    // The connections of every transport, counted against MaxConnections.
    std::size_t ConnectionCount() const { return FConnections; }
    bool ConnectionsFull() const { return FConnections >= MaxConnections; }
    void ConnectionOpened() { ++FConnections; }
    void ConnectionClosed() { --FConnections; }
    // Takes one of the MaxCalls; false when none is left.
    bool TryBeginCall();
    void EndCall() { --FCalls; }

    void Loaded();
    void Start();
    void Stop();
    bool Started() const;

    // Finds a method by its class and its name; fails with EMethodNotFound. Valid while the server
    // runs. Neither form allocates unless it fails.
    TDSMethodRef FindMethod(std::string_view className, std::string_view methodName) const;
    // The same from a command text "Class.Method".
    TDSMethodRef FindMethod(std::string_view text) const;
    // Runs the method in the session after checking the arguments against its parameters.
    TDSValue Invoke(TDSSession& session, const TDSMethodRef& ref, std::span<TDSValue> args) const;

    // For the components that link themselves to the server.
    void RegisterClass(TDSServerClass& serverClass);
    void UnregisterClass(TDSServerClass& serverClass);
    void RegisterTransport(TDSTransport& transport);
    void UnregisterTransport(TDSTransport& transport);

private:
    // Lets the published classes be found by a view of a name, without making a string of it.
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept
        {
            return std::hash<std::string_view> {}(name);
        }
    };
    using TPublished = std::unordered_map<std::string, std::pair<TDSServerClass*, const TDSClass*>, TNameHash,
        std::equal_to<>>;

    mutable std::mutex FLock;
    mutable TDSByteBudget FBudget { MaxBytesInFlight };
    std::atomic<std::size_t> FConnections { 0 };
    std::atomic<std::size_t> FCalls { 0 };
    bool FStarted { false };
    std::vector<TDSServerClass*> FClasses;
    std::vector<TDSTransport*> FTransports;
    // Filled at Start and only read while running, so calls need no lock.
    TPublished FPublished;
};

} // namespace remoting
