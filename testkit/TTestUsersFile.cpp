#include "testkit/TTestUsersFile.h"

#include <crypt.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace testkit {

TTestUsersFile::TTestUsersFile(const std::vector<TUser>& users)
{
    std::string folder = (std::filesystem::temp_directory_path() / "users-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp failed");
    FFolder = folder;
    FPath = FFolder + "/users";
    Write(users);
}

TTestUsersFile::~TTestUsersFile()
{
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

void TTestUsersFile::Write(const std::vector<TUser>& users) const
{
    std::string text = "# made by the test\n";
    for (const auto& user : users) {
        text += user.name;
        text += ':';
        text += Hash(user.password, user.method);
        text += '\n';
    }
    WriteText(text);
}

void TTestUsersFile::WriteText(const std::string& text) const
{
    // Written aside and renamed, as an editor or a deployment does: a reader never sees half a file.
    const std::string aside = FPath + ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            throw std::runtime_error("cannot write " + aside);
    }
    std::filesystem::rename(aside, FPath);
}

std::string TTestUsersFile::Hash(const std::string& password, TMethod method)
{
    const char* prefix = method == TMethod::Yescrypt ? "$y$" : "$6$";
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting))
        throw std::runtime_error("crypt_gensalt_rn failed");
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
    if (!hash || hash[0] == '*')
        throw std::runtime_error("crypt_rn failed");
    return hash;
}

std::string TTestUsersFile::BasicAuthorization(const std::string& name, const std::string& password)
{
    const std::string plain = name + ":" + password;
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return "Basic " + encoded;
}

} // namespace testkit
