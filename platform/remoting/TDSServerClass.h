#pragma once

#include "platform/remoting/TDSClass.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace remoting {

class TDSServer;

// Publishes one class to a server. OnGetClass supplies the class when the server starts;
// LifeCycle says how long an instance lives: "Session" (one per connection, made at its first call
// and freed with the connection), "Invocation" (one per call) or "Server" (one for all, which must
// then be safe to call from several threads).
class TDSServerClass {
public:
    using TGetClassEvent = std::function<void(TDSServerClass& sender, const TDSClass*& persistentClass)>;

    explicit TDSServerClass(TDSServer& server);
    ~TDSServerClass();
    TDSServerClass(const TDSServerClass&) = delete;
    TDSServerClass& operator=(const TDSServerClass&) = delete;

    std::string LifeCycle { "Session" };
    TGetClassEvent OnGetClass;

    TDSServer& Server() const { return FServer; }
    // Asks OnGetClass for the class; fails with EInvalidOperation when it gives none.
    const TDSClass& GetClass();
    // The instance shared by every call under the "Server" life cycle.
    std::shared_ptr<void> ServerInstance(const TDSClass& cls);
    void ReleaseServerInstance();

private:
    TDSServer& FServer;
    std::mutex FLock;
    std::shared_ptr<void> FServerInstance;
};

} // namespace remoting
