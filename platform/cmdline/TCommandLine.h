#pragma once

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/positional_options.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cmdline {

// What a command line asks of the program before it starts: end at once with this exit code and
// this text, for standard output (--help, --version: 0) or standard error (a refused command line:
// 2, the reason and the usage).
struct TCommandLineExit {
    int code;
    std::string text;
};

// The command line of the servers, one convention for all: --name value and --name=value, --help
// and --version, and anything unknown or malformed refused with the usage. Each option writes into
// a variable of the caller once the whole line has been read and checked.
class TCommandLine {
public:
    static constexpr int UsageError = 2;

    // "synopsis" follows the program's name in the usage line, e.g. "[options] [<extension.so>]".
    TCommandLine(std::string program, std::string synopsis, std::string description);

    void Flag(const std::string& name, const std::string& help, bool& target);
    // A port from 0 to 65535; 0 takes a free one.
    void Port(const std::string& name, const std::string& help, std::uint16_t& target);
    // An IPv4 or IPv6 address in numeric form.
    void Address(const std::string& name, const std::string& help, std::string& target);
    void Text(
        const std::string& name, const std::string& valueName, const std::string& help, std::string& target);
    // A whole number from 1 up.
    void Count(const std::string& name, const std::string& help, std::size_t& target);
    // A value the caller checks: `assign` throws std::invalid_argument saying what the value needs,
    // and the line is refused with it.
    void Checked(const std::string& name, const std::string& valueName, const std::string& help,
        std::function<void(const std::string& value)> assign);
    // At most one positional argument.
    void Positional(const std::string& name, std::string& target);

    // Reads the arguments after argv[0]; nothing when the program may start.
    std::optional<TCommandLineExit> Parse(int argc, const char* const* argv);
    // Parse, and on --help, --version or a refusal print the text and end the process.
    void ParseOrExit(int argc, const char* const* argv);

    std::string Usage() const;

private:
    using TAssign = std::function<void(const std::string& value)>; // throws std::invalid_argument
    void Add(const std::string& name, const std::string& valueName, const std::string& help, TAssign assign);

    std::string FProgram, FSynopsis, FDescription;
    boost::program_options::options_description FOptions { "Options", 100, 50 };
    boost::program_options::positional_options_description FPositionals;
    std::vector<std::pair<std::string, TAssign>> FAssigns;
    std::vector<std::pair<std::string, bool*>> FFlags;
    std::string* FPositional { nullptr };
    std::string FPositionalName;
};

} // namespace cmdline
