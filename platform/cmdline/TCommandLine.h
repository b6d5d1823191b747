#pragma once

#include <boost/program_options/options_description.hpp>
#include <cstdint>
#include <functional>
#include <map>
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

// An option that another part of the program reads from argv itself (a windowed program's toolkit
// takes its own out when its application object is made). The command line lets it through as that
// part takes it: with one dash or two, its value in the next argument or, where allowed, after '='.
struct TPassedOption {
    std::string name;
    std::string valueName; // empty: the option takes no value
    bool equalsForm { false }; // -name=value as well
};

// The command line of every program, one convention for all: --name value and --name=value, -h or
// --help and --version, and anything unknown or malformed refused with the usage, a long option
// written with one dash (-port) as well. Each option writes into a variable of the caller once the
// whole line has been read and checked.
class TCommandLine {
public:
    static constexpr int UsageError = 2;

    // "synopsis" follows the program's name in the usage line, e.g. "[options] [<extension.so>]".
    TCommandLine(std::string program, std::string synopsis, std::string description);

    void Flag(const std::string& name, const std::string& help, bool& target);
    // A port from 0 to 65535, for a server; 0 takes a free one.
    void Port(const std::string& name, const std::string& help, std::uint16_t& target);
    // The port of a server to reach, from 1 to 65535; the target keeps its value unless it is given.
    void RemotePort(const std::string& name, const std::string& help, std::uint16_t& target);
    // A whole number from 1 up.
    void Count(const std::string& name, const std::string& help, std::size_t& target);
    // An IPv4 or IPv6 address in numeric form.
    void Address(const std::string& name, const std::string& help, std::string& target);
    void Text(
        const std::string& name, const std::string& valueName, const std::string& help, std::string& target);
    // A value the caller checks: `assign` throws std::invalid_argument saying what the value needs,
    // and the line is refused with it.
    void Checked(const std::string& name, const std::string& valueName, const std::string& help,
        std::function<void(const std::string& value)> assign);
    // Checked as above, and given any number of times: `assign` is called for each, in their order.
    void Repeatable(const std::string& name, const std::string& valueName, const std::string& help,
        std::function<void(const std::string& value)> assign);
    // At most one positional argument; with a help text the usage lists it under "Arguments".
    void Positional(const std::string& name, std::string& target, const std::string& help = {});
    // A positional argument that must name a folder that exists.
    void FolderPositional(const std::string& name, const std::string& help, std::string& target);
    // Options read elsewhere, let through and listed in the usage under the heading.
    void PassOn(const std::string& heading, std::vector<TPassedOption> options);

    // Reads the arguments after argv[0]; nothing when the program may start.
    std::optional<TCommandLineExit> Parse(int argc, const char* const* argv);
    // Parse, and on --help, --version or a refusal print the text and end the process.
    void ParseOrExit(int argc, const char* const* argv);

    // The value of a passed-on option given on the line (the last one given; empty for one without
    // a value), or nothing.
    std::optional<std::string> PassedValue(const std::string& name) const;

    std::string Usage() const;

private:
    using TAssign = std::function<void(const std::string& value)>; // throws std::invalid_argument
    struct TSplit {
        std::vector<std::string> options; // for Boost.Program_options
        std::vector<std::string> positionals;
    };

    void Add(const std::string& name, const std::string& valueName, const std::string& help, TAssign assign);
    TSplit Split(int argc, const char* const* argv);
    // At argument i of argv: a passed-on option (and its value) taken, i moved past it; false if not one.
    bool TakePassed(const std::string& argument, int& i, int argc, const char* const* argv);
    bool TakesValue(const std::string& longName) const;
    void Assign(const std::vector<std::string>& positionals);
    static void AssignNamed(const std::string& name, const TAssign& assign, const std::string& value);

    std::string FProgram, FSynopsis, FDescription;
    boost::program_options::options_description FOptions { "Options", 100, 50 };
    std::vector<std::pair<std::string, TAssign>> FAssigns;
    std::vector<std::pair<std::string, TAssign>> FRepeatedAssigns;
    std::vector<std::pair<std::string, bool*>> FFlags;
    std::string FPositionalName, FPositionalHelp;
    TAssign FPositional;
    std::string FPassedHeading;
    std::vector<TPassedOption> FPassed;
    std::map<std::string, std::string> FPassedValues;
};

} // namespace cmdline
