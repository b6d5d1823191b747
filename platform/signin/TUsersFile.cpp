/*
 * Reads name:hash lines into a map and refuses the whole file at the first line it cannot take.
 * Load reads the text and hands it to Parse, which skips blank and comment lines and passes the
 * others to Add, together with the file and line number for messages. Errors are thrown while the
 * users are still a local of Parse, so a caller gets the complete set or nothing.
 */
#include "platform/signin/TUsersFile.h"

#include "platform/signin/TCryptHash.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace signin {

namespace {

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsComment(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

bool HasControl(std::string_view text)
{
    // Unsigned matters: where char is signed, the UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

TUsersFile TUsersFile::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EUsersFileError("Cannot read the users file " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw EUsersFileError("Cannot read the users file " + path + ": " + std::strerror(errno));
    return Parse(text.str(), path);
}

TUsersFile TUsersFile::Parse(std::string_view text, const std::string& path)
{
    TUsersFile users;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        // At npos, end + 1 would wrap to 0 and hand back the same text again.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before the skip below, so the number in a message is the line's true place in
        // the file.
        ++number;
        // Left in, the CR of a CRLF line would become part of the hash.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (IsBlank(line) || IsComment(line))
            continue;
        users.Add(line, "The users file " + path + ", line " + std::to_string(number));
    }
    if (users.FHashes.empty())
        throw EUsersFileError("The users file " + path + " names no user: nobody could sign in");
    return users;
}

void TUsersFile::Add(std::string_view line, const std::string& where)
{
    // A hash never holds ':', so the last one ends the name, and a name with ':' can be told.
    const auto colon = line.rfind(':');
    if (colon == std::string_view::npos)
        throw EUsersFileError(where + ": not of the form name:hash");
    const auto name = line.substr(0, colon);
    const auto hash = line.substr(colon + 1);
    if (name.empty())
        throw EUsersFileError(where + ": the name is empty");
    // For b:ob:$6$... the split at the last colon gives the name b:ob, refused here; a split at
    // the first would blame the hash.
    if (name.find(':') != std::string_view::npos)
        throw EUsersFileError(where + ": a name may not hold ':'");
    if (HasControl(name))
        throw EUsersFileError(where + ": a name may not hold control characters");
    if (!TCryptHash::IsAccepted(hash))
        throw EUsersFileError(where
            + ": not a yescrypt ($y$) or SHA-512 ($6$) crypt hash; a plain password, DES or MD5 is "
              "refused (make one with mkpasswd -m yescrypt or openssl passwd -6)");
    if (!FHashes.emplace(std::string(name), std::string(hash)).second)
        throw EUsersFileError(where + ": the name is given before");
    // The map keeps no order, so the first line's hash is held apart.
    if (FFirstHash.empty())
        FFirstHash = hash;
}

const std::string* TUsersFile::HashOf(std::string_view name) const
{
    const auto it = FHashes.find(std::string(name));
    return it == FHashes.end() ? nullptr : &it->second;
}

} // namespace signin
