#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace signin {

// Failed sign-ins slowed per address: the first FreeTries tries cost nothing; from the next one the
// address may try again only after a wait that each failure doubles (1 s after the third failure,
// 2 s after the fourth ... at most MaxWait). An address is forgotten ForgetAfter its last failure, or when it
// signs in; the table holds MaxAddresses at most, the one failed longest ago forgotten first. It counts per
// address only: failures from elsewhere never keep a user out. Safe from any thread.
class TSignInThrottle {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr unsigned FreeTries = 3;
    static constexpr std::chrono::seconds MaxWait { 60 };
    static constexpr std::chrono::minutes ForgetAfter { 15 };
    static constexpr std::size_t MaxAddresses = 65536;

    explicit TSignInThrottle(TClock clock = {}, std::size_t maxAddresses = MaxAddresses);

    // How long the address must still wait before its next try, rounded up to whole seconds; zero
    // when it may try now.
    std::chrono::seconds Wait(const std::string& address);
    void Failed(const std::string& address);
    void Succeeded(const std::string& address);

    std::size_t Count() const;

private:
    using TTime = std::chrono::steady_clock::time_point;
    struct TEntry {
        unsigned failures { 0 };
        TTime last {};
        TTime until {}; // no try before
        std::list<std::string>::iterator age; // in FByAge
    };

    void Forget(std::unordered_map<std::string, TEntry>::iterator it);
    void ForgetOld(TTime now);

    TClock FClock;
    const std::size_t FMaxAddresses;
    mutable std::mutex FLock;
    std::unordered_map<std::string, TEntry> FEntries;
    std::list<std::string> FByAge; // the addresses, the one failed longest ago first
};

} // namespace signin
