/*
 * Checks the form of crypt(3) hashes, verifies passwords against them and makes new ones. Hashes
 * are split at their "$" signs, and the field after the first sign picks the method, "6" or "y".
 * Hashing goes through Crypt, which takes either a bare setting from Salt or a whole stored hash.
 * Failures come back as empty strings, not exceptions.
 */
#include "platform/signin/TCryptHash.h"

#include <charconv>
#include <crypt.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <vector>

namespace signin {

namespace {

constexpr std::string_view Alphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Empty text is refused as well, so a hash with an empty salt or digest is not accepted.
bool InAlphabet(std::string_view text)
{
    return !text.empty() && text.find_first_not_of(Alphabet) == std::string_view::npos;
}

// "$6$rounds=5000$salt$digest" -> { "", "6", "rounds=5000", "salt", "digest" }
std::vector<std::string_view> Fields(std::string_view hash)
{
    // The fields are views into the given text, which must outlive them. There is always at least
    // one, since the rest after the last "$" is added even when empty.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at; (at = hash.find('$', start)) != std::string_view::npos; start = at + 1)
        fields.push_back(hash.substr(start, at - start));
    fields.push_back(hash.substr(start));
    return fields;
}

// The rounds field is optional, which makes four fields or five; salt and digest are therefore
// counted from the end. The digest is 512 bits at six bits a character, hence 86.
bool IsSHA512(const std::vector<std::string_view>& f)
{
    constexpr std::size_t DigestLength = 86;
    const bool rounds = f.size() == 5;
    if (f.size() != 4 && !rounds)
        return false;
    // A length of 7 is "rounds=" with no digits after it.
    if (rounds
        && (!f[2].starts_with("rounds=") || f[2].size() == 7
            || f[2].substr(7).find_first_not_of("0123456789") != std::string_view::npos))
        return false;
    const auto salt = f[f.size() - 2];
    return salt.size() <= 16 && InAlphabet(salt) && f.back().size() == DigestLength && InAlphabet(f.back());
}

// Fields 2, 3 and 4 are the cost, the salt and the digest; 256 bits at six bits a character take
// 43.
bool IsYescrypt(const std::vector<std::string_view>& f)
{
    constexpr std::size_t DigestLength = 43;
    return f.size() == 5 && InAlphabet(f[2]) && InAlphabet(f[3]) && f[4].size() == DigestLength
        && InAlphabet(f[4]);
}

// crypt(3) of the password under the setting (a whole hash will do); empty when crypt refuses it.
std::string Crypt(const std::string& password, const std::string& setting)
{
    // Zeroed, as crypt_rn asks for its first use.
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    // crypt reports failure with a null pointer or with a string that starts with "*", which no
    // real hash does.
    if (!out || out[0] == '*')
        return {};
    return out;
}

std::string RandomPassword()
{
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return "unguessable only when random";
    std::string text;
    // The alphabet has 64 characters and 256 is a multiple of 64, so the remainder favours none of
    // them.
    for (unsigned char b : bytes)
        text += Alphabet[b % Alphabet.size()];
    return text;
}

std::string Salt(const char* prefix, unsigned long count)
{
    // With a null pointer for the random bytes the library draws its own, and a count of 0 asks
    // for the method's default cost.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(prefix, count, nullptr, 0, setting, sizeof setting))
        return {};
    return setting;
}

} // namespace

bool TCryptHash::IsAccepted(std::string_view hash)
{
    const auto fields = Fields(hash);
    // A non-empty first field means text before the first "$". The count is checked first so that
    // the indexing is valid.
    if (fields.size() < 4 || !fields[0].empty())
        return false;
    if (fields[1] == "6")
        return IsSHA512(fields);
    if (fields[1] == "y")
        return IsYescrypt(fields);
    return false;
}

bool TCryptHash::Matches(std::string_view password, const std::string& hash)
{
    // A zero byte is noted here but used only after hashing, so that such a password takes as long
    // as others.
    const bool hasZero = password.find('\0') != std::string_view::npos;
    const auto out = Crypt(std::string(password), hash);
    // Compared in constant time over the stored hash's length: a near miss says nothing.
    const bool same = out.size() == hash.size() && CRYPTO_memcmp(out.data(), hash.data(), hash.size()) == 0;
    return same && !hasZero;
}

// Expects a hash that IsAccepted has passed: the rounds are read by skipping the seven characters
// of "rounds=" without looking at them again.
std::string TCryptHash::DummyLike(std::string_view like)
{
    const auto fields = Fields(like);
    if (fields.size() < 4)
        return {};
    std::string setting;
    if (fields[1] == "6") {
        // Stays 0 when the entry names no rounds, which gives the default cost that such an entry
        // has too. "rounds=10000" gives 10000.
        unsigned long rounds = 0;
        if (fields.size() == 5) {
            const auto digits = fields[2].substr(7);
            std::from_chars(digits.data(), digits.data() + digits.size(), rounds);
        }
        setting = Salt("$6$", rounds);
    } else if (fields[1] == "y") {
        // A fresh salt, with the cost field of the entry.
        const auto freshSetting = Salt("$y$", 0);
        // The setting needs a variable of its own, because the fields point into it. It splits
        // into an empty field, "y", the cost and the salt.
        const auto fresh = Fields(freshSetting);
        if (fresh.size() != 4)
            return {};
        // Joins the entry's cost to the new salt: the cost sets the time a check takes, and the
        // salt needs only to be fresh.
        setting = "$y$";
        setting += fields[2];
        setting += '$';
        setting += fresh[3];
    }
    // Empty for any other method, or when Salt failed.
    if (setting.empty())
        return {};
    return Crypt(RandomPassword(), setting);
}

std::string TCryptHash::Make(std::string_view password, const char* prefix)
{
    // The salt is new on each call, so the same password gives different hashes.
    const auto setting = Salt(prefix, 0);
    if (setting.empty())
        return {};
    return Crypt(std::string(password), setting);
}

} // namespace signin
