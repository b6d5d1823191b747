#pragma once

#include <string>
#include <vector>

namespace testkit {

// A CA and certificates it signed, made with the openssl program in a folder of their own when the
// object is made and removed with it: nothing of them is kept in the tree. The server's certificate
// is for "localhost" and 127.0.0.1; the wrong-host one for "elsewhere.invalid"; the expired one is
// for localhost but ran out yesterday. All have the same key. Throws if openssl fails.
class TTestCertificates {
public:
    TTestCertificates();
    ~TTestCertificates();
    TTestCertificates(const TTestCertificates&) = delete;
    TTestCertificates& operator=(const TTestCertificates&) = delete;

    // One set for the whole test program, made at the first call and removed at its end: for suites
    // that only need a server to speak TLS, not certificates of their own to replace.
    static const TTestCertificates& Shared();

    const std::string& Folder() const { return FFolder; }
    std::string CA() const { return FFolder + "/ca.pem"; }
    std::string Key() const { return FFolder + "/server.key"; }
    std::string Server() const { return FFolder + "/server.pem"; }
    std::string WrongHost() const { return FFolder + "/wronghost.pem"; }
    std::string Expired() const { return FFolder + "/expired.pem"; }
    // A key of its own that belongs to none of the certificates.
    std::string OtherKey() const { return FFolder + "/other.key"; }

    // Runs openssl with the arguments in the folder; its exit code, its output in `output`.
    int OpenSSL(const std::vector<std::string>& args, std::string* output = nullptr) const;

private:
    void Sign(const std::string& name, const std::string& altNames, int days) const;

    std::string FFolder;
};

} // namespace testkit
