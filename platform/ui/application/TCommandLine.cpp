/*
 * Reads a program's command line with QCommandLineParser and adds checks of its own for ports and
 * a single optional positional argument. A program first declares its options, then calls Parse,
 * or ParseOrExit to have the outcome printed and the process ended. Parse answers with nothing
 * when the program should go on, otherwise with a text and an exit code. The declarations leave
 * their marks in FPorts, FPositional and FPositionalIsFolder, which Parse reads, so they must be
 * made before it.
 */
#include "platform/ui/application/TCommandLine.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifndef MARROWIND_VERSION
// Stands in when the build defines no version.
#define MARROWIND_VERSION "unknown"
#endif

namespace ui {

namespace {

bool IsPort(const QString& text)
{
    // Digits only: the connection reads the value as it stands.
    const bool digits
        = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // Stays false for a number too large for uint, so an overflow is refused like 0 or 65536.
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    return digits && ok && value >= 1 && value <= 65535;
}

} // namespace

TCommandLine::TCommandLine(const QString& program, const QString& description)
    : FProgram(program)
    , FHelp(QStringList { "h", "help" }, "Shows this help and ends.")
    , FVersion("version", "Shows the version and ends.")
{
    FParser.setApplicationDescription(description);
    // Reads -help as the option help, not as the letters h, e, l and p.
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    FParser.addOption(FHelp);
    FParser.addOption(FVersion);
}

void TCommandLine::AddOption(const QCommandLineOption& option)
{
    FParser.addOption(option);
}

void TCommandLine::AddPortOption(const QCommandLineOption& option)
{
    FParser.addOption(option);
    // One name is enough: the parser gathers the values of an option under any of its names, so a
    // port given once by each of two names counts as given twice.
    FPorts.push_back(option.names().constFirst());
}

void TCommandLine::AddPositional(const QString& name, const QString& description)
{
    // The brackets show in the usage line that the argument may be left out.
    FParser.addPositionalArgument(name, description, '[' + name + ']');
    FPositional = true;
}

void TCommandLine::AddFolderPositional(const QString& name, const QString& description)
{
    AddPositional(name, description);
    FPositionalIsFolder = true;
}

// Empty when no argument was given; meaningful only after Parse.
QString TCommandLine::Positional() const
{
    const auto positionals = FParser.positionalArguments();
    return positionals.isEmpty() ? QString() : positionals.constFirst();
}

QString TCommandLine::Usage() const
{
    // The parser names the program after the application object's first argument, or without one
    // "<executable_name>": it is named here as it is known.
    QString text = FParser.helpText();
    const auto start = QStringLiteral("Usage: ").size();
    // Replaces what stands between "Usage: " and the next blank, and leaves the rest of the line.
    text.replace(start, text.indexOf(' ', start) - start, FProgram);
    return text;
}

// The order decides what wins: an unknown option is refused even beside --help, while --help and
// --version are answered before ports and positionals are checked, so a bad port does not hide the
// help.
std::optional<TCommandLineExit> TCommandLine::Parse(const QStringList& arguments)
{
    auto refuse = [this](const QString& reason) {
        return TCommandLineExit { UsageError, FProgram + ": " + reason + '\n' + Usage() };
    };
    if (!FParser.parse(arguments))
        return refuse(FParser.errorText());
    if (FParser.isSet(FHelp))
        return TCommandLineExit { 0, Usage() };
    if (FParser.isSet(FVersion))
        return TCommandLineExit { 0, FProgram + ' ' + MARROWIND_VERSION + '\n' };
    for (const auto& name : FPorts) {
        const auto values = FParser.values(name);
        if (values.size() > 1)
            return refuse("--" + name + " is given more than once.");
        if (!values.isEmpty() && !IsPort(values.constFirst()))
            return refuse(
                "--" + name + " needs a port number from 1 to 65535, not '" + values.constFirst() + "'.");
    }
    const auto positionals = FParser.positionalArguments();
    // The index is that of the first argument too many: 1 when one is allowed, 0 when none is.
    if (positionals.size() > (FPositional ? 1 : 0))
        return refuse("Unexpected argument '" + positionals.at(FPositional ? 1 : 0) + "'.");
    // A path that does not exist is refused here too.
    if (FPositionalIsFolder && !positionals.isEmpty() && !QFileInfo(positionals.constFirst()).isDir())
        return refuse("'" + positionals.constFirst() + "' is not a folder.");
    return std::nullopt;
}

void TCommandLine::ParseOrExit(int argc, char** argv)
{
    // The program's own name stays in front, as the parser skips the first entry.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto exit = Parse(arguments);
    if (!exit)
        return;
    // Help and version were asked for and go to standard output; a refusal goes to standard error.
    std::FILE* stream = exit->code == 0 ? stdout : stderr;
    std::fputs(exit->text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    std::exit(exit->code);
}

} // namespace ui
