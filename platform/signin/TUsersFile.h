#pragma once

#include "platform/rtl/Exception.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace signin {

// A users file that cannot be used; the message names the file and the line, never the line's text
// (which may hold a password).
RTL_DECLARE_EXCEPTION(EUsersFileError, rtl::Exception);

// The users a server lets in: "name:hash" lines, blank lines and "#" comments allowed. Only
// crypt(3) yescrypt ("$y$") and SHA-512 ("$6$") hashes are taken: a plain password, DES or MD5 is
// refused at load, as are a duplicate name, an empty name and a name with ':' or a control
// character. A file with no user would let nobody in and is refused too.
class TUsersFile {
public:
    // Throws EUsersFileError when the file cannot be read or a line is refused.
    static TUsersFile Load(const std::string& path);
    // The same from the file's text; `path` names it in messages.
    static TUsersFile Parse(std::string_view text, const std::string& path);

    // The user's hash, or null for an unknown name.
    const std::string* HashOf(std::string_view name) const;
    std::size_t Count() const { return FHashes.size(); }
    // The hash of the file's first user: the method and cost a wrong name is checked with.
    const std::string& FirstHash() const { return FFirstHash; }

private:
    void Add(std::string_view line, const std::string& where);

    std::unordered_map<std::string, std::string> FHashes;
    std::string FFirstHash;
};

} // namespace signin
