#include "platform/cmdline/TCommandLine.h"

#include <boost/asio/ip/address.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#ifndef MARROWIND_VERSION
#define MARROWIND_VERSION "unknown"
#endif

namespace cmdline {

namespace po = boost::program_options;

namespace {

std::uint16_t ParsePort(const std::string& text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535)
        throw std::invalid_argument("needs a port number from 0 to 65535, not \"" + text + "\"");
    return static_cast<std::uint16_t>(value);
}

} // namespace

TCommandLine::TCommandLine(std::string program, std::string synopsis, std::string description)
    : FProgram(std::move(program))
    , FSynopsis(std::move(synopsis))
    , FDescription(std::move(description))
{
    FOptions.add_options()("help", "show this help and end")("version", "show the version and end");
}

void TCommandLine::Add(
    const std::string& name, const std::string& valueName, const std::string& help, TAssign assign)
{
    FOptions.add_options()(name.c_str(), po::value<std::string>()->value_name(valueName), help.c_str());
    FAssigns.emplace_back(name, std::move(assign));
}

void TCommandLine::Flag(const std::string& name, const std::string& help, bool& target)
{
    FOptions.add_options()(name.c_str(), help.c_str());
    FFlags.emplace_back(name, &target);
}

void TCommandLine::Port(const std::string& name, const std::string& help, std::uint16_t& target)
{
    Add(name, "N", help, [&target](const std::string& value) { target = ParsePort(value); });
}

void TCommandLine::Address(const std::string& name, const std::string& help, std::string& target)
{
    Add(name, "ADDRESS", help, [&target](const std::string& value) {
        boost::system::error_code ec;
        boost::asio::ip::make_address(value, ec);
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

void TCommandLine::Count(const std::string& name, const std::string& help, std::size_t& target)
{
    Add(name, "N", help, [&target](const std::string& value) {
        std::size_t count = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || count == 0)
            throw std::invalid_argument("needs a whole number from 1 up, not \"" + value + "\"");
        target = count;
    });
}

void TCommandLine::Checked(const std::string& name, const std::string& valueName, const std::string& help,
    std::function<void(const std::string& value)> assign)
{
    Add(name, valueName, help, std::move(assign));
}

void TCommandLine::Positional(const std::string& name, std::string& target)
{
    FPositional = &target;
    FPositionalName = name;
    FOptions.add_options()(name.c_str(), po::value<std::string>(), "");
    FPositionals.add(name.c_str(), 1);
}

std::string TCommandLine::Usage() const
{
    // The positional argument is an option for the parser only; the usage line names it.
    po::options_description shown("Options", 100, 50);
    for (const auto& option : FOptions.options())
        if (option->long_name() != FPositionalName)
            shown.add(option);
    std::ostringstream text;
    text << "Usage: " << FProgram << ' ' << FSynopsis << '\n' << FDescription << "\n\n" << shown;
    return text.str();
}

std::optional<TCommandLineExit> TCommandLine::Parse(int argc, const char* const* argv)
{
    po::variables_map values;
    try {
        // Long options only ("--name value" or "--name=value"), written out in full.
        const auto style = po::command_line_style::allow_long | po::command_line_style::long_allow_adjacent
            | po::command_line_style::long_allow_next;
        po::store(
            po::command_line_parser(argc, argv).options(FOptions).positional(FPositionals).style(style).run(),
            values);
        if (values.count("help"))
            return TCommandLineExit { 0, Usage() };
        if (values.count("version"))
            return TCommandLineExit { 0, FProgram + ' ' + MARROWIND_VERSION + '\n' };
        for (const auto& [name, assign] : FAssigns) {
            if (!values.count(name))
                continue;
            try {
                assign(values[name].as<std::string>());
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("--" + name + ' ' + e.what());
            }
        }
        for (const auto& [name, target] : FFlags)
            if (values.count(name))
                *target = true;
        if (FPositional && values.count(FPositionalName))
            *FPositional = values[FPositionalName].as<std::string>();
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
