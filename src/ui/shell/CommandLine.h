#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

// Kinoloom's command line, read before the application object exists: "--help" and
// "--version", a mistake in the options and a start with a project are all known before any
// window system is asked for, so a terminal without a display gets its answer too.
//
// Kinoloom's own options: "-h"/"--help", "-v"/"--version", "--project <path>" (or
// "--project=<path>"). Qt's own options ("-platform xcb", "--style=fusion", ...) are let through
// to the application object and kept out of the help. Anything else is a mistake: an option
// Kinoloom does not know, "--project" without a path, an argument that belongs to no option.
struct CommandLine
{
    enum class Request {
        start, // open the main window
        help,
        version,
        mistake,
    };

    Request request = Request::start;
    // The folder named by "--project", absolute; the last one when there are several.
    std::optional<QString> project;
    // What is wrong with the command line, one sentence: "Unknown option '--bogus'.".
    QString mistake;

    // `arguments` with the program first; relative paths resolve against `currentDirectory`.
    static CommandLine parse(const QStringList &arguments, const QString &currentDirectory);
    // The process's own arguments, as the application object would read them.
    static QStringList arguments(int argc, char **argv);

    // The usage and the options, as "--help" prints them.
    static QString helpText(const QString &program);

    // Answers a request that opens no window: the help or the version on standard output (status
    // 0), a mistake with the usage on standard error (status 2). Returns the exit status.
    int answer(const QString &program, const QString &version) const;
};

} // namespace kinoloom
