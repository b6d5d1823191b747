#pragma once

#include "platform/remoting/TDSOriginPolicy.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

namespace remoting {
class TDSServer;
class TDSTunnel;
} // namespace remoting

namespace orvanel {

// The extension's one HTTP tunnel (remoting::TDSTunnel). The framework lends each request to
// whichever web-module instance is free, so the steps of one session come to many instances: its
// sessions cannot live in one instance's dispatcher, they live here, and every instance's dispatcher
// is given this one. The tunnel is made over the server of the dispatcher that first needs it, which
// owns it from then on and ends it before its server stops (instances live until the library goes);
// a later request makes it anew. The library holds it longer than any web module.
class TExtensionTunnel {
public:
    struct TSettings {
        std::chrono::milliseconds pollTimeout;
        std::chrono::milliseconds idleTimeout;
        std::chrono::milliseconds readTimeout;
        std::size_t maxSessions;
        remoting::TDSOriginPolicy originPolicy;
    };

    TExtensionTunnel() = default;
    TExtensionTunnel(const TExtensionTunnel&) = delete;
    TExtensionTunnel& operator=(const TExtensionTunnel&) = delete;

    // The tunnel, made and started over `server` with `settings` for `owner` if there is none yet.
    // Throws what starting it throws.
    std::shared_ptr<remoting::TDSTunnel> Get(
        const void* owner, remoting::TDSServer& server, const TSettings& settings);
    // Ends the tunnel and lets it go, if `owner` owns it: its sessions end, a waiting step is
    // answered.
    void Release(const void* owner);

private:
    std::mutex FLock;
    const void* FOwner { nullptr };
    std::shared_ptr<remoting::TDSTunnel> FTunnel;
};

} // namespace orvanel
