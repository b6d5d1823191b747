#pragma once

#include "platform/signin/TSignInThrottle.h"
#include "platform/signin/TUsersFile.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace signin {

// What a sign-in came to.
struct TVerdict {
    enum class TKind { Accepted, Refused, Throttled };
    TKind kind { TKind::Refused };
    std::string user; // Accepted: who signed in
    std::chrono::seconds wait { 0 }; // Throttled: how long the address must still wait
};

// The sign-in of a server, the same on every transport: the users of its users file, the throttle
// of failed tries per address, and a cache of credentials verified lately. The cache is there
// because the tunnel and REST carry the name and password on every request, and a yescrypt hash
// costs milliseconds: it keeps an HMAC-SHA256 (under a key made at random for this process, never
// the password) of each name and password verified, for CacheTime or until the next Reload.
//
// An unknown name is checked against a hash made at load with the first user's method and cost, so
// a wrong name costs what a wrong password costs; every comparison takes the same time whatever it
// finds. Failed tries are logged with the name (escaped, at most 64 characters) and the address,
// never the password. Safe from any thread.
class TSignIn {
public:
    static constexpr std::chrono::minutes CacheTime { 10 };

    // Loads the users file; throws EUsersFileError as TUsersFile::Load does.
    explicit TSignIn(std::string path, TSignInThrottle::TClock clock = {});
    ~TSignIn();
    TSignIn(const TSignIn&) = delete;
    TSignIn& operator=(const TSignIn&) = delete;

    const std::string& Path() const { return FPath; }

    // Reads the users file again. When it cannot be used now, the users stay as they were and the
    // reason is logged and returned.
    std::optional<std::string> Reload();

    // The verdict on a name and password from an address, running crypt(3) when it must.
    TVerdict Check(std::string_view name, std::string_view password, const std::string& address);
    // The verdict when it needs no crypt(3) (the address must wait; the credentials are in the
    // cache), so that an event loop may hand only the crypt to another thread.
    std::optional<TVerdict> QuickCheck(
        std::string_view name, std::string_view password, const std::string& address);

private:
    struct TUsers;
    using TMac = std::array<unsigned char, 32>;
    struct TCached {
        TMac mac;
        std::chrono::steady_clock::time_point verified;
    };

    static std::shared_ptr<const TUsers> LoadUsers(const std::string& path);
    std::shared_ptr<const TUsers> Users() const;
    TMac MacOf(std::string_view name, std::string_view password) const;
    bool InCache(std::string_view name, const TMac& mac);
    void Remember(std::string_view name, const TMac& mac, std::uint64_t generation);
    TVerdict Refuse(std::string_view name, const std::string& address);

    const std::string FPath;
    TSignInThrottle::TClock FClock;
    TSignInThrottle FThrottle;
    std::array<unsigned char, 32> FKey {};
    mutable std::mutex FLock;
    std::shared_ptr<const TUsers> FUsers; // swapped whole by Reload
    std::uint64_t FGeneration { 0 }; // counts the reloads, so that a check begun before one caches nothing
    std::unordered_map<std::string, TCached> FCache;
};

} // namespace signin
