#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testkit {

// A users file made at run time in a folder of its own, removed with the object: each user's hash
// is made here with crypt(3) (yescrypt, or SHA-512 where asked), never kept in the tree.
class TTestUsersFile {
public:
    enum class TMethod { Yescrypt, SHA512 };
    struct TUser {
        std::string name;
        std::string password;
        TMethod method { TMethod::Yescrypt };
    };

    explicit TTestUsersFile(const std::vector<TUser>& users);
    ~TTestUsersFile();
    TTestUsersFile(const TTestUsersFile&) = delete;
    TTestUsersFile& operator=(const TTestUsersFile&) = delete;

    const std::string& Path() const { return FPath; }
    // Writes the file anew: these users, or these exact lines.
    void Write(const std::vector<TUser>& users) const;
    void WriteText(const std::string& text) const;

    // A crypt(3) hash of the password made with crypt_gensalt_rn and crypt_rn.
    static std::string Hash(const std::string& password, TMethod method);
    // The value of an HTTP Authorization field that signs in as the user: "Basic " and base64 of
    // "name:password".
    static std::string BasicAuthorization(const std::string& name, const std::string& password);

private:
    std::string FFolder;
    std::string FPath;
};

} // namespace testkit
