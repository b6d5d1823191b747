#include "testkit/TTestCertificates.h"

#include "testkit/TChildProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testkit {

namespace {

const std::vector<std::string> NewKey { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes" };

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

const TTestCertificates& TTestCertificates::Shared()
{
    static const TTestCertificates certificates;
    return certificates;
}

TTestCertificates::TTestCertificates()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "certificates-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the test certificates");
    FFolder = pattern;
    const auto check = [](int code, const char* what) {
        if (code != 0)
            throw std::runtime_error(std::string("openssl failed to make ") + what);
    };
    check(OpenSSL(Join({ "req", "-x509" },
              Join(NewKey, { "-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=Test CA", "-days", "2" }))),
        "the CA");
    check(OpenSSL(Join({ "req" },
              Join(NewKey, { "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost" }))),
        "the key");
    check(OpenSSL(Join({ "genpkey", "-algorithm", "ec", "-pkeyopt", "ec_paramgen_curve:P-256" },
              { "-out", "other.key" })),
        "the other key");
    Sign("server", "DNS:localhost,IP:127.0.0.1", 2);
    Sign("wronghost", "DNS:elsewhere.invalid", 2);
    Sign("expired", "DNS:localhost,IP:127.0.0.1", -1);
}

TTestCertificates::~TTestCertificates()
{
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

void TTestCertificates::Sign(const std::string& name, const std::string& altNames, int days) const
{
    std::ofstream(FFolder + "/" + name + ".ext") << "subjectAltName=" << altNames << "\n";
    if (OpenSSL({ "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", std::to_string(days), "-extfile", name + ".ext", "-out", name + ".pem" })
        != 0)
        throw std::runtime_error("openssl failed to sign " + name + ".pem");
}

int TTestCertificates::OpenSSL(const std::vector<std::string>& args, std::string* output) const
{
    std::vector<std::string> inFolder { "-c", "cd \"$0\" && exec openssl \"$@\"", FFolder };
    inFolder.insert(inFolder.end(), args.begin(), args.end());
    TChildProcess::TOptions options;
    options.errors = TChildProcess::TErrors::WithOutput;
    TChildProcess process("/bin/sh", inFolder, options);
    const int code = process.WaitForExit(std::chrono::seconds(60));
    if (output)
        *output = process.Out();
    return code;
}

} // namespace testkit
