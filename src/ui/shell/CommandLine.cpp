#include "ui/shell/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace kinoloom {

void answerCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Takes a film from camera footage to a finished, published video."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("project"), QStringLiteral("Opens the project in the folder <path>."), QStringLiteral("path")});
    parser.parse(arguments);

    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString error = unknown.size() == 1
            ? QStringLiteral("Unknown option '%1'.").arg(unknown.constFirst())
            : QStringLiteral("Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
        // Qt's showHelp() writes to standard output whatever the status; an error's usage belongs
        // with the error.
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(QCoreApplication::applicationName()), qPrintable(error),
                     qPrintable(parser.helpText()));
        std::exit(EXIT_FAILURE);
    }
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // Qt lists its own options only under --help-all; whoever asks for help is shown them too.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.process(QStringList{arguments.value(0), QStringLiteral("--help-all")});
}

bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h" || argument == "--help-all" || argument == "--version"
            || argument == "-v")
            return true;
    }
    return false;
}

} // namespace kinoloom
