#include "Orvanel/TExtensionTunnel.h"

#include "platform/remoting/TDSTunnel.h"

namespace orvanel {

std::shared_ptr<remoting::TDSTunnel> TExtensionTunnel::Get(
    const void* owner, remoting::TDSServer& server, const TSettings& settings)
{
    const std::lock_guard lock(FLock);
    if (FTunnel)
        return FTunnel;
    auto tunnel = std::make_shared<remoting::TDSTunnel>(server);
    tunnel->PollTimeout = settings.pollTimeout;
    tunnel->IdleTimeout = settings.idleTimeout;
    tunnel->ReadTimeout = settings.readTimeout;
    tunnel->MaxSessions = settings.maxSessions;
    tunnel->OriginPolicy = settings.originPolicy;
    tunnel->Start();
    FOwner = owner;
    FTunnel = tunnel;
    return tunnel;
}

void TExtensionTunnel::Release(const void* owner)
{
    std::shared_ptr<remoting::TDSTunnel> tunnel;
    {
        const std::lock_guard lock(FLock);
        if (FOwner != owner || !FTunnel)
            return;
        tunnel = std::move(FTunnel);
        FOwner = nullptr;
    }
    // Outside the lock: ending the sessions answers their waiting steps, and no request may wait
    // for that to find the tunnel gone.
    tunnel->Stop();
}

} // namespace orvanel
