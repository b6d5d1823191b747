#include "platform/cmdline/TCommandLine.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

#ifndef MARROWIND_VERSION
#define MARROWIND_VERSION "unknown"
#endif

namespace cmdline {

namespace asio = boost::asio;
namespace po = boost::program_options;

namespace {

std::uint16_t ParsePort(const std::string& text, unsigned lowest)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lowest
        || value > 65535)
        throw std::invalid_argument(
            "needs a port number from " + std::to_string(lowest) + " to 65535, not \"" + text + "\"");
    return static_cast<std::uint16_t>(value);
}

// The name of "--name", "--name=value", "-name" or "-name=value".
std::string OptionName(const std::string& argument)
{
    const auto start = argument.find_first_not_of('-');
    if (start == std::string::npos)
        return {};
    return argument.substr(start, argument.find('=') - start);
}

std::size_t ParseCount(const std::string& text)
{
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
        throw std::invalid_argument("needs a whole number from 1 up, not \"" + text + "\"");
    return value;
}

} // namespace

TCommandLine::TCommandLine(std::string program, std::string synopsis, std::string description)
    : FProgram(std::move(program))
    , FSynopsis(std::move(synopsis))
    , FDescription(std::move(description))
{
    FOptions.add_options()("help,h", "show this help and end")("version", "show the version and end");
}

void TCommandLine::Add(
    const std::string& name, const std::string& valueName, const std::string& help, TAssign assign)
{
    FOptions.add_options()(name.c_str(), po::value<std::string>()->value_name(valueName), help.c_str());
    FAssigns.emplace_back(name, std::move(assign));
}

void TCommandLine::Repeatable(const std::string& name, const std::string& valueName, const std::string& help,
    std::function<void(const std::string& value)> assign)
{
    FOptions.add_options()(name.c_str(),
        po::value<std::vector<std::string>>()->value_name(valueName)->composing(), help.c_str());
    FRepeatedAssigns.emplace_back(name, std::move(assign));
}

void TCommandLine::AssignNamed(const std::string& name, const TAssign& assign, const std::string& value)
{
    try {
        assign(value);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("--" + name + ' ' + e.what());
    }
}

void TCommandLine::Flag(const std::string& name, const std::string& help, bool& target)
{
    FOptions.add_options()(name.c_str(), help.c_str());
    FFlags.emplace_back(name, &target);
}

void TCommandLine::Port(const std::string& name, const std::string& help, std::uint16_t& target)
{
    Add(name, "N", help, [&target](const std::string& value) { target = ParsePort(value, 0); });
}

void TCommandLine::RemotePort(const std::string& name, const std::string& help, std::uint16_t& target)
{
    Add(name, "N", help, [&target](const std::string& value) { target = ParsePort(value, 1); });
}

void TCommandLine::Count(const std::string& name, const std::string& help, std::size_t& target)
{
    Add(name, "N", help, [&target](const std::string& value) { target = ParseCount(value); });
}

void TCommandLine::Address(const std::string& name, const std::string& help, std::string& target)
{
    Add(name, "ADDRESS", help, [&target](const std::string& value) {
        boost::system::error_code ec;
        asio::ip::make_address(value, ec);
        if (ec)
            throw std::invalid_argument("needs a numeric IPv4 or IPv6 address, not \"" + value + "\"");
        target = value;
    });
}

void TCommandLine::Text(
    const std::string& name, const std::string& valueName, const std::string& help, std::string& target)
{
    Add(name, valueName, help, [&target](const std::string& value) {
        if (value.empty())
            throw std::invalid_argument("needs a value");
        target = value;
    });
}

void TCommandLine::Checked(const std::string& name, const std::string& valueName, const std::string& help,
    std::function<void(const std::string& value)> assign)
{
    Add(name, valueName, help, std::move(assign));
}

void TCommandLine::Positional(const std::string& name, std::string& target, const std::string& help)
{
    FPositionalName = name;
    FPositionalHelp = help;
    FPositional = [&target](const std::string& value) { target = value; };
}

void TCommandLine::FolderPositional(const std::string& name, const std::string& help, std::string& target)
{
    Positional(name, target, help);
    FPositional = [&target](const std::string& value) {
        std::error_code ec;
        if (!std::filesystem::is_directory(value, ec))
            throw std::invalid_argument('"' + value + "\" is not a folder");
        target = value;
    };
}

void TCommandLine::PassOn(const std::string& heading, std::vector<TPassedOption> options)
{
    FPassedHeading = heading;
    FPassed = std::move(options);
}

std::optional<std::string> TCommandLine::PassedValue(const std::string& name) const
{
    const auto found = FPassedValues.find(name);
    if (found == FPassedValues.end())
        return std::nullopt;
    return found->second;
}

std::string TCommandLine::Usage() const
{
    std::ostringstream text;
    text << "Usage: " << FProgram << ' ' << FSynopsis << '\n' << FDescription << "\n\n" << FOptions;
    if (!FPositionalHelp.empty())
        text << "\nArguments:\n  <" << FPositionalName << ">  " << FPositionalHelp << '\n';
    if (!FPassed.empty()) {
        text << '\n' << FPassedHeading << '\n';
        std::size_t column = 0;
        for (const auto& option : FPassed) {
            std::string shown = '-' + option.name;
            if (!option.valueName.empty())
                shown += " " + option.valueName;
            if (column > 0 && column + shown.size() > 98) {
                text << '\n';
                column = 0;
            }
            text << "  " << shown;
            column += shown.size() + 2;
        }
        text << '\n';
    }
    return text.str();
}

bool TCommandLine::TakesValue(const std::string& longName) const
{
    const auto* option = FOptions.find_nothrow(longName, false);
    return option && option->semantic()->max_tokens() > 0;
}

bool TCommandLine::TakePassed(const std::string& argument, int& i, int argc, const char* const* argv)
{
    if (argument.size() < 2 || argument[0] != '-' || argument.starts_with("---"))
        return false;
    const auto name = OptionName(argument);
    const auto option = std::find_if(
        FPassed.begin(), FPassed.end(), [&name](const TPassedOption& o) { return o.name == name; });
    if (option == FPassed.end())
        return false;
    const auto equals = argument.find('=');
    if (equals != std::string::npos) {
        if (option->valueName.empty() || !option->equalsForm)
            return false;
        FPassedValues[name] = argument.substr(equals + 1);
        return true;
    }
    if (option->valueName.empty()) {
        FPassedValues[name].clear();
        return true;
    }
    if (i + 1 >= argc)
        throw std::invalid_argument("the required argument for option '" + argument + "' is missing");
    FPassedValues[name] = argv[++i];
    return true;
}

TCommandLine::TSplit TCommandLine::Split(int argc, const char* const* argv)
{
    TSplit split;
    FPassedValues.clear();
    bool valueNext = false; // the argument before is one of our options that waits for its value
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            split.positionals.insert(split.positionals.end(), argv + i + 1, argv + argc);
            break;
        }
        // The parser takes the next argument as the value, whatever it looks like.
        if (std::exchange(valueNext, false)) {
            split.options.push_back(argument);
            continue;
        }
        if (TakePassed(argument, i, argc, argv))
            continue;
        if (argument.starts_with("--")) {
            split.options.push_back(argument);
            valueNext = argument.find('=') == std::string::npos && TakesValue(OptionName(argument));
        } else if (argument == "-h") {
            split.options.push_back(argument);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // One dash is for -h and the passed-on options alone: "-port 5" is not taken for
            // "--port 5", so that no argument means something other than it says.
            std::string reason = "unrecognised option '" + argument + "'";
            const auto name = OptionName(argument);
            if (!name.empty() && FOptions.find_nothrow(name, false))
                reason += " (long options take two dashes: --" + name + ")";
            throw std::invalid_argument(reason);
        } else {
            split.positionals.push_back(argument);
        }
    }
    return split;
}

void TCommandLine::Assign(const std::vector<std::string>& positionals)
{
    const std::size_t allowed = FPositional ? 1 : 0;
    if (positionals.size() > allowed)
        throw std::invalid_argument("unexpected argument \"" + positionals[allowed] + '"');
    if (!positionals.empty())
        FPositional(positionals.front());
}

std::optional<TCommandLineExit> TCommandLine::Parse(int argc, const char* const* argv)
{
    po::variables_map values;
    try {
        const auto split = Split(argc, argv);
        // Long options written out in full ("--name value" or "--name=value"), and -h; Split has
        // refused every other one-dash option already.
        const auto style = po::command_line_style::allow_long | po::command_line_style::long_allow_adjacent
            | po::command_line_style::long_allow_next | po::command_line_style::allow_short
            | po::command_line_style::allow_dash_for_short | po::command_line_style::short_allow_next;
        po::store(po::command_line_parser(split.options).options(FOptions).style(style).run(), values);
        if (values.count("help"))
            return TCommandLineExit { 0, Usage() };
        if (values.count("version"))
            return TCommandLineExit { 0, FProgram + ' ' + MARROWIND_VERSION + '\n' };
        for (const auto& [name, assign] : FAssigns)
            if (values.count(name))
                AssignNamed(name, assign, values[name].as<std::string>());
        for (const auto& [name, assign] : FRepeatedAssigns)
            if (values.count(name))
                for (const auto& value : values[name].as<std::vector<std::string>>())
                    AssignNamed(name, assign, value);
        for (const auto& [name, target] : FFlags)
            if (values.count(name))
                *target = true;
        Assign(split.positionals);
    } catch (const std::exception& e) {
        return TCommandLineExit { UsageError, FProgram + ": " + e.what() + "\n" + Usage() };
    }
    return std::nullopt;
}

void TCommandLine::ParseOrExit(int argc, const char* const* argv)
{
    const auto exit = Parse(argc, argv);
    if (!exit)
        return;
    std::FILE* stream = exit->code == 0 ? stdout : stderr;
    std::fputs(exit->text.c_str(), stream);
    std::fflush(stream);
    std::exit(exit->code);
}

} // namespace cmdline
