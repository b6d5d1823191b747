/*
 * Starts the host as a child process and turns its first line of output into a port number that
 * tests can connect to. The constructor blocks until that line is there, so a constructed object
 * has a port. Stop() then collects the exit code, and the length of the first line is kept so that
 * Output() can leave it out.
 */
#include "platform/webhost/tests/THostProcess.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace webhost::testing {

namespace {

testkit::TChildProcess::TOptions ErrorsInherited()
{
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::Inherited;
    return options;
}

} // namespace

THostProcess::THostProcess(const std::string& program, const std::vector<std::string>& arguments)
    : THostProcess(program, arguments, ErrorsInherited())
{ }

THostProcess::THostProcess(const std::string& program, const std::vector<std::string>& arguments,
    const testkit::TChildProcess::TOptions& options)
    : FProcess(program, arguments, options)
{
    const std::string line = FProcess.ReadLine(std::chrono::seconds(60));
    // The last colon counts, so an address with colons before the port does no harm: a line ending
    // in ":8080" gives 8080.
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("webhost did not start: '" + line + "'");
    // One more than the line for its newline; the cap keeps Output() from cutting past the end if
    // the newline has not come.
    FBannerSize = std::min(line.size() + 1, FProcess.Out().size());
    FPort = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

int THostProcess::Stop(int signal)
{
    // No process to wait for.
    if (FProcess.Pid() <= 0)
        return -1;
    if (signal != 0)
        FProcess.Signal(signal);
    const int code = FProcess.WaitForExit(std::chrono::seconds(60));
    return code == -1 ? FProcess.Kill() : code;
}

std::string THostProcess::CopyProgramAs(const std::string& program, const std::string& name)
{
    std::string folder = (std::filesystem::temp_directory_path() / "webhost-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place. The caller has to remove the folder.
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path copy = std::filesystem::path(folder) / name;
    std::filesystem::copy_file(program, copy);
    return copy.string();
}

} // namespace webhost::testing
