#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui {

// What a command line asks of the program before it starts: end at once with this exit code and
// this text, for standard output (--help, --version: 0) or standard error (a refused command line:
// 2, the reason and the usage).
struct TCommandLineExit {
    int code;
    QString text;
};

// The command line of every windowed program, read before the application object exists, so that
// --help and --version need no display: --name value and --name=value, and an unknown option, a
// missing or bad value or a surplus argument refused with the usage.
class TCommandLine {
public:
    static constexpr int UsageError = 2;

    TCommandLine(const QString& program, const QString& description);

    void AddOption(const QCommandLineOption& option);
    // An option whose value is a TCP port from 1 to 65535.
    void AddPortOption(const QCommandLineOption& option);
    // One optional positional argument; a folder's must name a folder that exists.
    void AddPositional(const QString& name, const QString& description);
    void AddFolderPositional(const QString& name, const QString& description);

    // The arguments with the program's name first; nothing when the program may start.
    std::optional<TCommandLineExit> Parse(const QStringList& arguments);
    // Parse argv, and on --help, --version or a refusal print the text and end the process.
    void ParseOrExit(int argc, char** argv);

    bool IsSet(const QString& name) const { return FParser.isSet(name); }
    QString Value(const QString& name) const { return FParser.value(name); }
    // The positional argument, or an empty string.
    QString Positional() const;

    QString Usage() const;

private:
    QString FProgram;
    QCommandLineParser FParser;
    QCommandLineOption FHelp;
    QCommandLineOption FVersion;
    std::vector<QString> FPorts;
    bool FPositional { false };
    bool FPositionalIsFolder { false };
};

} // namespace ui
