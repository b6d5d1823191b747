#include "platform/signin/TSignIn.h"

#include "platform/rtl/TLog.h"
#include "platform/signin/TCryptHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace signin {

namespace {

constexpr std::size_t LoggedNameLength = 64;

// The name as the log may show it: printable ASCII kept, every other byte as \xHH, cut at 64
// characters, so that a name can forge no line of the log.
std::string LoggedName(std::string_view name)
{
    constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < name.size() && i < LoggedNameLength; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    if (name.size() > LoggedNameLength)
        out += "...";
    return out;
}

} // namespace

struct TSignIn::TUsers {
    TUsersFile file;
    std::string dummy; // what an unknown name is checked against
};

TSignIn::TSignIn(std::string path, TSignInThrottle::TClock clock)
    : FPath(std::move(path))
    , FClock(
          clock ? std::move(clock) : TSignInThrottle::TClock([] { return std::chrono::steady_clock::now(); }))
    , FThrottle(FClock)
    , FUsers(LoadUsers(FPath))
{
    if (RAND_bytes(FKey.data(), static_cast<int>(FKey.size())) != 1)
        throw std::runtime_error("No random bytes for the sign-in's key");
}

TSignIn::~TSignIn()
{
    OPENSSL_cleanse(FKey.data(), FKey.size());
}

std::shared_ptr<const TSignIn::TUsers> TSignIn::LoadUsers(const std::string& path)
{
    auto users = std::make_shared<TUsers>(TUsers { TUsersFile::Load(path), {} });
    users->dummy = TCryptHash::DummyLike(users->file.FirstHash());
    // Should crypt(3) make no hash of that kind, the first user's own stands in: it costs the same,
    // and an unknown name is refused whatever it gives.
    if (users->dummy.empty())
        users->dummy = users->file.FirstHash();
    return users;
}

std::optional<std::string> TSignIn::Reload()
{
    try {
        auto users = LoadUsers(FPath);
        const std::lock_guard lock(FLock);
        FUsers = std::move(users);
        ++FGeneration;
        FCache.clear();
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string why = e.what();
        rtl::TLog::Write(
            rtl::TLog::TPriority::Warning, "sign-in: users file not reloaded, the old users stay: " + why);
        return why;
    }
}

std::shared_ptr<const TSignIn::TUsers> TSignIn::Users() const
{
    const std::lock_guard lock(FLock);
    return FUsers;
}

std::optional<TVerdict> TSignIn::QuickCheck(
    std::string_view name, std::string_view password, const std::string& address)
{
    // The wait comes first: inside it not even a cached password is looked at, or a guess that hit
    // a name verified lately would be told at once.
    if (const auto wait = FThrottle.Wait(address); wait.count() > 0) {
        rtl::TLog::Write(rtl::TLog::TPriority::Warning,
            "sign-in: \"" + LoggedName(name) + "\" from " + address
                + " refused unchecked: the address must wait " + std::to_string(wait.count()) + " s");
        return TVerdict { .kind = TVerdict::TKind::Throttled, .user = {}, .wait = wait };
    }
    if (InCache(name, MacOf(name, password))) {
        FThrottle.Succeeded(address);
        return TVerdict { .kind = TVerdict::TKind::Accepted, .user = std::string(name), .wait = {} };
    }
    return std::nullopt;
}

TVerdict TSignIn::Check(std::string_view name, std::string_view password, const std::string& address)
{
    if (auto quick = QuickCheck(name, password, address))
        return *std::move(quick);
    std::uint64_t generation;
    std::shared_ptr<const TUsers> users;
    {
        const std::lock_guard lock(FLock);
        generation = FGeneration;
        users = FUsers;
    }
    const std::string* hash = users->file.HashOf(name);
    const bool matches = TCryptHash::Matches(password, hash ? *hash : users->dummy);
    if (!hash || !matches)
        return Refuse(name, address);
    FThrottle.Succeeded(address);
    Remember(name, MacOf(name, password), generation);
    return TVerdict { .kind = TVerdict::TKind::Accepted, .user = std::string(name), .wait = {} };
}

TVerdict TSignIn::Refuse(std::string_view name, const std::string& address)
{
    FThrottle.Failed(address);
    rtl::TLog::Write(rtl::TLog::TPriority::Warning,
        "sign-in: \"" + LoggedName(name) + "\" from " + address + " refused: wrong user name or password");
    return TVerdict { .kind = TVerdict::TKind::Refused, .user = {}, .wait = {} };
}

// Over the name's length, the name and the password: no other pair of a name and a password gives
// the same bytes.
TSignIn::TMac TSignIn::MacOf(std::string_view name, std::string_view password) const
{
    std::string message = std::to_string(name.size());
    message += ':';
    message += name;
    message += password;
    TMac mac {};
    unsigned int length = 0;
    HMAC(EVP_sha256(), FKey.data(), static_cast<int>(FKey.size()),
        reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
    OPENSSL_cleanse(message.data(), message.size());
    return mac;
}

bool TSignIn::InCache(std::string_view name, const TMac& mac)
{
    const auto now = FClock();
    const std::lock_guard lock(FLock);
    const auto it = FCache.find(std::string(name));
    if (it == FCache.end())
        return false;
    if (now - it->second.verified >= CacheTime) {
        FCache.erase(it);
        return false;
    }
    return CRYPTO_memcmp(it->second.mac.data(), mac.data(), mac.size()) == 0;
}

void TSignIn::Remember(std::string_view name, const TMac& mac, std::uint64_t generation)
{
    const auto now = FClock();
    const std::lock_guard lock(FLock);
    if (generation != FGeneration)
        return;
    FCache[std::string(name)] = TCached { .mac = mac, .verified = now };
}

} // namespace signin
