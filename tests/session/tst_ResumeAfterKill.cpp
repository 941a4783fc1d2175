#include "fixture/FilmExport.h"
#include "fixture/SessionHelper.h"
#include "model/ProjectStore.h"
#include "session/StudioModel.h"
#include "support/ChildProcesses.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

using namespace kinoloom;
using namespace kinoloom::test;

// The process that exports a film killed at each point of the film's road, from the film's
// delivery to its Short, and the export resumed in a new session: the resume takes what was
// done (the film standing at its path untouched) and renders only what is left.
namespace {

// What stays the same while a film is left alone: where its bytes lie on disk, and the bytes.
QByteArray filmFingerprint(const QString &path)
{
    struct stat attributes = {};
    if (::stat(QFile::encodeName(path).constData(), &attributes) != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QByteArray::number(quint64(attributes.st_ino)) + ' ' + QByteArray::number(qint64(attributes.st_mtim.tv_sec))
        + '.' + QByteArray::number(qint64(attributes.st_mtim.tv_nsec)) + ' ' + hash.result().toHex();
}

qsizetype countOfKind(const QList<ExportRecord> &exports, bool vertical)
{
    return std::count_if(exports.cbegin(), exports.cend(), [vertical](const ExportRecord &record) {
        return (record.kind == QStringLiteral("Short")) == vertical;
    });
}

// The lines that `helper` says until one starts with one of `endings`: that one, or empty when
// none came in time.
QByteArray awaitLine(QProcess &helper, const QList<QByteArray> &endings, int timeout)
{
    const QDeadlineTimer deadline(patience(timeout));
    while (!deadline.hasExpired()) {
        while (helper.canReadLine()) {
            const QByteArray line = helper.readLine().trimmed();
            for (const QByteArray &ending : endings) {
                if (line.startsWith(ending))
                    return line;
            }
        }
        if (helper.state() == QProcess::NotRunning)
            return {};
        helper.waitForReadyRead(1000);
    }
    return {};
}

} // namespace

class tst_ResumeAfterKill : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    void aResumeTakesUpWhatIsDone_data()
    {
        // Where session_helper stops (StoppingPipeline.h) before it is killed: the first export,
        // then each resume of it in turn.
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<bool>("filmInPlace");
        QTest::newRow("before the film's move") << QStringList{"before-film-move"} << false << false;
        QTest::newRow("during the film's move") << QStringList{"during-film-move"} << false << false;
        QTest::newRow("after the film's move") << QStringList{"after-film-move"} << false << true;
        QTest::newRow("during the Short") << QStringList{"during-short"} << true << true;
        QTest::newRow("after the Short failed") << QStringList{"short-fails"} << true << true;
        // The resume takes up the film that the second run moved into place and never saw
        // complete; that run and the first left their job folders.
        QTest::newRow("before the film's move, then once it is in place")
            << QStringList{"before-film-move", "film-in-place"} << false << true;
        QTest::newRow("before the film's move, then once it is in place, with a Short")
            << QStringList{"before-film-move", "film-in-place"} << true << true;
    }
    void aResumeTakesUpWhatIsDone()
    {
        QFETCH(QStringList, stops);
        QFETCH(bool, makeShort);
        QFETCH(bool, filmInPlace);
        StudioHome home;
        const QString folder = filmProject(home, m_media.clip(), 1, makeShort, false);
        const QString output = home.path(QStringLiteral("Out/Film.mp4"));

        QByteArray film;
        for (qsizetype run = 0; run < stops.size(); ++run) {
            const QString &stop = stops.at(run);
            QProcess helper;
            helper.start(
                sessionHelper(),
                {run == 0 ? QStringLiteral("export") : QStringLiteral("resume"), home.path(QString()), folder, stop});
            QCOMPARE(awaitLine(helper, {"exporting", "failed"}, 60000), QByteArray("exporting"));
            const QByteArray reached = awaitLine(helper, {"reached", "ended"}, renderTimeout);
            QVERIFY2(!reached.isEmpty(), qPrintable(QString::fromLocal8Bit(helper.readAllStandardError())));
            QCOMPARE(reached.startsWith("ended"), stop == QLatin1String("short-fails"));
            film = filmFingerprint(output);
            killExport(helper, ffmpegChildren(helper.processId()), folder);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(QFileInfo::exists(output), filmInPlace);

        StudioEnvironment environment = home.environment();
        useLiveEngine(environment);
        StudioModel model(environment);
        model.activate(ProjectStore::open(folder), folder);
        resumeExport(model, QStringLiteral("Rendering export"));
        if (QTest::currentTestFailed())
            return;

        const StudioProject saved = ProjectStore::open(folder);
        QCOMPARE(saved.resumeState, std::nullopt);
        QCOMPARE(countOfKind(saved.exports, false), qsizetype(1));
        QCOMPARE(countOfKind(saved.exports, true), qsizetype(makeShort ? 1 : 0));
        const auto filmRecord = std::find_if(saved.exports.cbegin(), saved.exports.cend(),
                                             [](const ExportRecord &record) { return record.kind != "Short"; });
        QCOMPARE(filmRecord->path, output);
        QCOMPARE(model.exportSelection(), std::optional(filmRecord->id));
        QCOMPARE(filmRecord->thumbnails.size(), qsizetype(8));
        for (const QString &thumbnail : filmRecord->thumbnails)
            QVERIFY2(QFileInfo::exists(thumbnail), qPrintable(thumbnail));
        if (filmInPlace)
            QCOMPARE(filmFingerprint(output), film);
        QCOMPARE(decodingErrors(output), QString());
        // Nothing of the interrupted renders is left behind: beside the film only its thumbnails.
        QStringList beside = QDir(home.path(QStringLiteral("Out")))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        beside.sort();
        QStringList delivered{QFileInfo(output).fileName(),
                              QFileInfo(QFileInfo(filmRecord->thumbnails.constFirst()).path()).fileName()};
        delivered.sort();
        QCOMPARE(beside, delivered);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".KinoloomRender"))));
    }
};

QTEST_MAIN(tst_ResumeAfterKill)
#include "tst_ResumeAfterKill.moc"
