/*
 * Reads the process's arguments into a CommandLine without any application object. parse walks the
 * arguments after the program name once: it recognises Kinoloom's own options, steps over Qt's
 * options and their values, and records the first mistake. The request is then chosen by
 * precedence: a mistake over help, help over version, version over a plain start. answer prints
 * the text for the first three and returns the exit status. arguments decodes argv with the
 * file-name decoding, and helpText is shared by the help and mistake output.
 */
#include "ui/shell/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kinoloom {

namespace {

const QString projectOption = QStringLiteral("--project");

// How one of Qt's own options takes its value.
enum class QtValue {
    none, // "-reverse"
    next, // "-platform xcb"
    attached, // "-qmljsdebugger=port:1234"
    either, // "-style fusion" or "-style=fusion"
};

// The options that Qt's application objects take out of the command line (those of the core, the
// GUI, the X11 platform and the widgets), with one dash or two as Qt reads them.
std::optional<QtValue> qtOption(QString argument)
{
    // Two dashes become one, so "--style=fusion" and "-style=fusion" are read alike. The name is
    // the text after the dash up to any '='; for example, "--platform" gives "platform".
    if (argument.startsWith(QLatin1String("--")))
        argument.remove(0, 1);
    if (!argument.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QString name = argument.mid(1).section(QLatin1Char('='), 0, 0);
    static const QStringList next{
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("geometry"),
        QStringLiteral("title"),
        QStringLiteral("icon"),
        QStringLiteral("session"),
        QStringLiteral("display"),
        QStringLiteral("name"),
        QStringLiteral("visual"),
    };
    static const QStringList none{QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("nograb"),
                                  QStringLiteral("dograb"),  QStringLiteral("widgetcount"), QStringLiteral("qdevel"),
                                  QStringLiteral("qdebug")};
    static const QStringList either{QStringLiteral("style"), QStringLiteral("stylesheet")};
    if (next.contains(name))
        return QtValue::next;
    if (none.contains(name))
        return QtValue::none;
    if (either.contains(name))
        return QtValue::either;
    if (name == QLatin1String("qmljsdebugger"))
        return QtValue::attached;
    return std::nullopt;
}

// A value that is itself an option ("--project --help") is taken for a value forgotten.
bool usableValue(const QString &value)
{
    return !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments, const QString &currentDirectory)
{
    CommandLine line;
    bool help = false;
    bool version = false;
    auto mistaken = [&line](const QString &sentence) {
        // The first mistake is the one told.
        if (line.mistake.isEmpty())
            line.mistake = sentence;
    };
    // Index 0 is the program and is skipped; i is also advanced inside the loop when an option's
    // value is consumed.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == projectOption || argument.startsWith(projectOption + QLatin1Char('='))) {
            // For "--project=", attached but empty, the test fails. A separate value must also not
            // start with '-'. So for "--project --help", the mistake is recorded, i is not
            // advanced, and "--help" is read as its own argument on the next pass.
            const bool attached = argument != projectOption;
            const QString value = attached ? argument.mid(projectOption.size() + 1) : arguments.value(i + 1);
            if (!(attached ? !value.isEmpty() : usableValue(value))) {
                mistaken(QStringLiteral("The option '%1' needs the path of a project folder.").arg(projectOption));
                continue;
            }
            if (!attached)
                ++i;
            // A relative path resolves against currentDirectory and is cleaned: "a/../b" from
            // "/work" gives "/work/b". A later --project replaces an earlier one.
            line.project = QDir::cleanPath(QDir(currentDirectory).absoluteFilePath(value));
        } else if (const std::optional<QtValue> qt = qtOption(argument)) {
            // Examples: "-platform=xcb" attaches a value where Qt wants the next argument, so it
            // is unknown. "-qmljsdebugger" without '=' needs a value. "-style" as the last
            // argument needs a value. "-style fusion" skips "fusion". Valid Qt options are
            // otherwise ignored here.
            const bool attached = argument.contains(QLatin1Char('='));
            const bool takesNext = *qt == QtValue::next || (*qt == QtValue::either && !attached);
            if (attached && (*qt == QtValue::none || *qt == QtValue::next))
                mistaken(QStringLiteral("Unknown option '%1'.").arg(argument));
            else if ((!attached && *qt == QtValue::attached) || (takesNext && i + 1 >= arguments.size()))
                mistaken(QStringLiteral("The option '%1' needs a value.").arg(argument));
            else if (takesNext)
                ++i;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            mistaken(QStringLiteral("Unknown option '%1'.").arg(argument));
        } else {
            // A bare word is never taken as a project path; only --project names one.
            mistaken(QStringLiteral("Unexpected argument '%1': a project is opened with '%2 <path>'.")
                         .arg(argument, projectOption));
        }
    }
    if (!line.mistake.isEmpty())
        line.request = Request::mistake;
    else if (help)
        line.request = Request::help;
    else if (version)
        line.request = Request::version;
    return line;
}

QStringList CommandLine::arguments(int argc, char **argv)
{
    QStringList list;
    // argv[0] is kept, because parse skips index 0 itself.
    for (int i = 0; i < argc; ++i)
        list.append(QFile::decodeName(argv[i]));
    return list;
}

QString CommandLine::helpText(const QString &program)
{
    return QStringLiteral("Usage: %1 [options]\n"
                          "Takes a film from camera footage to a finished, published video.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help        Displays help on the command line options.\n"
                          "  -v, --version     Displays version information.\n"
                          "  --project <path>  Opens the project in the folder <path>; when Kinoloom is\n"
                          "                    running already, that Kinoloom opens it.\n")
        .arg(QFileInfo(program).fileName());
}

int CommandLine::answer(const QString &program, const QString &version) const
{
    const QString name = QFileInfo(program).fileName();
    switch (request) {
    case Request::help: std::fputs(qPrintable(helpText(program)), stdout); return 0;
    case Request::version: std::printf("Kinoloom %s\n", qPrintable(version)); return 0;
    case Request::mistake:
        // The usage follows the mistake after a blank line. Status 2 sets a mistake apart from the
        // help and version answers, which return 0.
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(name), qPrintable(mistake), qPrintable(helpText(program)));
        return 2;
    // A start prints nothing and returns 0.
    case Request::start: break;
    }
    return 0;
}

} // namespace kinoloom
