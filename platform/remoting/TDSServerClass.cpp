/*
 * Ties one class to a server for as long as this object lives, by registering in the constructor
 * and leaving in the destructor. The server calls GetClass while starting, and ServerInstance when
 * a session first needs the shared instance.
 */
#include "platform/remoting/TDSServerClass.h"

#include "platform/remoting/TDSServer.h"

namespace remoting {

TDSServerClass::TDSServerClass(TDSServer& server)
    : FServer(server)
{
    FServer.RegisterClass(*this);
}

TDSServerClass::~TDSServerClass()
{
    FServer.UnregisterClass(*this);
}

const TDSClass& TDSServerClass::GetClass()
{
    const TDSClass* cls = nullptr;
    if (OnGetClass)
        OnGetClass(*this, cls);
    if (!cls)
        throw rtl::EInvalidOperation("Server class has no class to publish: OnGetClass gave none");
    if (LifeCycle != "Session" && LifeCycle != "Invocation" && LifeCycle != "Server")
        throw rtl::EInvalidOperation("Unknown life cycle \"" + LifeCycle + "\" for class " + cls->Name());
    return *cls;
}

std::shared_ptr<void> TDSServerClass::ServerInstance(const TDSClass& cls)
{
    std::lock_guard lock(FLock);
    // Made under the lock, so simultaneous first calls share one instance.
    if (!FServerInstance)
        FServerInstance = cls.CreateInstance();
    return FServerInstance;
}

void TDSServerClass::ReleaseServerInstance()
{
    std::lock_guard lock(FLock);
    // Sessions holding the old instance keep it; the next ServerInstance call makes a new one.
    FServerInstance.reset();
}

} // namespace remoting
