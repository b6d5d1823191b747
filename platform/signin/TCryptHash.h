#pragma once

#include <string>
#include <string_view>

namespace signin {

// The crypt(3) hashes a users file may hold, and their use: yescrypt ("$y$") and SHA-512 ("$6$"),
// the two that current systems make and that cost an attacker enough per guess.
class TCryptHash {
public:
    // Whether the text has the form of one of the two hashes (method, setting, salt, digest of the
    // method's length, crypt's alphabet only).
    static bool IsAccepted(std::string_view hash);
    // Whether crypt(3) of the password under the hash's setting gives the hash. Costs what the hash
    // costs whatever the answer; a password with a zero byte never matches (crypt would stop there).
    static bool Matches(std::string_view password, const std::string& hash);
    // A hash of a random password under the same method and cost as `like` with a random salt: what
    // a wrong name is checked against, so that it costs what a wrong password costs. Empty when
    // crypt(3) cannot make one.
    static std::string DummyLike(std::string_view like);
    // A new hash of the password with the method's prefix ("$y$" or "$6$") at its default cost;
    // empty on failure. For tools and tests that make users files.
    static std::string Make(std::string_view password, const char* prefix);
};

} // namespace signin
