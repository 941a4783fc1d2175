#include "DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// `cmake --install` of this build into a temporary prefix, then what a desktop reads there: the
// desktop entry, the AppStream metadata and the icon theme, checked by the desktop's own
// validators.
namespace {

// Copying the program out of a sanitized build takes a while on a loaded machine.
constexpr int patience = 120000;

const QString id = QStringLiteral(KINOLOOM_APPLICATION_ID);
const QList<int> iconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// appstreamcli reports these warnings for what a project without a web site cannot give. Debian
// 12's appstreamcli (0.16) asks for neither a homepage nor screenshots, so none is needed yet; a
// validator that does goes here by the warning's tag, with the reason.
const QSet<QString> warningsOfTheOffline{};

struct Finished
{
    bool ended = false;
    int status = -1;
    QString output;
    QString errors;
};

Finished run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished finished;
    finished.ended = process.waitForFinished(kinoloom::test::patience(patience))
        && process.exitStatus() == QProcess::NormalExit;
    finished.status = process.exitCode();
    finished.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    finished.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

struct Issue
{
    QString file;
    QString tag;
    // "error", "warning", "info", "pedantic", or empty where the validator gives none.
    QString severity;
};

// The issues of appstreamcli's YAML report, one document a file.
QList<Issue> appStreamIssues(const QString &report)
{
    static const QRegularExpression file(QStringLiteral("^File: (.+)$"));
    static const QRegularExpression tag(QStringLiteral("^- tag: (.+)$"));
    static const QRegularExpression severity(QStringLiteral("^  severity: (.+)$"));
    QList<Issue> issues;
    QString currentFile;
    for (const QString &line : report.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = file.match(line); match.hasMatch())
            currentFile = match.captured(1);
        else if (const QRegularExpressionMatch match = tag.match(line); match.hasMatch())
            issues.append({currentFile, match.captured(1), {}});
        else if (const QRegularExpressionMatch match = severity.match(line); match.hasMatch() && !issues.isEmpty())
            issues.last().severity = match.captured(1);
    }
    return issues;
}

// The text of each element of the metainfo file by its name, and the attributes of the first
// release, which AppStream takes for the newest.
struct Metainfo
{
    QHash<QString, QString> texts;
    QString launchableType;
    QString newestRelease;
};

Metainfo metainfo(const QString &path)
{
    Metainfo read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("release") && read.newestRelease.isEmpty())
            read.newestRelease = xml.attributes().value(QStringLiteral("version")).toString();
        if (name == QLatin1String("launchable"))
            read.launchableType = xml.attributes().value(QStringLiteral("type")).toString();
        if (name == QLatin1String("id") || name == QLatin1String("launchable") || name == QLatin1String("binary"))
            read.texts.insert(name, xml.readElementText());
    }
    return read;
}

} // namespace

class tst_Installation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const Finished install = run(QStringLiteral(KINOLOOM_CMAKE_COMMAND),
                                     {QStringLiteral("--install"), QStringLiteral(KINOLOOM_BUILD_DIR),
                                      QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(install.ended && install.status == 0, qPrintable(install.output + install.errors));
    }

    void theTreeHoldsExactlyTheProgramAndWhatTheDesktopReads()
    {
        QStringList expected{QStringLiteral("bin/kinoloom"), QStringLiteral("share/applications/%1.desktop").arg(id),
                             QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id),
                             QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id)};
        for (const int size : iconSizes)
            expected.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id));
        expected.sort();

        QStringList installed;
        const QDir prefix(m_prefix.path());
        QDirIterator files(m_prefix.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext())
            installed.append(prefix.relativeFilePath(files.next()));
        installed.sort();
        QCOMPARE(installed, expected);
        QVERIFY(QFileInfo(path(QStringLiteral("bin/kinoloom"))).isExecutable());
    }

    void theIconComesInEverySizeOfTheTheme_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : iconSizes)
            QTest::addRow("%dx%d", size, size) << size;
    }
    void theIconComesInEverySizeOfTheTheme()
    {
        QFETCH(int, size);
        const QImage picture(path(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)));
        QCOMPARE(picture.size(), QSize(size, size));
        // The tile fills the middle; the corners are rounded off.
        QCOMPARE(qAlpha(picture.pixel(size / 2, size / 2)), 255);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    }

    void theScalableIconIsASquareDrawing()
    {
        const QSvgRenderer drawing(path(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id)));
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.viewBoxF().width(), drawing.viewBoxF().height());
    }

    void theDesktopEntryValidatesWithNothingToSay()
    {
        const Finished validated = run(QStringLiteral("desktop-file-validate"),
                                       {path(QStringLiteral("share/applications/%1.desktop").arg(id))});
        QVERIFY2(validated.ended, "desktop-file-validate did not end (scripts/setup installs desktop-file-utils)");
        QCOMPARE(validated.output + validated.errors, QString());
        QCOMPARE(validated.status, 0);
    }

    void theMetadataValidatesWithoutErrorsOrWarnings()
    {
        const Finished validated = run(QStringLiteral("appstreamcli"),
                                       {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                        QStringLiteral("--format"), QStringLiteral("yaml"), m_prefix.path()});
        QVERIFY2(validated.ended, "appstreamcli did not end (scripts/setup installs appstream)");
        // A tree without metadata passes with a note, so the file must have been read.
        QVERIFY2(validated.output.contains(QStringLiteral("File: %1.metainfo.xml").arg(id)),
                 qPrintable(validated.output));
        const QList<Issue> issues = appStreamIssues(validated.output);
        // A warning fails the validation; the issues below say whether each may pass.
        QVERIFY2(validated.status == 0 || !issues.isEmpty(), qPrintable(validated.output + validated.errors));
        // Information and pedantic hints pass: the id lies under "local", a top-level domain the
        // validator does not know, and has an uppercase letter, as the desktop entry names do.
        // An issue without a severity (the validator gives none to those of the desktop entry)
        // counts as a warning.
        QStringList failing;
        for (const Issue &issue : issues) {
            const bool passes = issue.severity == QLatin1String("info") || issue.severity == QLatin1String("pedantic")
                || (issue.severity != QLatin1String("error") && warningsOfTheOffline.contains(issue.tag));
            if (!passes)
                failing.append(QStringLiteral("%1: %2 (%3)").arg(issue.file, issue.tag, issue.severity));
        }
        QVERIFY2(failing.isEmpty(), qPrintable(failing.join(QLatin1Char('\n')) + QLatin1Char('\n') + validated.output));
    }

    void theEntryTheMetadataAndTheProgramNameOneApplication()
    {
        const QHash<QString, QString> entry = kinoloom::test::desktopEntry(
            path(QStringLiteral("share/applications/%1.desktop").arg(id)));
        QCOMPARE(entry.value(QStringLiteral("Icon")), id);
        // No field codes: Kinoloom takes no files, and "--project" wants a folder.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("kinoloom"));
        QCOMPARE(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));

        const Metainfo metadata = metainfo(path(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id)));
        QCOMPARE(metadata.texts.value(QStringLiteral("id")), id);
        QCOMPARE(metadata.launchableType, QStringLiteral("desktop-id"));
        QCOMPARE(metadata.texts.value(QStringLiteral("launchable")), id + QStringLiteral(".desktop"));
        QCOMPARE(metadata.texts.value(QStringLiteral("binary")), QStringLiteral("kinoloom"));
        QCOMPARE(metadata.newestRelease, QStringLiteral(KINOLOOM_VERSION));

        // The installed copy runs on its own and says the version the metadata names.
        const Finished version = run(path(QStringLiteral("bin/kinoloom")), {QStringLiteral("--version")});
        QVERIFY2(version.ended && version.status == 0, qPrintable(version.errors));
        QCOMPARE(version.output, QStringLiteral("Kinoloom %1\n").arg(QStringLiteral(KINOLOOM_VERSION)));
    }

private:
    QString path(const QString &relative) const { return QDir(m_prefix.path()).filePath(relative); }

    QTemporaryDir m_prefix;
};

QTEST_GUILESS_MAIN(tst_Installation)
#include "tst_Installation.moc"
