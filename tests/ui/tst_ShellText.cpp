/*
 * Checks the plain-text helpers behind the shell: how an alert message is trimmed, how a name is
 * shown on one line, how a time label is written, how an appearance name maps to a colour scheme,
 * and how the command line and its help are read. Each check is a pair: a _data slot builds named
 * rows, and the slot of the same name without the suffix fetches the columns by name and compares
 * one call's result per row. The column names and types in each _data slot must match the QFETCH
 * calls, or the fetch fails at run time.
 */
#include "model/OneLine.h"
#include "ui/components/TimeLabel.h"
#include "ui/shell/AlertMessage.h"
#include "ui/shell/CommandLine.h"
#include "ui/style/Appearance.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kinoloom;

// These declarations let QTest::addColumn and QFETCH hold the optional text, the scheme and the
// request as table cells; without them the columns do not compile.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ColourScheme)
Q_DECLARE_METATYPE(kinoloom::CommandLine::Request)

class tst_ShellText : public QObject
{
    Q_OBJECT

private slots:
    void alertShowsTheFirstLineAtMostThreeHundredCharacters_data()
    {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("expected");
        // Exactly 300 characters is the largest message left uncut.
        const QString exactly300 = QString(300, QLatin1Char('a'));
        // 297 'b' plus "cdef" makes 301 characters, one over the limit, so the cut keeps 297 and
        // adds "..." for 300 in all.
        const QString longer = QString(297, QLatin1Char('b')) + QStringLiteral("cdef");
        // "e" with a combining acute accent: two UTF-16 units, one character a user sees.
        const QString accented = QStringLiteral("e\u0301");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("The operation could not be completed.");
        QTest::newRow("exactly 300") << std::optional(exactly300) << exactly300;
        QTest::newRow("301 cut to 297 and dots")
            << std::optional(longer) << QString(297, QLatin1Char('b')) + QStringLiteral("...");
        // 300 accented letters are 600 UTF-16 units yet stay whole, so the limit counts what a
        // user sees, not code units.
        QTest::newRow("300 combining graphemes stay whole")
            << std::optional(accented.repeated(300)) << accented.repeated(300);
        // With 301 graphemes the cut keeps 297 whole pairs, so no accent is split from its 'e'.
        QTest::newRow("301 combining graphemes are cut between graphemes")
            << std::optional(accented.repeated(301)) << accented.repeated(297) + QStringLiteral("...");
        QTest::newRow("second line dropped")
            << std::optional(QStringLiteral("First\nSecond")) << QStringLiteral("First");
        // An empty first line gives an empty message, not the default sentence of the "none" row.
        QTest::newRow("leading newline gives an empty message")
            << std::optional(QStringLiteral("\nHidden")) << QString();
        // The '\r' ends the line too, so no carriage return is left on the message.
        QTest::newRow("CR LF") << std::optional(QStringLiteral("Windows line\r\nnext"))
                               << QStringLiteral("Windows line");
        QTest::newRow("line separator") << std::optional(QStringLiteral("Before\u2028after"))
                                        << QStringLiteral("Before");
        QTest::newRow("paragraph separator")
            << std::optional(QStringLiteral("Before\u2029after")) << QStringLiteral("Before");
        QTest::newRow("next line") << std::optional(QStringLiteral("Before\u0085after")) << QStringLiteral("Before");
        QTest::newRow("cut applies to the first line only") << std::optional(longer + QStringLiteral("\nmore"))
                                                            << QString(297, QLatin1Char('b')) + QStringLiteral("...");
        // Only a missing error gets the default sentence; an empty one stays empty.
        QTest::newRow("empty error") << std::optional(QString()) << QString();
    }
    void alertShowsTheFirstLineAtMostThreeHundredCharacters()
    {
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, expected);
        QCOMPARE(alertMessage(error), expected);
    }

    // A name shown on one line shows its control characters, one for one, and breaks no line.
    void oneLineShowsControlCharactersVisibly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Beach day.mov") << QStringLiteral("Beach day.mov");
        QTest::newRow("accents and symbols stay")
            << QStringLiteral("Ça va · été ↵.mov") << QStringLiteral("Ça va · été ↵.mov");
        QTest::newRow("line feed") << QStringLiteral("Beach\nday.mov") << QStringLiteral("Beach↵day.mov");
        // Each of '\r' and '\n' becomes its own ↵, so the length is kept, which the size check
        // below relies on.
        QTest::newRow("carriage return and line feed, one for one")
            << QStringLiteral("a\r\nb") << QStringLiteral("a↵↵b");
        QTest::newRow("unicode line breaks") << QStringLiteral("a\u0085b\u2028c\u2029d") << QStringLiteral("a↵b↵c↵d");
        // A tab becomes a plain space rather than a picture.
        QTest::newRow("tab") << QStringLiteral("take\t2.mov") << QStringLiteral("take 2.mov");
        // C0 controls and DEL become their Unicode Control Pictures, one character each.
        QTest::newRow("other C0 controls and DEL as their pictures")
            << QStringLiteral("a\u0001b\u001bc\u007f") << QStringLiteral("a␁b␛c␡");
        // C1 controls have no picture, so they become U+FFFD.
        QTest::newRow("a C1 control") << QStringLiteral("a\u009bb") << QStringLiteral("a\uFFFDb");
        QTest::newRow("empty") << QString() << QString();
    }
    void oneLineShowsControlCharactersVisibly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(oneLine(text), expected);
        // One character out for each in, so positions in the shown name line up with the source.
        QCOMPARE(oneLine(text).size(), text.size());
        // Running it twice changes nothing: the output holds no character that would be replaced
        // again.
        QCOMPARE(oneLine(oneLine(text)), expected);
    }

    void timeLabelRoundsHalfAwayAndRefusesWhatItCannotShow_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        const QString dash = QStringLiteral("—");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
        // Negative zero counts as zero, not as a negative value refused below.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0:00");
        QTest::newRow("59.4") << 59.4 << QStringLiteral("0:59");
        // 59.5 rounds half away from zero to 60 seconds, shown as 1:00.
        QTest::newRow("59.5 rounds up") << 59.5 << QStringLiteral("1:00");
        QTest::newRow("0.5 rounds up") << 0.5 << QStringLiteral("0:01");
        QTest::newRow("125") << 125.0 << QStringLiteral("2:05");
        // 3725 is 62 × 60 + 5, and there is no hour field, so the minutes go past 59.
        QTest::newRow("3725 keeps minutes past 59") << 3725.0 << QStringLiteral("62:05");
        // -0.3 would round to zero, yet it is refused, so a negative value is refused before
        // rounding.
        QTest::newRow("small negative") << -0.3 << dash;
        QTest::newRow("NaN") << std::nan("") << dash;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << dash;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << dash;
        // 2^62 still fits a 64-bit integer; from 2^63 on the rounded value would not.
        QTest::newRow("2^62") << std::ldexp(1.0, 62) << QStringLiteral("76861433640456465:04");
        // 2^63 is one past the largest signed 64-bit value, so it gets the dash.
        QTest::newRow("2^63") << std::ldexp(1.0, 63) << dash;
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << dash;
    }
    void timeLabelRoundsHalfAwayAndRefusesWhatItCannotShow()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(timeLabel(seconds), expected);
    }

    void appearanceNamesItsSchemeExactly_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<ColourScheme>("scheme");
        QTest::newRow("system") << QStringLiteral("system") << ColourScheme::system;
        QTest::newRow("dark") << QStringLiteral("dark") << ColourScheme::dark;
        QTest::newRow("light") << QStringLiteral("light") << ColourScheme::light;
        // The match is exact and case-sensitive; any other text, including empty or padded text,
        // falls back to light.
        QTest::newRow("Dark with a capital is light") << QStringLiteral("Dark") << ColourScheme::light;
        QTest::newRow("System with a capital is light") << QStringLiteral("System") << ColourScheme::light;
        QTest::newRow("empty is light") << QString() << ColourScheme::light;
        QTest::newRow("dark with a space is light") << QStringLiteral("dark ") << ColourScheme::light;
    }
    void appearanceNamesItsSchemeExactly()
    {
        QFETCH(QString, appearance);
        QFETCH(ColourScheme, scheme);
        QCOMPARE(colourScheme(appearance), scheme);
    }

    void theCommandLineIsReadWithoutTheApplication_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Request>("request");
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<QString>("mistake");
        using Request = CommandLine::Request;
        const auto none = std::optional<QString>();
        const QString unknown = QStringLiteral("Unknown option '%1'.");
        const QString needsPath = QStringLiteral("The option '--project' needs the path of a project folder.");
        // Rows that are read correctly leave the mistake empty through the default argument.
        auto row = [](const char *name, const QStringList &arguments, Request request,
                      const std::optional<QString> &project, const QString &mistake = {}) {
            QTest::newRow(name) << arguments << request << project << mistake;
        };
        row("nothing", {}, Request::start, none);
        row("absolute project", {QStringLiteral("--project"), QStringLiteral("/films/One")}, Request::start,
            QStringLiteral("/films/One"));
        // A relative path is joined to the folder passed to parse, "/home/me" here.
        row("relative project resolves against the folder", {QStringLiteral("--project"), QStringLiteral("Two")},
            Request::start, QStringLiteral("/home/me/Two"));
        // "../Three/" from "/home/me" is cleaned to "/home/Three", with no trailing slash.
        row("equals form", {QStringLiteral("--project=../Three/")}, Request::start, QStringLiteral("/home/Three"));
        row("the last project counts",
            {QStringLiteral("--project"), QStringLiteral("/a"), QStringLiteral("--project"), QStringLiteral("/b")},
            Request::start, QStringLiteral("/b"));
        // A leading "./" lets a path that begins with a dash through, since a bare option after
        // --project is a mistake.
        row("a path that begins with a dash, as a path", {QStringLiteral("--project"), QStringLiteral("./-x")},
            Request::start, QStringLiteral("/home/me/-x"));
        // Qt's options are passed over with their values, so ":1" after --display is not read as a
        // stray argument.
        row("Qt's options go through",
            {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--style=fusion"),
             QStringLiteral("-reverse"), QStringLiteral("-qmljsdebugger=port:1234"), QStringLiteral("--display"),
             QStringLiteral(":1"), QStringLiteral("--project"), QStringLiteral("/a")},
            Request::start, QStringLiteral("/a"));
        row("help", {QStringLiteral("--help")}, Request::help, none);
        // Help outranks start, yet the project read before it is still reported.
        row("help, short, beside a project", {QStringLiteral("--project"), QStringLiteral("/a"), QStringLiteral("-h")},
            Request::help, QStringLiteral("/a"));
        row("version", {QStringLiteral("-v")}, Request::version, none);
        // Help outranks version whatever their order.
        row("help before the version", {QStringLiteral("--version"), QStringLiteral("--help")}, Request::help, none);
        row("project without a path", {QStringLiteral("--project")}, Request::mistake, none, needsPath);
        row("project with an empty path", {QStringLiteral("--project=")}, Request::mistake, none, needsPath);
        row("project followed by an option", {QStringLiteral("--project"), QStringLiteral("--help")}, Request::mistake,
            none, needsPath);
        row("unknown option", {QStringLiteral("--bogus")}, Request::mistake, none,
            unknown.arg(QStringLiteral("--bogus")));
        // A mistake outranks help, even when help comes first.
        row("an unknown option wins over help", {QStringLiteral("--help"), QStringLiteral("--bogus")}, Request::mistake,
            none, unknown.arg(QStringLiteral("--bogus")));
        row("Qt's help for its own options is not offered", {QStringLiteral("--help-all")}, Request::mistake, none,
            unknown.arg(QStringLiteral("--help-all")));
        row("single dash is no project", {QStringLiteral("-project"), QStringLiteral("/a")}, Request::mistake, none,
            unknown.arg(QStringLiteral("-project")));
        row("a stray argument", {QStringLiteral("Film")}, Request::mistake, none,
            QStringLiteral("Unexpected argument 'Film': a project is opened with '--project <path>'."));
        // Qt's value-taking options still need their value to be there.
        row("Qt's option without its value", {QStringLiteral("-platform")}, Request::mistake, none,
            QStringLiteral("The option '-platform' needs a value."));
        // Qt's single-dash options are not read in the equals form, so this is reported as
        // unknown.
        row("Qt's option with an equals sign it does not read", {QStringLiteral("-platform=xcb")}, Request::mistake,
            none, unknown.arg(QStringLiteral("-platform=xcb")));
    }
    void theCommandLineIsReadWithoutTheApplication()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Request, request);
        QFETCH(std::optional<QString>, project);
        QFETCH(QString, mistake);
        // As in an application's argument list, the first entry is the program path. It is given
        // along with the folder that relative paths resolve against.
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("/usr/bin/kinoloom")} + arguments,
                                                    QStringLiteral("/home/me"));
        QCOMPARE(line.request, request);
        QCOMPARE(line.project, project);
        QCOMPARE(line.mistake, mistake);
    }

    // Help names Kinoloom's own options and none of Qt's.
    void helpListsKinoloomsOptionsOnly()
    {
        // The usage line shows "kinoloom", not the full program path passed in.
        const QString help = CommandLine::helpText(QStringLiteral("/usr/bin/kinoloom"));
        QVERIFY(help.startsWith(QStringLiteral("Usage: kinoloom [options]\n")));
        for (const QString &option :
             {QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--project <path>")})
            QVERIFY2(help.contains(option), qPrintable(option));
        // Qt's option names are sought without dashes, so no spelling of them may appear.
        for (const QString &option : {QStringLiteral("qmljsdebugger"), QStringLiteral("platform"),
                                      QStringLiteral("style"), QStringLiteral("help-all")})
            QVERIFY2(!help.contains(option), qPrintable(option));
    }
};

// The slots run under a non-GUI application. The moc output is included here because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_ShellText)
#include "tst_ShellText.moc"
