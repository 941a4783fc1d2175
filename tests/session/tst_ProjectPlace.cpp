#include "engine/process/ProcessRunner.h"
#include "fixture/FilmExport.h"
#include "fixture/JobWait.h"
#include "fixture/OpenProject.h"
#include "fixture/SessionHelper.h"
#include "model/ProjectStore.h"
#include "session/ProjectLock.h"
#include "session/StudioModel.h"
#include "session/platform/LivePipeline.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace kinoloom;
using namespace kinoloom::test;

// A project folder that is deleted, moved or replaced while a job runs: the job stops and says
// so, nothing is written at the old place (neither the render's cache folders nor the project
// file), and the lock keeps a second Kinoloom out of the project as long as the first has it.
namespace {

// What happens to the project folder, once, on the engine's thread.
struct Mishap
{
    QString action; // "delete", "move", "replace" or "unlock"
    QString folder;
    QString elsewhere; // where "move" and "replace" put the folder
    std::atomic<bool> done = false;
    QByteArray fileAtTheTime; // the project file just after the mishap, wherever it went

    void happen()
    {
        if (done.exchange(true))
            return;
        const QByteArray from = QFile::encodeName(folder);
        const QByteArray to = QFile::encodeName(elsewhere);
        if (action == QLatin1String("delete")) {
            // Gone at once, as the render sees it: removed file by file in its place, the folder
            // would stay wherever the render's other tasks wrote into it meanwhile, a race between
            // the two, not the render's doing.
            const QString removed = folder + QStringLiteral(".removed");
            std::rename(from.constData(), QFile::encodeName(removed).constData());
            QDir(removed).removeRecursively();
        } else if (action == QLatin1String("unlock")) {
            QFile::remove(QDir(folder).filePath(ProjectLock::filename));
            fileAtTheTime = readFile(ProjectStore::filePath(folder));
        } else {
            std::rename(from.constData(), to.constData());
            fileAtTheTime = readFile(ProjectStore::filePath(elsewhere));
            // Another folder of that name, as a restore from a backup would make it.
            if (action == QLatin1String("replace") && QDir().mkdir(folder))
                writeFile(ProjectStore::filePath(folder), fileAtTheTime);
        }
    }
};

// The real engine, with the mishap at the first segment the film renders.
void renderWithMishap(StudioEnvironment &environment, const std::shared_ptr<Mishap> &mishap)
{
    environment.makePipeline = [live = LivePipeline::factory(), mishap](PipelineSetup setup) {
        auto update = setup.update;
        setup.update = [update, mishap](const QString &stage, std::optional<double> fraction) {
            if (stage.startsWith(QStringLiteral("Rendering clip")))
                mishap->happen();
            update(stage, fraction);
        };
        return live(std::move(setup));
    };
}

} // namespace

class tst_ProjectPlace : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    // Deleted or moved while the film's segments render, with the real engine: a render made its
    // cache folders again where the project had been, and the session wrote its project file
    // there, without a lock, so that a second Kinoloom opened "the same" project beside the first.
    void anExportStopsWhenItsProjectFolderGoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("moved") << "move";
    }
    void anExportStopsWhenItsProjectFolderGoes()
    {
        QFETCH(QString, action);
        const auto mishap = std::make_shared<Mishap>();
        OpenProject open({}, [mishap](StudioEnvironment &environment) { renderWithMishap(environment, mishap); });
        StudioModel &model = *open.model;
        open.setAssets(filmClips(m_media.clip(), open.home.path(QString()), 2));
        const QString output = open.home.path(QStringLiteral("Out/Film.mp4"));
        model.editProject([&output](StudioProject &project) { project.settings = filmSettings(output, false, false); });
        mishap->action = action;
        mishap->folder = open.folder;
        mishap->elsewhere = open.home.path(QStringLiteral("Moved"));

        model.process(false, false, false, false);
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QVERIFY(mishap->done);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QVERIFY2(model.job().stage.startsWith(QStringLiteral("Failed at ")), qPrintable(model.job().stage));
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("The project folder “%1” is no longer there: it was moved or deleted "
                                              "while the project was open. The job stopped and wrote nothing more "
                                              "there; open the project again where it is now.")
                                   .arg(open.folder)));
        QVERIFY(!QFileInfo::exists(output));

        // Nothing at the old place, also once an edit would have been saved.
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Edited afterwards"); });
        model.save();
        QCOMPARE(model.saveStatus(), QStringLiteral("Save failed"));
        QVERIFY(!QFileInfo::exists(open.folder));

        if (action == QLatin1String("delete")) {
            // There is nothing a second Kinoloom could open.
            HelperSession second({QStringLiteral("hold"), open.home.path(QString()), open.folder});
            QVERIFY2(second.line().startsWith(QStringLiteral("refused: ")), "a project appeared at the old place");
            return;
        }
        // Moved: its project file is as the job left it, and its lock went with it, so a second
        // Kinoloom cannot open it while this one has it.
        QCOMPARE(readFile(ProjectStore::filePath(mishap->elsewhere)), mishap->fileAtTheTime);
        {
            HelperSession second({QStringLiteral("hold"), open.home.path(QString()), mishap->elsewhere});
            QCOMPARE(second.line(), QStringLiteral("refused: This project is open in another Kinoloom process."));
        }
        // This one opens it where it is now, and goes on there.
        model.activate(ProjectStore::open(mishap->elsewhere), mishap->elsewhere);
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Where it is now"); });
        model.save();
        waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        QCOMPARE(ProjectStore::open(mishap->elsewhere).name, QStringLiteral("Where it is now"));
        QVERIFY(!QFileInfo::exists(open.folder));
        HelperSession second({QStringLiteral("hold"), open.home.path(QString()), mishap->elsewhere});
        QCOMPARE(second.line(), QStringLiteral("refused: This project is open in another Kinoloom process."));
    }

    // The folder deleted, moved or replaced by another, or the project's lock file gone: the lock
    // no longer keeps the place to this Kinoloom, so the job stops within a moment and the project
    // file is not written there. The render is the home's scripted one, held at work until it is
    // told to stop: a job that would not fail by itself, which only the watch on the place stops.
    void aJobStopsWhenItsFolderIsReplacedOrItsLockGoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sentence");
        const QString gone = QStringLiteral("The project folder “%1” is no longer there: it was moved or deleted while "
                                            "the project was open.");
        QTest::newRow("deleted") << "delete" << gone;
        QTest::newRow("moved") << "move" << gone;
        QTest::newRow("replaced") << "replace"
                                  << "The folder at “%1” is no longer the project folder that was opened: another "
                                     "folder took its place while the project was open.";
        QTest::newRow("lock file deleted") << "unlock"
                                           << "The lock file of the project folder “%1” was deleted or replaced while "
                                              "the project was open, so another Kinoloom could open the project too.";
    }
    void aJobStopsWhenItsFolderIsReplacedOrItsLockGoes()
    {
        QFETCH(QString, action);
        QFETCH(QString, sentence);
        OpenProject open;
        StudioModel &model = *open.model;
        const QString clip = open.home.path(QStringLiteral("clip.mp4"));
        QVERIFY(writeFile(clip, "a movie"));
        open.setAssets({MediaAsset::create(clip, QStringLiteral("clip.mp4"), 4, 320, 180, 30, true, false)});
        const auto mishap = std::make_shared<Mishap>();
        mishap->action = action;
        mishap->folder = open.folder;
        mishap->elsewhere = open.home.path(QStringLiteral("Before"));
        // At work until the job is told to stop, as a render is.
        PipelineScript *script = open.home.pipelines.get();
        open.home.pipelines->onCall = [mishap, script](const PipelineCall &call) {
            if (call.member != QLatin1String("prepare"))
                return;
            const std::shared_ptr<ProcessRunner> runner = script->made.constLast().runner;
            mishap->happen();
            while (!runner->isCancelled())
                QThread::msleep(10);
        };

        model.process(false, true, false, false);
        QTRY_VERIFY(mishap->done);
        QTRY_COMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.error(),
                 std::optional(sentence.arg(open.folder)
                               + QStringLiteral(" The job stopped and wrote nothing more there; open the project "
                                                "again where it is now.")));
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Preparing clips"));
        // Once the user has read it, the next save says why it saved nothing.
        model.setError(std::nullopt);
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Edited afterwards"); });
        model.save();
        QCOMPARE(model.saveStatus(), QStringLiteral("Save failed"));
        QCOMPARE(model.error(),
                 std::optional(sentence.arg(open.folder)
                               + QStringLiteral(" Nothing was saved there; open the project again where it is now.")));
        // The project file as it was, wherever the folder went, and nothing at the old place.
        const bool gone = action == QLatin1String("delete") || action == QLatin1String("move");
        QCOMPARE(QFileInfo::exists(open.folder), !gone);
        if (action != QLatin1String("delete")) {
            const QString now = action == QLatin1String("move") ? mishap->elsewhere : open.folder;
            QCOMPARE(readFile(ProjectStore::filePath(now)), mishap->fileAtTheTime);
        }
        if (action == QLatin1String("replace"))
            QCOMPARE(test::entries(open.folder), QStringList{ProjectStore::filename});
    }

    // Moved while nothing runs: an edit is not saved at the old place, where a write would have
    // left a project file without its lock.
    void anEditIsNotSavedWhereTheProjectWas()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString moved = open.home.path(QStringLiteral("Moved"));
        QVERIFY(QDir().rename(open.folder, moved));
        QVERIFY(QDir().mkpath(open.folder)); // an empty folder of that name, as a sync tool may leave
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Edited"); });
        model.save();
        QCOMPARE(model.saveStatus(), QStringLiteral("Save failed"));
        QCOMPARE(test::entries(open.folder), QStringList());
        QCOMPARE(ProjectStore::open(moved).name, QStringLiteral("Film"));
    }
};

QTEST_MAIN(tst_ProjectPlace)
#include "tst_ProjectPlace.moc"
