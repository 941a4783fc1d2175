#include "fixture/FilmExport.h"
#include "fixture/OpenProject.h"
#include "fixture/SessionHelper.h"
#include "model/MessageValue.h"
#include "model/ProjectStore.h"
#include "model/RenderResumeState.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/StudioModel.h"
#include "session/preview/PreviewPlayer.h"
#include "support/ChildProcesses.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace kinoloom;
using namespace kinoloom::test;

// The film road with the real engine: an export, its reuse, and a resume after the process that
// exported was killed.
namespace {

// Whether a render job under `folder` has committed a piece of its work: a segment, or a chunk
// made without one.
bool hasCommittedWork(const QString &folder)
{
    QDirIterator found(QDir(folder).filePath(QStringLiteral(".KinoloomRender")),
                       {QStringLiteral("segment-*.key"), QStringLiteral("chunk-*.key")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    return found.hasNext();
}

} // namespace

class tst_FilmRoadRender : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    void exportGivesFilmAndShortAndIsReusedUnchanged()
    {
        OpenProject open({}, useLiveEngine);
        StudioModel &model = *open.model;
        const QString output = open.home.path(QStringLiteral("Out/Film.mp4"));
        open.setAssets(filmClips(m_media.clip(), open.home.path(QString()), 2));
        model.editProject([&output](StudioProject &project) { project.settings = filmSettings(output, true, false); });

        model.process(false, false, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
        const QList<ExportRecord> exports = model.project().exports;
        QCOMPARE(exports.size(), 2);
        QCOMPARE(exports.at(0).path, output);
        QCOMPARE(exports.at(1).kind, QStringLiteral("Short"));
        QVERIFY(exports.at(0).renderFingerprint);
        QCOMPARE(exports.at(1).renderFingerprint, exports.at(0).renderFingerprint);
        QCOMPARE(model.exportSelection(), std::optional(exports.at(0).id));
        QCOMPARE(ProjectStore::open(open.folder).resumeState, std::nullopt);
        QCOMPARE(decodingErrors(output), QString());

        // The film, joined from its chunks, plays to its end in the application's own player.
        PreviewPlayer player(QUrl::fromLocalFile(output), PreviewPlayer::Sound::silent);
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 30000);
        QVERIFY(qAbs(player.duration() - exports.at(0).duration) < 0.1);
        double furthest = 0;
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT((furthest = std::max(furthest, player.position())) > exports.at(0).duration - 0.5,
                                 60000);
        QVERIFY(player.errorString().isEmpty());

        // Unchanged: the film is taken as it is, at once.
        model.process(false, false, false, false);
        QVERIFY(!model.busy());
        QCOMPARE(model.job().stage, QStringLiteral("Reused completed render"));
        QCOMPARE(model.project().exports, exports);
    }

    // A second project that took the first one's output path from the application-wide settings
    // (made before each project kept its own), with the first one's film standing there: the
    // automated run writes its film under the project's own "Exports", as its sheet says.
    void theAutomatedRunWritesIntoTheProjectsExports()
    {
        StudioHome home;
        const QString previous = home.path(QStringLiteral("Out/Sommer.mp4"));
        QVERIFY(writeFile(previous, "the first project's film"));
        SoftwareSettings software;
        software.processing = filmSettings(previous, false, false);
        SoftwareSettingsStore::save(software, home.dataFolder());
        const QString folder = home.createProject(QStringLiteral("Winter"));
        StudioProject older = ProjectStore::open(folder);
        older.assets = filmClips(m_media.clip(), home.path(QString()), 1).mid(0, 1);
        older.inheritsSpecifics = true;
        ProjectStore::save(older, folder);

        StudioEnvironment environment = home.environment();
        useLiveEngine(environment);
        StudioModel model(environment);
        model.activate(ProjectStore::open(folder), folder);
        QCOMPARE(model.project().settings.finalOutputPath, std::optional(previous));
        AutomationOptions options;
        options.validateClips = false;
        model.automate(options, PublishSettings());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));

        const StudioProject saved = ProjectStore::open(folder);
        QCOMPARE(saved.exports.size(), 1);
        const QString film = saved.exports.constFirst().path;
        QVERIFY2(film.startsWith(folder + QStringLiteral("/Exports/")), qPrintable(film));
        QCOMPARE(decodingErrors(film), QString());
        QCOMPARE(readFile(previous), QByteArray("the first project's film"));
        // The project's own output path is left as it was, for its own exports.
        QCOMPARE(saved.settings.finalOutputPath, std::optional(previous));
    }

    void aKilledExportResumes_data()
    {
        QTest::addColumn<bool>("vidstab");
        QTest::addColumn<bool>("resumeFromRender");
        // The render is killed once it committed its first chunk, with others still to come; vid.stab is
        // killed while it reads the first clip, so clips past a second would only add its passes.
        QTest::addColumn<int>("clips");
        QTest::newRow("killed in the render") << false << true << 4;
        QTest::newRow("killed in the vid.stab preparation") << true << false << 2;
    }
    void aKilledExportResumes()
    {
        QFETCH(bool, vidstab);
        QFETCH(bool, resumeFromRender);
        QFETCH(int, clips);
        StudioHome home;
        const QString folder = filmProject(home, m_media.clip(), clips, false, vidstab);
        const QString output = home.path(QStringLiteral("Out/Film.mp4"));

        QProcess helper;
        helper.start(test::sessionHelper(), {QStringLiteral("export"), home.path(QString()), folder});
        QVERIFY(helper.waitForReadyRead(kinoloom::test::patience(60000)));
        QCOMPARE(helper.readLine().trimmed(), QByteArray("exporting"));
        // Killed once the render committed its first work, or while vid.stab reads a clip. The wait
        // evaluates its condition more than once, and vid.stab's child is briefly gone between its
        // two passes and between clips, so the moment it is seen is kept.
        QMap<qint64, QString> children;
        bool reached = false;
        const auto reachedNow = [&] {
            children = ffmpegChildren(helper.processId());
            if (!vidstab)
                return hasCommittedWork(QFileInfo(output).absolutePath());
            for (const QString &command : std::as_const(children)) {
                if (command.contains(QLatin1String("vidstab")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached || (reached = reachedNow()), renderTimeout);
        killExport(helper, children, folder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFileInfo::exists(output));

        // The next session offers the run again and finishes it.
        StudioEnvironment environment = home.environment();
        useLiveEngine(environment);
        StudioModel model(environment);
        model.activate(ProjectStore::open(folder), folder);
        QCOMPARE(model.project().resumeState, std::optional(RenderResumeState{false, false, resumeFromRender}));
        resumeExport(model, resumeFromRender ? QStringLiteral("Rendering export") : QStringLiteral("Preparing export"));
        if (QTest::currentTestFailed())
            return;
        const ExportRecord film = model.project().exports.constLast();
        QCOMPARE(film.path, output);
        QCOMPARE(decodingErrors(output), QString());
        // The clips of 2 s each and the title card over them.
        QVERIFY(film.duration > 2 * clips - 0.5);
        QVERIFY2(qAbs(inspectMedia(output).formatDuration - film.duration) < 0.2,
                 qPrintable(QString::number(inspectMedia(output).formatDuration)));
        QCOMPARE(ProjectStore::open(folder).resumeState, std::nullopt);
    }

    void aFullDiskIsTheDiskOfTheWriteThatFailed_data()
    {
        QTest::addColumn<bool>("preview");
        // The film is made in the final output folder, a preview in the project.
        QTest::newRow("the film, in the final output folder") << false;
        QTest::newRow("a preview, in the project") << true;
    }
    // FFmpeg runs out of space writing into one folder: the sentence names the disk that holds it,
    // as the user knows it (the final output folder, the project), its free space and what to do,
    // and nothing of a shortfall the estimate does not see.
    void aFullDiskIsTheDiskOfTheWriteThatFailed()
    {
        QFETCH(bool, preview);
        OpenProject open({}, useLiveEngine);
        StudioModel &model = *open.model;
        const QString output = open.home.path(QStringLiteral("Out/Film.mp4"));
        open.setAssets(filmClips(m_media.clip(), open.home.path(QString()), 1));
        model.editProject([&output](StudioProject &project) { project.settings = filmSettings(output, false, false); });
        const QString full = preview ? open.folder : QFileInfo(output).absolutePath();
        QVERIFY(QDir().mkpath(full));
        // FFmpeg as it is, but for what it writes into that folder: there the disk is full.
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QTemporaryDir tools;
        const FakeFFmpegOnPath fake(tools.path(),
                                    "full='" + QFile::encodeName(full)
                                        + "'\n"
                                          "previous=\n"
                                          "for argument in \"$@\"; do\n"
                                          "  case \"$argument\" in\n"
                                          "    \"$full\"/*) if [ \"$previous\" != -i ]; then\n"
                                          "      echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                          "      exit 1\n"
                                          "    fi ;;\n"
                                          "  esac\n"
                                          "  previous=$argument\n"
                                          "done\n"
                                          "exec '"
                                        + QFile::encodeName(ffmpeg) + "' \"$@\"\n");
        model.process(preview, false, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        const QString error = model.error().value_or(QString());
        const QString holds = preview
            ? QStringLiteral(", which holds the project \"%1\". It currently has ")
            : QStringLiteral(", which holds the final output folder \"%1\". It currently has ");
        QVERIFY2(error.startsWith(QStringLiteral("No space left while rendering on ")), qPrintable(error));
        QVERIFY2(error.contains(holds.arg(messageValue(full))), qPrintable(error));
        QVERIFY2(error.endsWith(preview ? QStringLiteral(" Free space on that disk, then retry.")
                                        : QStringLiteral(" Free space on that disk, or choose a final output path on "
                                                         "another disk, then retry.")),
                 qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("short by")) && !error.contains(QStringLiteral("If you continue")),
                 qPrintable(error));
    }
};

QTEST_MAIN(tst_FilmRoadRender)
#include "tst_FilmRoadRender.moc"
