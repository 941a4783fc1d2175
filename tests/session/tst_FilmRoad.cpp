/*
 * Drives StudioModel's film road (process, retry, restart, the Replace and low-space answers,
 * clearCache) against Road, whose scripted pipeline records each call and runs a test hook,
 * onCall, inside it. A test sets the project up through editProject or files on disk, starts a
 * request, waits with QTRY_VERIFY for road.ended(), then checks the model's job, the calls the
 * script saw and what ProjectStore reads back from the project folder. The hooks run off the main
 * thread while jobChanged is delivered on it, so steps that must be held open are held with
 * semaphores or atomics the test thread releases.
 */
#include "engine/pipeline/delivery/DeliveryNote.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/process/ProcessRunner.h"
#include "fixture/JobWait.h"
#include "fixture/OpenProject.h"
#include "fixture/Road.h"
#include "fixture/TrashIn.h"
#include "model/FileIdentity.h"
#include "model/Fingerprint.h"
#include "model/ProjectStore.h"
#include "model/RenderResumeState.h"
#include "model/StudioError.h"
#include "session/StudioModel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>
#include <utility>

using namespace kinoloom;
using namespace kinoloom::test;

// The film road's logic on a pipeline that records its calls and renders in no time (Road).
class tst_FilmRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is one kind of request: the three process flags plus makeShort, then the title and
    // steps of the queued job, the pipeline calls in order and the export kinds recorded.
    void eachRequestRunsItsSteps_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("prepareOnly");
        QTest::addColumn<bool>("resumeFromRender");
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("kinds");
        const QStringList prepare{"Prepare clips"};
        // makeShort is on here, yet Prepare Clips renders nothing, so no Short step, call or kind
        // appears.
        QTest::newRow("Prepare Clips") << false << true << false << true << "Preparing clips" << prepare
                                       << QStringList{"prepare"} << QStringList{};
        QTest::newRow("Render Preview") << true << false << false << true << "Preparing export"
                                        << (prepare + QStringList{"Render preview"})
                                        << QStringList{"prepare", "render preview"} << QStringList{"Preview"};
        QTest::newRow("Export Film") << false << false << false << false << "Preparing export"
                                     << (prepare + QStringList{"Render main film"})
                                     << QStringList{"prepare", "render film"} << QStringList{"1080p movie"};
        QTest::newRow("Export Film with Short")
            << false << false << false << true << "Preparing export"
            << (prepare + QStringList{"Render main film", "Render vertical Short"})
            << QStringList{"prepare", "render film", "render Short"} << QStringList{"1080p movie", "Short"};
        // A resumed render is titled Rendering export rather than Preparing export, yet still
        // calls prepare first.
        QTest::newRow("resumed at the render")
            << false << false << true << false << "Rendering export" << (prepare + QStringList{"Render main film"})
            << QStringList{"prepare", "render film"} << QStringList{"1080p movie"};
    }
    void eachRequestRunsItsSteps()
    {
        QFETCH(bool, preview);
        QFETCH(bool, prepareOnly);
        QFETCH(bool, resumeFromRender);
        QFETCH(bool, makeShort);
        QFETCH(QString, title);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, kinds);
        Road road;
        road.setShort(makeShort);
        StudioModel &model = road.model();
        const MediaAsset first = model.project().assets.constFirst();
        model.selectAsset(first.id);
        // Every render reports its first clip; the Short's says that it is the Short's. The scripted
        // render returns only once the window has shown its report (or a while has passed): one
        // that returned at once could end the job before the report, posted to the main thread,
        // was read, and the report would rightly be dropped as late.
        QSemaphore shown;
        PipelineScript &script = road.script();
        std::optional<RenderResumeState> inFileFirst;
        bool firstCall = true;
        // The hook runs inside each pipeline call, off the main thread; it captures the folder by
        // value and the rest by reference, all of which outlive the run since the test waits for
        // road.ended().
        script.onCall = [&script, &shown, &inFileFirst, &firstCall,
                         folder = road.open.folder](const PipelineCall &call) {
            // std::exchange returns the old value and clears firstCall, so the project file is
            // read once, at the first call, before any step has done work.
            if (std::exchange(firstCall, false))
                inFileFirst = ProjectStore::open(folder).resumeState;
            if (call.member != QLatin1String("render"))
                return;
            // made.constLast() is the pipeline of the current run; its update posts the stage text
            // that the jobChanged handler below waits for.
            script.made.constLast().update(QStringLiteral("Rendering clip 1 · a.mp4"), 0.5);
            // The wait is bounded by patience(10000), so a report that never shows costs time
            // instead of blocking the job for good.
            shown.tryAcquire(1, test::patience(10000));
        };
        QStringList rendering;
        // Records each distinct rendering stage once and releases the hook for it; repeated
        // emissions with the same stage are skipped, so one report releases the semaphore once.
        connect(&model, &StudioModel::jobChanged, this, [&] {
            if (model.job().stage.contains(QStringLiteral("Rendering clip"))
                && (rendering.isEmpty() || rendering.constLast() != model.job().stage)) {
                rendering.append(model.job().stage);
                shown.release();
            }
        });

        // The flags are preview, prepareOnly, a third one left false in every test here, and
        // resumeFromRender.
        model.process(preview, prepareOnly, false, resumeFromRender);
        // Straight after process returns, the job is only queued, with the request's title and
        // full step list.
        QCOMPARE(model.job().phase, JobPhase::queued);
        QCOMPARE(model.job().stage, title);
        QCOMPARE(model.job().steps, steps);
        QTRY_VERIFY(road.ended());
        // In the file before the job's work begins.
        const RenderResumeState requested{preview, prepareOnly, resumeFromRender};
        QCOMPARE(inFileFirst, std::optional(requested));
        road.open.settle();
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.job().completedSteps, steps.size());
        QCOMPARE(model.job().overallFraction, std::optional(1.0));
        QCOMPARE(road.script().callNames(), calls);
        QStringList expectedRendering;
        // Expected stage texts follow the calls: the Short's render reports with the Vertical
        // Short prefix, the film's and the preview's as posted, and prepare reports none.
        for (const QString &call : std::as_const(calls)) {
            if (call == QLatin1String("render Short"))
                expectedRendering.append(QStringLiteral("Vertical Short · Rendering clip 1 · a.mp4"));
            else if (call.startsWith(QLatin1String("render")))
                expectedRendering.append(QStringLiteral("Rendering clip 1 · a.mp4"));
        }
        QCOMPARE(rendering, expectedRendering);
        for (const PipelineCall &call : road.script().calls()) {
            // Only a render picks up what an interrupted render left.
            QCOMPARE(call.reuseInterruptedJobCache, call.member == QLatin1String("render") && resumeFromRender);
        }
        // kinds lists the export records in order, the film or preview before the Short.
        QCOMPARE(road.kinds(), kinds);
        const StudioProject saved = ProjectStore::open(road.open.folder);
        // A completed run clears the resume state it wrote before its first call.
        QCOMPARE(saved.resumeState, std::nullopt);
        QCOMPARE(saved.exports.size(), kinds.size());
        // Every clip ends prepared, in the Prepare Clips row as in the rendering ones.
        for (const MediaAsset &asset : saved.assets)
            QCOMPARE(asset.preparation, QStringLiteral("Prepared"));
        if (!kinds.isEmpty()) {
            // The film or preview is selected, never the Short; every record of the run carries
            // the same render key. The Media stage names the selected clip, and the preview
            // stays on it; the Export stage shows the render.
            QCOMPARE(model.selectedExport()->kind, kinds.constFirst());
            QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(first.path)));
            model.setWorkspace(Workspace::export_);
            // Switching to the Export workspace moves the preview from the source clip to the
            // selected export's file.
            QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(model.selectedExport()->path)));
            QVERIFY(saved.exports.constFirst().renderFingerprint);
            QCOMPARE(saved.exports.constLast().renderFingerprint, saved.exports.constFirst().renderFingerprint);
        }
    }

    // Only Export Film needs both texts; whitespace alone, such as two spaces or a newline, counts
    // as none, and Render Preview and Prepare Clips start with both empty.
    void aFilmNeedsTitleAndSubtitle_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("prepareOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("refusal"); // empty: the run starts
        QTest::newRow("Export Film without a subtitle") << false << false << "Title"
                                                        << "  "
                                                        << "Set a subtitle before exporting the film.";
        QTest::newRow("Export Film without a title") << false << false << ""
                                                     << "Subtitle"
                                                     << "Set a title before exporting the film.";
        QTest::newRow("Export Film without either") << false << false << "\n"
                                                    << ""
                                                    << "Set a title and subtitle before exporting the film.";
        QTest::newRow("Render Preview") << true << false << ""
                                        << ""
                                        << "";
        QTest::newRow("Prepare Clips") << false << true << ""
                                       << ""
                                       << "";
    }
    void aFilmNeedsTitleAndSubtitle()
    {
        QFETCH(bool, preview);
        QFETCH(bool, prepareOnly);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, refusal);
        Road road;
        road.model().editProject([&title, &subtitle](StudioProject &project) {
            project.settings.title = title;
            project.settings.subtitle = subtitle;
        });
        // Whether the file offers the run again once its work begins.
        std::optional<bool> resumable;
        // resumable stays empty when no pipeline call happens, which is what a refused run must
        // show.
        road.script().onCall = [&resumable, folder = road.open.folder](const PipelineCall &) {
            if (!resumable)
                resumable = ProjectStore::open(folder).resumeState.has_value();
        };
        road.model().process(preview, prepareOnly, false, false);
        const bool starts = refusal.isEmpty();
        // busy and error are read straight after process: a refusal is decided there, in the row's
        // exact words, with no job started.
        QCOMPARE(road.model().busy(), starts);
        QCOMPARE(road.model().error(), starts ? std::nullopt : std::optional(refusal));
        QTRY_VERIFY(road.ended());
        // A started run had written its resume state by its first call; a refused one never
        // reached a call.
        QCOMPARE(resumable, starts ? std::optional(true) : std::nullopt);
        // Once the run has ended, refused or completed, nothing is left to resume.
        QVERIFY(!ProjectStore::open(road.open.folder).resumeState);
    }

    // No output path: the film goes into a new folder under the project's "Exports".
    void aFilmWithoutAnOutputPathGoesToTheProjectsExports()
    {
        Road road;
        StudioModel &model = road.model();
        model.editProject([](StudioProject &project) { project.settings.finalOutputPath.reset(); });
        QVERIFY(model.canExportFilm());
        model.process(false, false, false, false);
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(road.script().callNames(), (QStringList{"prepare", "render film"}));
        // The project handed to the render still has no output path: the model does not fill one
        // in before the call.
        QCOMPARE(road.script().calls().constLast().project.settings.finalOutputPath, std::nullopt);
    }

    // What would fail only after the whole film had rendered is refused before anything starts,
    // in the words the render would use; a file in the way is not written over, but the user is
    // asked whether it goes to the trash. Either way: no job, no Resume, the project file and the
    // file as they were.
    void hopelessExportsAreRefusedBeforeTheJob_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("resumeFromRender");
        QTest::addColumn<QString>("refusal"); // empty: the run starts; "ask": the Replace question
        const QString taken = QStringLiteral("Final output already exists. Choose a different path.");
        // A plain file at the path is asked about, not refused.
        QTest::newRow("a file at the output path") << "file" << false << "ask";
        // A folder never goes to the trash for a film.
        QTest::newRow("a folder at the output path") << "folder" << false << taken;
        // A link that points nowhere still stands at the path, so it is asked about like a file.
        QTest::newRow("a broken link at the output path") << "link" << false << "ask";
        // The output path written with .. and . names the same file as Out/Film.mp4 and is asked
        // about just the same.
        QTest::newRow("the output path by another spelling") << "spelling" << false << "ask";
        // Removing the last clip leaves the project with no hook; the refusal holds for a resume
        // too.
        QTest::newRow("a Short without a hook")
            << "no hook" << false << QStringLiteral("Assign at least one hook to create a Short.");
        QTest::newRow("a Short without a hook, resumed")
            << "no hook" << true << QStringLiteral("Assign at least one hook to create a Short.");
        // A resume is refused too, before it renders anything: its film could not go there.
        QTest::newRow("a resumed render with another file at the output path") << "file" << true << taken;
        // Unless it is the film this very run delivered there before it was cut short.
        QTest::newRow("a resumed render with the film it delivered there") << "delivered" << true << QString();
        // A new render would write over it: the user's click decides.
        QTest::newRow("a new render with the film a resumed one delivered there") << "delivered" << false << "ask";
        // Nothing at the path and a hook in place: the export runs.
        QTest::newRow("a Short with a hook, nothing at the path") << "" << false << QString();
    }
    void hopelessExportsAreRefusedBeforeTheJob()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, resumeFromRender);
        QFETCH(QString, refusal);
        Road road;
        StudioModel &model = road.model();
        // The output lives under the test's home, in an Out folder made first so files and links
        // can be put there.
        const QString output = road.open.home.path(QStringLiteral("Out/Film.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(output).absolutePath()));
        model.editProject([&output, &obstacle](StudioProject &project) {
            // makeShort is on in every row, so the hook rule applies to each of them.
            project.settings.makeShort = true;
            project.settings.finalOutputPath = output;
            if (obstacle == QLatin1String("spelling"))
                project.settings.finalOutputPath = QFileInfo(output).absolutePath()
                    + QStringLiteral("/../Out/./Film.mp4");
            if (obstacle == QLatin1String("no hook"))
                project.assets.removeLast();
        });
        if (obstacle == QLatin1String("file") || obstacle == QLatin1String("spelling"))
            QVERIFY(writeFile(output, "the film before"));
        // Writes a delivery note as the film job of this project would leave it: its owner key for
        // the folder, the render fingerprint of the project as it stands, the record, the job's
        // movie path and the identity of the file at the output.
        if (obstacle == QLatin1String("delivered")) {
            QVERIFY(writeFile(output, "the film this run delivered"));
            const QString root = QDir(road.open.folder).absolutePath();
            DeliveryNote note;
            note.owner = renderJobOwner(QStringLiteral("film"), root);
            note.fingerprint = Fingerprint::render(model.project(), false);
            note.record = ExportRecord::create(QStringLiteral("1080p movie"), output, 10);
            note.movie = root + QStringLiteral("/.KinoloomRender/job/film.mp4");
            // The identity is taken after the file is written, so it matches the file now at the
            // path.
            note.identity = fileIdentity::of(output);
            note.write(root);
        }
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(output));
        if (obstacle == QLatin1String("link"))
            QVERIFY(QFile::link(road.open.home.path(QStringLiteral("nowhere")), output));
        // Saved first, so the file on disk is the baseline that a refusal must leave byte for
        // byte.
        model.save();
        const QByteArray before = road.open.file();
        // The job before the request; a refusal must leave it equal, not even queued.
        const JobProgress job = model.job();

        model.process(false, false, false, resumeFromRender);
        // A run that starts must complete and never raise the Replace question.
        if (refusal.isEmpty()) {
            QVERIFY(model.busy());
            QTRY_VERIFY(road.ended());
            QCOMPARE(model.job().phase, JobPhase::completed);
            QVERIFY(!model.showReplaceOutputPrompt());
            return;
        }
        const bool asked = refusal == QLatin1String("ask");
        QCOMPARE(model.showReplaceOutputPrompt(), asked);
        // The Replace question comes with no error text; every other refusal is an error with the
        // row's words.
        QCOMPARE(model.error(), asked ? std::nullopt : std::optional(refusal));
        QVERIFY(!model.busy());
        QCOMPARE(model.job(), job);
        QVERIFY(!model.canRetry());
        QCOMPARE(road.open.file(), before);
        // No pipeline call at all: the refusal comes before the job's first step.
        QVERIFY(road.script().calls().isEmpty());
        if (obstacle == QLatin1String("file"))
            QCOMPARE(readFile(output), QByteArray("the film before"));
    }

    // A run that the render or the preparation would refuse at once (the project's own check) is
    // refused before it starts: no job, no resume state, so no Resume offer that could only fail,
    // here or at the next opening.
    void aRunThatCannotStartLeavesNoResumeOffer_data()
    {
        // Each row breaks the project's own check in one way and names the error it must produce.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("prepareOnly");
        QTest::addColumn<QString>("refusal");
        // The music path under home is never written, so the check finds the song missing.
        const QString music = QStringLiteral("Selected asset is missing: song.mp3");
        QTest::newRow("Export Film, music gone") << "music" << false << music;
        QTest::newRow("Prepare Clips, music gone") << "music" << true << music;
        // Two clips given the outro role break the rule of at most one end clip.
        QTest::newRow("Export Film, two end clips")
            << "ends" << false << QStringLiteral("Select at most one end clip.");
    }
    void aRunThatCannotStartLeavesNoResumeOffer()
    {
        QFETCH(QString, fault);
        QFETCH(bool, prepareOnly);
        QFETCH(QString, refusal);
        Road road;
        StudioModel &model = road.model();
        model.editProject([&road, &fault](StudioProject &project) {
            if (fault == QLatin1String("music"))
                project.settings.music = road.open.home.path(QStringLiteral("song.mp3"));
            if (fault == QLatin1String("ends")) {
                project.assets[0].role = ClipRole::outro;
                project.assets[1].role = ClipRole::outro;
            }
        });
        // Saved so that the file on disk is what the check of a refused run must leave untouched.
        model.save();

        model.process(false, prepareOnly, false, false);
        QCOMPARE(model.error(), std::optional(refusal));
        QVERIFY(!model.busy());
        QVERIFY(!model.canRetry());
        QVERIFY(road.script().calls().isEmpty());
        // Read from disk: no resume state was written, not even for a moment, that a later opening
        // could offer.
        QCOMPARE(ProjectStore::open(road.open.folder).resumeState, std::nullopt);
    }

    // The answers to the question about a file at the output path. Replace puts the file into
    // the desktop's trash, whence the user can take it back, and exports; another path exports
    // there and leaves the file; a panel given up, or a trash that takes nothing, changes
    // nothing but the message.
    void aFileInTheWayGoesOnlyWhereTheUserSays_data()
    {
        // answer picks the reply to the question; exports says whether a run follows it.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("exports");
        QTest::newRow("Replace") << "replace" << true;
        QTest::newRow("another path") << "another path" << true;
        QTest::newRow("panel given up") << "no path" << false;
        // The trash cannot take the file, so nothing moves and no run starts.
        QTest::newRow("no trash to take it") << "no trash" << false;
    }
    void aFileInTheWayGoesOnlyWhereTheUserSays()
    {
        QFETCH(QString, answer);
        QFETCH(bool, exports);
        Road road;
        StudioModel &model = road.model();
        // TrashIn places the desktop trash under the test's home, so the Replace row's file lands
        // at the data/Trash/files path checked below.
        const TrashIn trash(road.open.home.path(QString()));
        const QString output = road.open.home.path(QStringLiteral("Out/Film.mp4"));
        const QString other = road.open.home.path(QStringLiteral("Out/Film 2.mp4"));
        QVERIFY(writeFile(output, "the film before"));
        model.editProject([&output](StudioProject &project) { project.settings.finalOutputPath = output; });
        model.process(false, false, false, false);
        // The file at the output path stops process at the question, before any pipeline call.
        QVERIFY(model.showReplaceOutputPrompt());
        QVERIFY(road.script().calls().isEmpty());
        // The box clears the question before it calls the answer.
        model.setShowReplaceOutputPrompt(false);

        const QString trashed = road.open.home.path(QStringLiteral("data/Trash/files/Film.mp4"));
        if (answer == QLatin1String("replace") || answer == QLatin1String("no trash")) {
            if (answer == QLatin1String("no trash"))
                QVERIFY(writeFile(road.open.home.path(QStringLiteral("data/Trash")), "not a folder"));
            model.replaceFinalOutput();
        } else {
            // The queued answer of the fake save panel: none for a panel given up, the other path
            // otherwise.
            road.open.home.panels->saveAnswers.append(answer == QLatin1String("no path") ? std::nullopt
                                                                                         : std::optional(other));
            model.chooseOtherFinalOutput();
        }
        if (!exports) {
            QVERIFY(!model.busy());
            QVERIFY(road.script().calls().isEmpty());
            QCOMPARE(readFile(output), QByteArray("the film before"));
            // Only the failed trash explains itself in an error; giving up the panel leaves no
            // error at all.
            QCOMPARE(model.error(),
                     answer == QLatin1String("no trash")
                         ? std::optional(QStringLiteral("“Film.mp4” could not be moved to the trash: "
                                                        "the trash folder could not be set up. Choose "
                                                        "a different path."))
                         : std::nullopt);
            // Nothing was left where it does not belong (Qt puts such a file into "files" of
            // the current folder).
            QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("files"))));
            return;
        }
        QVERIFY(model.busy());
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(road.script().callNames(), (QStringList{"prepare", "render film"}));
        // The output path the render was given shows which answer won.
        const std::optional<QString> written = road.script().calls().constLast().project.settings.finalOutputPath;
        if (answer == QLatin1String("replace")) {
            QCOMPARE(written, std::optional(output));
            // After Replace the old film is in the trash, not at the path, and the new render is
            // the one written there.
            QVERIFY(!QFileInfo::exists(output));
            QCOMPARE(readFile(trashed), QByteArray("the film before"));
        } else {
            QCOMPARE(written, std::optional(other));
            QCOMPARE(readFile(output), QByteArray("the film before"));
            QVERIFY(!QFileInfo::exists(trashed));
        }
    }

    // A request to export no longer shows the end of a job before it (a reused render, say)
    // as if it were its own; a job that still offers Resume stays.
    void aNewRequestForgetsAFinishedJob_data()
    {
        // failed says whether the first run ends in failure with Resume offered, or completes.
        QTest::addColumn<bool>("failed");
        QTest::newRow("completed before") << false;
        QTest::newRow("failed before, Resume offered") << true;
    }
    void aNewRequestForgetsAFinishedJob()
    {
        QFETCH(bool, failed);
        Road road;
        StudioModel &model = road.model();
        // Every pipeline call throws, so the first call fails the job and leaves a Resume offer.
        if (failed)
            road.script().onCall = [](const PipelineCall &) { throw StudioError(QStringLiteral("Broken")); };
        model.process(false, false, false, false);
        QTRY_VERIFY(road.ended());
        model.setError(std::nullopt);
        const JobProgress before = model.job();
        QCOMPARE(before.phase, failed ? JobPhase::failed : JobPhase::completed);
        road.script().onCall = nullptr;
        // Another version of the film, whose path the last one's file holds.
        model.editProject([](StudioProject &project) { project.settings.subtitle = QStringLiteral("Second cut"); });
        // Writes into the path the first run used, so the second request stops at the Replace
        // question.
        QVERIFY(writeFile(*model.project().settings.finalOutputPath, "in the way"));

        model.process(false, false, false, false);
        QVERIFY(model.showReplaceOutputPrompt());
        // A completed job gives way to an empty JobProgress; a failed one that still offers Resume
        // is kept, with its Retry.
        QCOMPARE(model.job(), failed ? before : JobProgress());
        QCOMPARE(model.canRetry(), failed);
    }

    void anUnchangedRenderIsReused_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("makeShort");
        // Each row is one render request, then a change, then the same request again; reused says
        // whether the second needs no render.
        QTest::addColumn<QString>("change"); // what happens between the two requests
        QTest::addColumn<bool>("reused");
        QTest::newRow("film, nothing changed") << false << false << "" << true;
        QTest::newRow("film and Short, nothing changed") << false << true << "" << true;
        QTest::newRow("preview, nothing changed") << true << false << "" << true;
        QTest::newRow("film file deleted") << false << false << "delete" << false;
        QTest::newRow("title changed") << false << false << "title" << false;
        QTest::newRow("Short file deleted") << false << true << "delete Short" << false;
        // The first run made no Short, so a request with the Short on must render.
        QTest::newRow("Short turned on after the film") << false << false << "Short on" << false;
        // The first run rendered the other kind; see first below.
        QTest::newRow("film after a preview") << false << false << "ask preview" << false;
    }
    void anUnchangedRenderIsReused()
    {
        QFETCH(bool, preview);
        QFETCH(bool, makeShort);
        QFETCH(QString, change);
        QFETCH(bool, reused);
        Road road;
        StudioModel &model = road.model();
        road.setShort(makeShort);
        model.setWorkspace(Workspace::export_);
        // In the ask preview row the first run is the opposite kind: with preview false, first is
        // true, so a preview exists when a film is asked for.
        const bool first = change == QLatin1String("ask preview") ? !preview : preview;
        model.process(first, false, false, false);
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        const QList<ExportRecord> before = model.project().exports;
        if (change == QLatin1String("delete"))
            QVERIFY(QFile::remove(before.constFirst().path));
        if (change == QLatin1String("delete Short"))
            QVERIFY(QFile::remove(before.constLast().path));
        if (change == QLatin1String("title"))
            model.editProject([](StudioProject &project) { project.settings.title = QStringLiteral("Other"); });
        if (change == QLatin1String("Short on"))
            road.setShort(true);
        // Another export is selected meanwhile.
        model.setExportSelection(std::nullopt);
        const qsizetype callsBefore = road.script().calls().size();

        model.process(preview, false, false, false);
        if (!reused) {
            QVERIFY(model.busy());
            QTRY_VERIFY(road.ended());
            // A new render adds records; the earlier ones stay.
            QVERIFY(model.project().exports.size() > before.size());
            return;
        }
        // At once, with no job and no pipeline call.
        QVERIFY(!model.busy());
        QCOMPARE(road.script().calls().size(), callsBefore);
        QCOMPARE(model.project().exports, before);
        // The reused film's record is selected again, though the selection was cleared in between.
        QCOMPARE(model.exportSelection(), std::optional(before.constFirst().id));
        QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(before.constFirst().path)));
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.job().stage, QStringLiteral("Reused completed render"));
        QCOMPARE(model.job().completedSteps, model.job().steps.size());
        // The job shows the full step list of the export asked for, all completed, as if it had
        // run.
        QCOMPARE(model.job().steps, JobProgress::exportSteps(preview, false, makeShort));
        QCOMPARE(model.job().overallFraction, std::optional(1.0));
        QCOMPARE(model.job().log,
                 QStringLiteral("Reused completed render. No source clips or render settings changed.\n"));
    }

    void lowSpaceAsksBeforeTheRun_data()
    {
        // proceed picks the user's answer to the warning.
        QTest::addColumn<bool>("proceed");
        QTest::newRow("Continue with Cached Clips") << true;
        QTest::newRow("Cancel") << false;
    }
    void lowSpaceAsksBeforeTheRun()
    {
        QFETCH(bool, proceed);
        Road road;
        StudioModel &model = road.model();
        // shortOfSpace makes the script report too little disk, so process stops at the warning
        // instead of starting.
        road.script().diskSpace = test::shortOfSpace;
        model.process(false, false, false, false);
        QVERIFY(!model.busy());
        QVERIFY(model.showLowSpaceWarning());
        QCOMPARE(test::withSteadyTemporaryDisk(model.lowSpaceWarningMessage()),
                 test::withSteadyTemporaryDisk(test::shortOfSpace.message()));
        QCOMPARE(test::withSteadyTemporaryDisk(model.job().log),
                 QStringLiteral("Low disk space: ") + test::withSteadyTemporaryDisk(test::shortOfSpace.message())
                     + QLatin1Char('\n'));
        // The warning comes before the run writes any resume state.
        QCOMPARE(ProjectStore::open(road.open.folder).resumeState, std::nullopt);
        // The pipelines made so far; an unchanged count below shows that proceeding does not check
        // the space again.
        const qsizetype pipelinesBefore = road.script().made.size();

        if (proceed)
            model.continueAfterLowSpaceWarning();
        else
            model.cancelLowSpaceWarning();
        // Either answer takes the warning down; only Continue starts the job.
        QVERIFY(!model.showLowSpaceWarning());
        QCOMPARE(model.busy(), proceed);
        if (proceed) {
            // No second check: the answer was the user's.
            QCOMPARE(road.script().made.size(), pipelinesBefore);
            QTRY_VERIFY(road.ended());
            QCOMPARE(model.job().phase, JobPhase::completed);
            return;
        }
        // Forgotten: a later answer starts nothing.
        model.continueAfterLowSpaceWarning();
        QVERIFY(!model.busy());
        QCOMPARE(road.script().calls().size(), 0);
    }

    void resumeContinuesWhereTheRunFailed_data()
    {
        // failing names the step that fails or is cancelled, on its first attempt only;
        // resumeTitle and resumedCalls describe the resumed run.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("cancelled"); // by the user, while the step runs, instead of failing
        QTest::addColumn<QString>("resumeTitle");
        QTest::addColumn<QStringList>("resumedCalls");
        // A failure before the render leaves nothing prepared, so the resume starts again from the
        // preparation.
        QTest::newRow("in the preparation")
            << "prepare" << false << "Preparing export" << QStringList{"prepare", "render film", "render Short"};
        QTest::newRow("in the film") << "render film" << false << "Rendering export"
                                     << QStringList{"prepare", "render film", "render Short"};
        // The film stands, recorded: only the Short is left.
        QTest::newRow("in the Short") << "render Short" << false << "Rendering export"
                                      << QStringList{"prepare", "render Short"};
        QTest::newRow("cancelled in the preparation")
            << "prepare" << true << "Preparing export" << QStringList{"prepare", "render film", "render Short"};
        QTest::newRow("cancelled in the film")
            << "render film" << true << "Rendering export" << QStringList{"prepare", "render film", "render Short"};
    }
    void resumeContinuesWhereTheRunFailed()
    {
        QFETCH(QString, failing);
        QFETCH(bool, cancelled);
        QFETCH(QString, resumeTitle);
        QFETCH(QStringList, resumedCalls);
        Road road;
        // The model is taken from road.open directly because it is replaced below by a fresh one.
        StudioModel &model = *road.open.model;
        road.setShort(true);
        // failures starts at 1: fetch_sub returns 1 for the first matching call and 0 or less
        // after, so only the first attempt at the failing step fails or waits, and the resumed run
        // goes through.
        auto failures = std::make_shared<std::atomic<int>>(1);
        const auto entered = std::make_shared<QSemaphore>();
        PipelineScript *script = &road.script();
        // Captured by value, the shared pointers keep the counter, the semaphore and the script
        // alive however long the hook runs off the main thread.
        road.script().onCall = [failing, cancelled, failures, entered, script](const PipelineCall &call) {
            // Names render calls the way callNames does, telling the Short from the film by
            // isShort.
            const QString name = call.member == QLatin1String("render")
                ? (call.isShort ? QStringLiteral("render Short") : QStringLiteral("render film"))
                : call.member;
            if (name != failing || failures->fetch_sub(1) <= 0)
                return;
            if (!cancelled)
                throw StudioError(QStringLiteral("The disk went away."));
            // At work until the job is told to stop, as a render is.
            const std::shared_ptr<ProcessRunner> runner = script->made.constLast().runner;
            entered->release();
            while (!runner->isCancelled())
                QThread::msleep(10);
            runner->checkCancellation();
        };
        model.process(false, false, false, false);
        if (cancelled) {
            // The test cancels only once the hook is inside the step, so the cancellation lands in
            // the middle of it.
            QTRY_COMPARE(entered->available(), 1);
            model.cancel();
        }
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, cancelled ? JobPhase::cancelled : JobPhase::failed);
        // A failed or cancelled run offers both Resume and Start Again.
        QVERIFY(model.canRetry() && model.canRestart());
        const bool prepared = failing != QLatin1String("prepare");
        const StudioProject saved = ProjectStore::open(road.open.folder);
        // The third field asks to resume from the render, set once the preparation finished; the
        // fourth records that the user cancelled.
        QCOMPARE(saved.resumeState, std::optional(RenderResumeState{false, false, prepared, cancelled}));
        // What was finished stays: the prepared clips, and the film before a failed Short.
        QCOMPARE(saved.assets.constFirst().preparation,
                 prepared ? QStringLiteral("Prepared") : QStringLiteral("Original"));
        // Only a failure in the Short leaves a record: the film rendered before it.
        QCOMPARE(saved.exports.size(), failing == QLatin1String("render Short") ? 1 : 0);
        // The next start tells how the run ended, and resumes it.
        road.open.model.reset();
        road.open.model = std::make_unique<StudioModel>(road.open.home.environment());
        StudioModel &reopened = road.model();
        reopened.activate(ProjectStore::open(road.open.folder), road.open.folder);
        // The Short is the application's choice, which this home does not keep.
        road.setShort(true);
        QVERIFY(reopened.showResumePrompt());
        QCOMPARE(reopened.job().stage,
                 cancelled ? QStringLiteral("Render cancelled. Resume to continue.")
                           : QStringLiteral("Render interrupted. Resume to continue."));
        QCOMPARE(reopened.resumeMessage(),
                 (cancelled ? QStringLiteral("The render of this project was cancelled before it finished.")
                            : QStringLiteral("This project stopped before the render finished."))
                     + QStringLiteral(" Resume will reuse valid prepared clips and render cache."));
        const qsizetype callsBefore = road.script().calls().size();

        reopened.retry();
        // The resumed job's title tells whether it starts at the preparation or the render.
        QCOMPARE(reopened.job().stage, resumeTitle);
        QTRY_VERIFY(road.ended());
        QCOMPARE(reopened.job().phase, JobPhase::completed);
        QStringList resumed = road.script().callNames().mid(callsBefore);
        // The failed step and what follows run again; after a Short failure the recorded film is
        // not rendered twice.
        QCOMPARE(resumed, resumedCalls);
        for (const PipelineCall &call : road.script().calls().mid(callsBefore)) {
            if (call.member == QLatin1String("render"))
                QCOMPARE(call.reuseInterruptedJobCache, prepared);
        }
        QCOMPARE(ProjectStore::open(road.open.folder).resumeState, std::nullopt);
    }

    // The film that this very export delivered to its output path (its Short failed, and Resume
    // was put off): Export Film takes it as it stands, instead of refusing the path it stands at,
    // and renders only the Short. A film of other settings at that path is not written over: the
    // user is asked.
    void aFilmThisExportDeliveredIsTakenAsItStands_data()
    {
        // sameSettings keeps the project as the record's fingerprint was taken; otherwise the
        // title changes after.
        QTest::addColumn<bool>("sameSettings");
        QTest::newRow("the film of this export") << true;
        QTest::newRow("a film of other settings") << false;
    }
    void aFilmThisExportDeliveredIsTakenAsItStands()
    {
        QFETCH(bool, sameSettings);
        Road road;
        StudioModel &model = road.model();
        road.setShort(true);
        const QString output = *model.project().settings.finalOutputPath;
        QVERIFY(writeFile(output, "the film"));
        // A record that reads as delivered by this export: its fingerprint is the project's render
        // fingerprint and its identity that of the file now at the path.
        ExportRecord film = ExportRecord::create(QStringLiteral("4K movie"), output, 10);
        film.renderFingerprint = Fingerprint::render(model.project(), false);
        film.deliveredIdentity = fileIdentity::of(output);
        model.editProject([&film](StudioProject &project) { project.exports.append(film); });
        if (!sameSettings)
            model.editProject([](StudioProject &project) { project.settings.title = QStringLiteral("Other"); });

        model.process(false, false, false, false);
        if (!sameSettings) {
            QVERIFY(model.showReplaceOutputPrompt());
            QVERIFY(!model.busy());
            QCOMPARE(readFile(output), QByteArray("the film"));
            return;
        }
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        // Only the Short renders; the film is taken from its record, still called prepare first.
        QCOMPARE(road.script().callNames(), (QStringList{"prepare", "render Short"}));
        QCOMPARE(road.kinds(), (QStringList{"4K movie", "Short"}));
        // The existing film record is selected, by the id it was made with, and the file is
        // untouched.
        QCOMPARE(model.exportSelection(), std::optional(film.id));
        QCOMPARE(readFile(output), QByteArray("the film"));
    }

    // A choice made while a job runs survives it: the job writes back only what it made (each
    // clip's preparation, its renders), never the copy of the clips it took when it started. A
    // clip's LUT is checked in the background and here lands while the clips are being prepared.
    void aChoiceMadeWhileAJobRunsSurvivesIt_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("prepareOnly");
        QTest::newRow("Prepare Clips") << false << true;
        QTest::newRow("Render Preview") << true << false;
        QTest::newRow("Export Film") << false << false;
    }
    void aChoiceMadeWhileAJobRunsSurvivesIt()
    {
        QFETCH(bool, preview);
        QFETCH(bool, prepareOnly);
        Road road;
        StudioModel &model = road.model();
        const QString look = road.open.home.path(QStringLiteral("warm.cube"));
        // A minimal 3D LUT: LUT_3D_SIZE 2 needs 2 × 2 × 2 = 8 rows, one for each corner of the
        // colour cube.
        QVERIFY(writeFile(look, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"));
        const auto entered = std::make_shared<QSemaphore>();
        const auto proceed = std::make_shared<QSemaphore>();
        // The hook holds the prepare call until the test releases proceed, at most
        // patience(60000), so the LUT is chosen while the clips are being prepared.
        road.script().onCall = [entered, proceed](const PipelineCall &call) {
            if (call.member != QLatin1String("prepare"))
                return;
            entered->release();
            proceed->tryAcquire(1, patience(60000));
        };
        const QUuid first = model.project().assets.constFirst().id;
        model.selectAsset(first);
        // The first clip's chosen LUT, empty when it has no grade.
        auto chosenLUT = [&model] {
            const std::optional<ClipGrade> grade = model.project().assets.constFirst().grade;
            return grade ? grade->stylishLUT : QString();
        };

        model.process(preview, prepareOnly, false, false);
        QTRY_COMPARE(entered->available(), 1);
        model.setSelectedGradeLUT(look);
        // QTRY because the LUT is set only once its background check lands.
        QTRY_COMPARE(chosenLUT(), look);
        proceed->release();
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        // Still there after the job wrote back its results, in the model and in the saved file.
        QCOMPARE(chosenLUT(), look);
        const MediaAsset saved = road.open.saved().constFirst();
        QVERIFY(saved.grade);
        QCOMPARE(saved.grade->stylishLUT, look);
        // What the job made is there too.
        QCOMPARE(saved.preparation, QStringLiteral("Prepared"));
        QVERIFY(saved.preparedPath);
        QCOMPARE(model.project().assets.constFirst().preparedPath, saved.preparedPath);
    }

    void deleteCacheResetsOnlyClipsPreparedThere()
    {
        Road road;
        StudioModel &model = road.model();
        // The render cache under the project folder, which clearCache removes.
        const QString cache = road.open.folder + QStringLiteral("/Cache/Render");
        const QString elsewhere = writeClipFile(road.open.home.path(QStringLiteral("Elsewhere/prepared.mkv")));
        QVERIFY(!writeClipFile(cache + QStringLiteral("/Prepared/a.mkv")).isEmpty());
        model.editProject([&cache, &elsewhere](StudioProject &project) {
            // A path through ../Prepared still counts as inside the cache.
            project.assets[0].preparedPath = cache + QStringLiteral("/Prepared/../Prepared/a.mkv");
            project.assets[0].preparationKey = QStringLiteral("k1");
            project.assets[0].preparation = QStringLiteral("Stabilised");
            // Prepared outside the cache: this clip and its file are left alone.
            project.assets[1].preparedPath = elsewhere;
            project.assets[1].preparationKey = QStringLiteral("k2");
            project.assets[1].preparation = QStringLiteral("Stabilised");
        });

        // Not while a job runs.
        JobProgress running = model.job();
        running.phase = JobPhase::running;
        // setJob forces a running phase without a real job, enough for clearCache to decline.
        model.setJob(running);
        model.clearCache();
        QVERIFY(!model.clearingCache());
        QVERIFY(QFileInfo::exists(cache));
        QCOMPARE(model.project().assets.constFirst().preparation, QStringLiteral("Stabilised"));
        // A completed phase lets the next clearCache go ahead.
        running.phase = JobPhase::completed;
        model.setJob(running);

        model.clearCache();
        // The files go off the main thread; the clips change once they are gone.
        QVERIFY(model.clearingCache());
        QTRY_VERIFY(!model.clearingCache());
        // waitForWrites lets the project file catch up before it is read from disk.
        waitForWrites(model);
        QVERIFY(!QFileInfo::exists(cache));
        QVERIFY(QFileInfo::exists(elsewhere));
        const QList<MediaAsset> saved = road.open.saved();
        QCOMPARE(saved.at(0).preparedPath, std::nullopt);
        QCOMPARE(saved.at(0).preparationKey, std::nullopt);
        // The cleared clip goes back to Original, with no prepared path or key.
        QCOMPARE(saved.at(0).preparation, QStringLiteral("Original"));
        QCOMPARE(saved.at(1).preparedPath, std::optional(elsewhere));
        QCOMPARE(saved.at(1).preparation, QStringLiteral("Stabilised"));
    }

    void startAgainStopsWhenTheCacheStays()
    {
        Road road;
        StudioModel &model = road.model();
        // Every call but prepare throws, clearCache included, so the run fails at the render and
        // the first Start Again fails at clearing.
        road.script().onCall = [](const PipelineCall &call) {
            if (call.member != QLatin1String("prepare"))
                throw StudioError(QStringLiteral("Could not remove the cache: permission denied."));
        };
        model.process(false, false, false, false);
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::failed);
        model.setError(std::nullopt);
        const qsizetype callsBefore = road.script().calls().size();

        // restart clears the cache first; its failure shows as the error and no run starts.
        model.restart();
        QTRY_VERIFY(!model.clearingCache());
        QCOMPARE(model.error(), std::optional<QString>("Could not remove the cache: permission denied."));
        QVERIFY(!model.busy());
        // Only the clearCache call happened; no preparation followed it.
        QCOMPARE(road.script().callNames().mid(callsBefore), QStringList{"clearCache"});

        // With the cache gone, Start Again runs from the preparation with nothing reused.
        road.script().onCall = {};
        QString title;
        // Catches the title while the job is queued; by the time the run ends the stage has moved
        // on.
        connect(&model, &StudioModel::jobChanged, this, [&model, &title] {
            if (model.job().phase == JobPhase::queued)
                title = model.job().stage;
        });
        model.restart();
        QTRY_COMPARE(title, QStringLiteral("Preparing export"));
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        // With two calls from the failed run, index 2 is the first restart's failed clearCache, so
        // the second restart's calls start at callsBefore + 1.
        QCOMPARE(road.script().callNames().mid(callsBefore + 1), (QStringList{"clearCache", "prepare", "render film"}));
        for (const PipelineCall &call : road.script().calls())
            QVERIFY(!call.reuseInterruptedJobCache);
    }

    void theResumePromptStartsTheStoredRun_data()
    {
        // again picks Start Again over Resume; title and calls describe the run it starts.
        QTest::addColumn<bool>("again");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Resume") << false << "Rendering export" << QStringList{"prepare", "render preview"};
        QTest::newRow("Start Again") << true << "Preparing export"
                                     << QStringList{"clearCache", "prepare", "render preview"};
    }
    void theResumePromptStartsTheStoredRun()
    {
        QFETCH(bool, again);
        QFETCH(QString, title);
        QFETCH(QStringList, calls);
        Road road;
        StudioProject project = ProjectStore::open(road.open.folder);
        // A stored preview run that resumes from the render: {preview, prepareOnly,
        // resumeFromRender} = {true, false, true}.
        project.resumeState = RenderResumeState{true, false, true};
        ProjectStore::save(project, road.open.folder);
        // A model built and activated on the saved file, as at an opening; the Road's own model is
        // dropped before activation.
        StudioModel model(road.open.home.environment());
        road.open.model.reset();
        model.activate(ProjectStore::open(road.open.folder), road.open.folder);
        QVERIFY(model.showResumePrompt());

        QString queued;
        connect(&model, &StudioModel::jobChanged, this, [&model, &queued] {
            if (model.job().phase == JobPhase::queued)
                queued = model.job().stage;
        });
        again ? model.restart() : model.retry();
        QTRY_COMPARE(queued, title);
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::completed);
        // Resume still calls prepare before the preview; Start Again clears the cache first.
        QCOMPARE(road.script().callNames(), calls);
        // The stored run was a preview, and its record is the one selected.
        QCOMPARE(model.selectedExport()->kind, QStringLiteral("Preview"));
    }
};

QTEST_MAIN(tst_FilmRoad)
#include "tst_FilmRoad.moc"
