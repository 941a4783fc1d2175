/*
 * Tests StudioModel's media jobs against an OpenProject fixture using real tools. Imports, copied
 * or referenced, are saved after each file; failures are listed by their places; retry takes only
 * what failed; cancel keeps finished files; duplicates are skipped. The tests also cover refused
 * files (noise, HEIC, names that are not UTF-8), the open and save panels, thumbnail rewrites,
 * relinking, and removal with its prompt. Source files are made in m_sources from MediaFixtures,
 * and each test opens its own project. Jobs finish asynchronously, so each test waits on busy()
 * with QTRY and jobTimeout, then calls waitForWrites before reading the saved project.
 */
#include "fixture/JobWait.h"
#include "fixture/OpenProject.h"
#include "fixture/WatchedImports.h"
#include "model/MessageValue.h"
#include "model/ProjectStore.h"
#include "model/json/Json.h"
#include "model/settings/ExportCodec.h"
#include "model/settings/ExportResolution.h"
#include "session/ProjectReactions.h"
#include "session/StudioModel.h"
#include "support/MediaFixtures.h"
#include "support/RecorderFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Real tools on a machine shared with other builds: a job may take a while.
constexpr int jobTimeout = 180000;

// Asset names in project order, so lists of assets compare as lists of names.
QStringList names(const QList<MediaAsset> &assets)
{
    QStringList names;
    for (const MediaAsset &asset : assets)
        names.append(asset.name);
    return names;
}

// An empty size unless the file reads as JPEG, so a thumbnail written in any other format fails
// the size checks.
QSize jpegSize(const QString &path)
{
    QImageReader reader(path);
    return reader.format() == "jpeg" ? reader.size() : QSize();
}

// QFile::copy does not overwrite, so the old file is removed first. A failed copy returns an empty
// string, which callers check with isEmpty.
QString copyOf(const QString &source, const QString &destination)
{
    QFile::remove(destination);
    return QFile::copy(source, destination) ? destination : QString();
}

// A record built without reading the file, at 2 seconds, 320x180 and 30 fps, optionally with a
// thumbnail path; tests put it straight into the project with setAssets.
MediaAsset assetAt(const QString &path, const QString &name, std::optional<QString> thumbnail = std::nullopt)
{
    MediaAsset asset = MediaAsset::create(path, name, 2.0, 320, 180, 30, true, false);
    asset.thumbnail = std::move(thumbnail);
    return asset;
}

} // namespace

class tst_MediaImport : public QObject
{
    Q_OBJECT

private:
    // Shared by every test in the class. It is declared before m_media, which is built from its
    // path, so this order of members must stay.
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

    QString source(const QString &name) const { return m_sources.filePath(name); }

private Q_SLOTS:
    // If either fixture cannot be made, the whole class stops here rather than failing test by
    // test.
    void initTestCase()
    {
        QVERIFY(!m_media.clip().isEmpty());
        QVERIFY(!m_media.silentClip().isEmpty());
    }

    void importListsTheFileThatFailedAndResumeTakesOnlyWhatIsLeft()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // The first and third files are real movies; the second is text with a movie's name, so
        // the middle file of three fails.
        const QString first = copyOf(m_media.clip(), source(QStringLiteral("first.mp4")));
        const QString second = source(QStringLiteral("second.mp4"));
        QVERIFY(writeFile(second, "not a movie"));
        const QString third = copyOf(m_media.silentClip(), source(QStringLiteral("third.mov")));
        // What the project file held at each save.
        QList<QStringList> savedNames;
        // Records the names in the project file each time the status becomes "Saved".
        connect(&model, &StudioModel::saveStatusChanged, this, [&] {
            if (model.saveStatus() == QStringLiteral("Saved"))
                savedNames.append(names(open.saved()));
        });

        // Copying is on, so successful imports land in the media folder under their ids.
        model.setCopyImports(true);
        model.importURLs({first, second, third});
        // importURLs sets this stage at once, before any file is read.
        QCOMPARE(model.job().stage, QStringLiteral("Importing media"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        // Waits for the last write, so savedNames and the file are final.
        waitForWrites(model);

        const QString failure = QStringLiteral("second.mp4: No readable video or image in second.mp4.");
        QCOMPARE(model.job().phase, JobPhase::failed);
        // The error holds the file's name, then the sentence from the failed read.
        QCOMPARE(model.error(), std::optional(failure));
        // The stage names the file that failed, not the last one tried.
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Importing 2 of 3 · second.mp4"));
        // A failed job reports no overall fraction.
        QCOMPARE(model.job().overallFraction, std::nullopt);
        const QStringList imported{QStringLiteral("first.mp4"), QStringLiteral("third.mov")};
        QCOMPARE(names(model.project().assets), imported);
        // Saved after each file, then once more when the job ended (the last two may be told as
        // one, the later write having taken the earlier one's place).
        QVERIFY2(savedNames == (QList<QStringList>{{QStringLiteral("first.mp4")}, imported, imported})
                     || savedNames == (QList<QStringList>{{QStringLiteral("first.mp4")}, imported}),
                 qPrintable(QDebug::toString(savedNames)));
        // The last file that came in, third.mov at index 1, is selected.
        QCOMPARE(model.selection(), std::optional(model.project().assets.at(1).id));
        const MediaAsset copied = model.project().assets.at(1);
        // The copy is named by the asset's uuid and keeps the source's extension.
        QCOMPARE(copied.path, open.media() + QLatin1Char('/') + json::uuidText(copied.id) + QStringLiteral(".mov"));
        // The failed file left no copy behind.
        QCOMPARE(test::entries(open.media()).size(), 2);
        QVERIFY(model.canRetry());

        // Resume takes the one file that failed, not the two that came in.
        model.retry();
        // Retried alone, the failing file is 1 of 1, and nothing already imported is copied again.
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.error(), std::optional(failure));
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Importing 1 of 1 · second.mp4"));
        QCOMPARE(names(model.project().assets), imported);
        QCOMPARE(test::entries(open.media()).size(), 2);

        // A real clip is put at the failing path, so the next retry succeeds.
        QVERIFY(QFile::remove(second));
        QVERIFY(!copyOf(m_media.clip(), second).isEmpty());
        model.retry();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        const QStringList all = imported + QStringList{QStringLiteral("second.mp4")};
        QCOMPARE(names(model.project().assets), all);
        QCOMPARE(names(open.saved()), all);
        // The new asset is appended after the two already there and becomes the selection.
        QCOMPARE(model.selection(), std::optional(model.project().assets.at(2).id));
        QCOMPARE(test::entries(open.media()).size(), 3);
        // One JPEG thumbnail per imported clip in the project's Cache folder.
        QCOMPARE(test::entries(open.folder + QStringLiteral("/Cache")).filter(QStringLiteral(".jpg")).size(), 3);
    }

    // Each file used to be selected and shown as it came in: a preview player made for each of
    // hundreds of files held the window for seconds. The last one is shown once, at the end.
    void anImportShowsItsLastFileOnceAtTheEnd()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        QStringList files;
        for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")})
            files.append(copyOf(m_media.clip(), source(name)));
        // These spies count how often the selection and the player change during the whole import.
        QSignalSpy selections(&model, &StudioModel::selectionChanged);
        QSignalSpy players(&model, &StudioModel::playerChanged);
        // Each stage as it showed, with the part of the job done: the files brought in.
        QList<std::pair<QString, std::optional<double>>> stages;
        // Only stage changes are recorded, each with the fraction done when it first showed.
        connect(&model, &StudioModel::jobChanged, this, [&] {
            if (stages.isEmpty() || stages.constLast().first != model.job().stage)
                stages.append({model.job().stage, model.job().fraction});
        });

        model.importURLs(files);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        // The fraction is the share of files finished before the named one: 0, 1/3 and 2/3 for
        // three files, then 1 at completion.
        const QList<std::pair<QString, std::optional<double>>> expected{
            {QStringLiteral("Importing media"), std::nullopt},
            {QStringLiteral("Importing 1 of 3 · a.mp4"), 0.0},
            {QStringLiteral("Importing 2 of 3 · b.mp4"), 1.0 / 3.0},
            {QStringLiteral("Importing 3 of 3 · c.mp4"), 2.0 / 3.0},
            {QStringLiteral("Completed"), 1.0}};
        QCOMPARE(stages, expected);
        QCOMPARE(names(model.project().assets), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        // One selection change and one player change, made after the last file.
        QCOMPARE(selections.count(), 1);
        QCOMPARE(players.count(), 1);
        QCOMPARE(model.selection(), std::optional(model.project().assets.at(2).id));
        // The preview shows the last file's source path.
        QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(files.at(2))));
    }

    // The window's watcher of project changes saved every clip an import brought in a second
    // time, on the main thread, right after the import had written it on the session's pool:
    // with hundreds of clips, each of those writes of the whole file held the window.
    void theWatcherWritesNoClipTheImportWroteAlready()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // The watcher of project changes, kept alive for the whole test.
        const ProjectReactions reactions(&model);
        QStringList files;
        for (const QString &name : {QStringLiteral("d.mp4"), QStringLiteral("e.mp4"), QStringLiteral("f.mp4")})
            files.append(copyOf(m_media.clip(), source(name)));
        // A baseline, since opening the project may already have written it.
        const quint64 before = model.projectWrites();

        model.importURLs(files);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        // Let the watcher's turn after the last edit come.
        QCoreApplication::processEvents();
        waitForWrites(model);
        QCOMPARE(names(open.saved()), (QStringList{"d.mp4", "e.mp4", "f.mp4"}));
        // One write per clip, then the job's own at its end.
        QCOMPARE(model.projectWrites() - before, quint64(files.size() + 1));

        // An edit the session did not write is still saved by the watcher.
        model.editProject([](StudioProject &project) { project.assets.removeLast(); });
        QTRY_COMPARE(names(open.saved()), (QStringList{"d.mp4", "e.mp4"}));
        waitForWrites(model);
        QCOMPARE(model.projectWrites() - before, quint64(files.size() + 2));
    }

    // An import of many files names the files that failed in its stage, by their places in the
    // list. A name shows its control characters on one line in every sentence, so the alert's
    // first line is the first failure whole.
    void aFailedImportNamesWhatFailed()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString first = copyOf(m_media.clip(), source(QStringLiteral("one.mp4")));
        // A newline and a tab in the name; the expected texts below show them as ↵ and a space.
        const QString broken = source(QStringLiteral("Take\n2\t.mp4"));
        QVERIFY(writeFile(broken, "not a movie"));
        const QString third = copyOf(m_media.silentClip(), source(QStringLiteral("three.mov")));
        // Never created, so the read fails for a file that is gone.
        const QString missing = source(QStringLiteral("gone.mov"));

        model.importURLs({first, broken, third, missing});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        // Failed places are joined with "and", and their names follow in list order.
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Importing 2 and 4 of 4 · Take↵2 .mp4, gone.mov"));
        // A file that is there but neither a movie nor a still is refused as such; one that is gone
        // keeps the probe's own sentence.
        const QString gone = QStringLiteral(
            ": The video details could not be read. Check that the file is available and complete, then try again.");
        // One line per failure, in list order, joined by a newline.
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("Take↵2 .mp4: No readable video or image in Take↵2 .mp4.\n")
                               + QStringLiteral("gone.mov") + gone));
        QCOMPARE(names(model.project().assets), (QStringList{QStringLiteral("one.mp4"), QStringLiteral("three.mov")}));
    }

    // Stills in the formats FFmpeg reads come in as stills; a file of noise is refused by its name,
    // whether it is named as a movie or as a still, and the others come in.
    void stillsComeInAsStillsAndNoiseIsRefusedByName()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        QStringList paths;
        // BMP, TGA and PPM stills made by the fixture.
        for (const QString &format : {QStringLiteral("bmp"), QStringLiteral("tga"), QStringLiteral("ppm")}) {
            paths.append(copyOf(m_media.stillAs(format), source(QStringLiteral("photo.") + format)));
            QVERIFY(!paths.last().isEmpty());
        }
        // 64 KiB from a fixed seed, so the noise is the same on every run.
        QByteArray noise(65536, Qt::Uninitialized);
        // fillRange counts 32-bit words, hence the byte size divided by 4.
        QRandomGenerator(57).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        for (const QString &name : {QStringLiteral("noise.mp4"), QStringLiteral("noise.bmp")}) {
            QVERIFY(writeFile(source(name), noise));
            // Each is inserted at index 1, so noise.bmp ends up before noise.mp4 and the error
            // lists it first.
            paths.insert(1, source(name));
        }

        model.importURLs(paths);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("noise.bmp: No readable video or image in noise.bmp.\n"
                                              "noise.mp4: No readable video or image in noise.mp4.")));
        QCOMPARE(names(model.project().assets),
                 (QStringList{QStringLiteral("photo.bmp"), QStringLiteral("photo.tga"), QStringLiteral("photo.ppm")}));
        for (const MediaAsset &asset : model.project().assets) {
            QVERIFY2(asset.isImage, qPrintable(asset.name));
            // Each still gets a 480x270 JPEG thumbnail.
            QCOMPARE(jpegSize(*asset.thumbnail), QSize(480, 270));
        }
    }

    // A phone's HEIC photo, which FFmpeg here cannot read, is refused with what works instead; the
    // files around it come in.
    void aHeicPhotoIsRefusedAndTheRestComesIn()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // The photo's file name, IMG_0005.HEIC, is the fixture's own.
        const QString photo = RecorderFixtures(m_media).heicPhoto();
        QVERIFY(!photo.isEmpty());
        const QString before = copyOf(m_media.clip(), source(QStringLiteral("before.mp4")));
        const QString after = copyOf(m_media.silentClip(), source(QStringLiteral("after.mp4")));

        model.importURLs({before, photo, after});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        // The refusal names the photo and says to export it as JPEG.
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("IMG_0005.HEIC: HEIC photos cannot be read here, so “IMG_0005.HEIC” was "
                                              "not imported. Export it as JPEG (any photo app can) and import the "
                                              "JPEG: that works.")));
        QCOMPARE(names(model.project().assets),
                 (QStringList{QStringLiteral("before.mp4"), QStringLiteral("after.mp4")}));
    }

    // A file whose name is not UTF-8 (Latin-1 "é", 0xE9) reaches the session as Qt reads it, with
    // U+FFFD in its place; the import says the name is the problem and what to do.
    void aNameThatIsNotUTF8IsNamedAsTheProblem_data()
    {
        // The refusal must be the same whether the file is referenced or copied.
        QTest::addColumn<bool>("copy");
        QTest::newRow("by reference") << false;
        QTest::newRow("as a copy") << true;
    }
    void aNameThatIsNotUTF8IsNamedAsTheProblem()
    {
        QFETCH(bool, copy);
        OpenProject open;
        StudioModel &model = *open.model;
        QTemporaryDir archive;
        // Declared after archive, so this guard runs before QTemporaryDir removes the folder.
        const auto removeFirst = qScopeGuard([&] { test::removeByBytes(archive.path()); });
        // The path comes back as Qt reads it, with U+FFFD in place of the 0xE9 byte.
        const QString seen = renameToBytes(copyOf(m_media.clip(), archive.filePath(QStringLiteral("clip.mp4"))),
                                           "Caf\xE9 1998.mp4");
        QVERIFY(!seen.isEmpty());
        model.setCopyImports(copy);
        model.importURLs({seen});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("Caf\uFFFD 1998.mp4: “Caf\uFFFD 1998.mp4” in “%1” cannot be opened: the "
                                              "file name is not UTF-8 text, as names copied from older systems often "
                                              "are, so its characters cannot be read. Rename the file, for example in "
                                              "the file manager, then try again.")
                                   .arg(messageValue(archive.path()))));
        QVERIFY(model.project().assets.isEmpty());
        // Nothing was copied into the media folder.
        QCOMPARE(test::entries(open.media()), QStringList());
    }

    void cancelDuringTheSecondFileKeepsTheFirstAndNoPartialCopy()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString first = copyOf(m_media.clip(), source(QStringLiteral("before.mp4")));
        // A real movie followed by two gigabytes of nothing: it probes like the clip, and its
        // copy takes long enough to be cancelled in the middle. The hole costs no disk.
        const QString large = copyOf(m_media.clip(), source(QStringLiteral("large.mp4")));
        // 2 GiB, written as qint64(2) << 30 so the shift cannot overflow an int.
        QVERIFY(QFile(large).resize(qint64(2) << 30));
        const QString last = copyOf(m_media.clip(), source(QStringLiteral("after.mp4")));
        // The large file is removed even if a check below fails.
        const auto removeLarge = qScopeGuard([&large] { QFile::remove(large); });

        model.setCopyImports(true);
        model.importURLs({first, large, last});
        // The copy of the second file is under way once a file named partial- shows in the media
        // folder.
        const auto copyingLarge = [&] {
            return model.job().stage == QStringLiteral("Importing 2 of 3 · large.mp4")
                && !test::entries(open.media()).filter(QStringLiteral("partial-")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(copyingLarge(), jobTimeout);
        // Cancels in the middle of that copy.
        model.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);

        QCOMPARE(model.job().phase, JobPhase::cancelled);
        // The stage says completed work is kept, and a cancel sets no error.
        QCOMPARE(model.job().stage, QStringLiteral("Cancelled — completed work is preserved"));
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(names(model.project().assets), QStringList{QStringLiteral("before.mp4")});
        QCOMPARE(names(open.saved()), QStringList{QStringLiteral("before.mp4")});
        // Only the first file's copy is left; the partial copy was removed.
        QCOMPARE(test::entries(open.media()),
                 QStringList{QFileInfo(model.project().assets.constFirst().path).fileName()});
        // Retry stays available after a cancel.
        QVERIFY(model.canRetry());
    }

    void importByReferenceSkipsPathsAlreadyInTheProject()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // Two files whose names differ only in their Unicode normalisation are two files.
        const QString composed = copyOf(m_media.clip(), source(QStringLiteral("caf\u00e9.mp4")));
        const QString decomposed = copyOf(m_media.silentClip(), source(QStringLiteral("cafe\u0301.mp4")));
        QVERIFY(!composed.isEmpty() && !decomposed.isEmpty());

        model.importURLs({composed});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.project().assets.size(), 1);
        QCOMPARE(model.project().assets.constFirst().path, composed);

        // The composed path is already in the project and appears twice, so only the decomposed
        // one is added.
        model.importURLs({composed, decomposed, composed});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.project().assets.size(), 2);
        QCOMPARE(model.project().assets.at(1).path, decomposed);
        // The silent clip was read for what it is: it has no audio.
        QVERIFY(!model.project().assets.at(1).hasAudio);

        // Only files already there: the job completes and the project stays as it was.
        const StudioProject before = model.project();
        const QByteArray file = open.file();
        model.importURLs({decomposed, composed});
        // A job still starts when every path is already in the project, and it completes with
        // nothing added.
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.project(), before);
        // The project file is byte for byte the same, so it was not rewritten.
        QCOMPARE(open.file(), file);
        QCOMPARE(test::entries(open.media()), QStringList());

        // An empty list starts no job.
        QSignalSpy jobChanges(&model, &StudioModel::jobChanged);
        model.importURLs({});
        // No jobChanged at all, and the phase stays as the last job left it.
        QCOMPARE(jobChanges.count(), 0);
        QCOMPARE(model.job().phase, JobPhase::completed);
    }

    void importPanelSaysWhereFilesGo_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("message");
        // The panel's message depends on the copy setting.
        QTest::newRow("copying") << true << "Files will be copied into the project.";
        QTest::newRow("referencing") << false << "Files will be referenced at their current locations.";
    }
    void importPanelSaysWhereFilesGo()
    {
        QFETCH(bool, copy);
        QFETCH(QString, message);
        OpenProject open;
        StudioModel &model = *open.model;
        model.setCopyImports(copy);
        // No answer is queued in the fake panels, so the panel closes with nothing chosen.
        model.pickFiles();
        QCOMPARE(open.home.panels->opened.size(), 1);
        const OpenPanel panel = open.home.panels->opened.constFirst();
        QCOMPARE(panel.prompt, QStringLiteral("Import"));
        QCOMPARE(panel.message, message);
        QVERIFY(panel.allowsMultipleSelection);
        QVERIFY(!panel.directories);
        // Movies and stills at once, in either case of their extensions.
        const QString both = panel.nameFilters.constFirst();
        // Extensions in upper and lower case, movies and stills together, in the first filter.
        for (const char *pattern : {"*.mp4", "*.MOV", "*.mts", "*.jpg", "*.PNG", "*.bmp", "*.TGA", "*.ppm"})
            QVERIFY2(both.contains(QLatin1String(pattern)), pattern);
        // HEIF stills, which this FFmpeg cannot read, are not offered.
        for (const QString &offered : panel.nameFilters)
            QVERIFY2(!offered.contains(QLatin1String("heic"), Qt::CaseInsensitive), qPrintable(offered));
        // The panel was cancelled: no job.
        QCOMPARE(model.job().phase, JobPhase::idle);
    }

    void nothingIsImportedWithoutAnOpenProject()
    {
        StudioHome home;
        StudioModel model(home.environment());
        model.pickFiles();
        // Without an open project, neither call opens a panel or starts a job.
        model.importURLs({m_media.clip()});
        QCOMPARE(home.panels->opened.size(), 0);
        QCOMPARE(model.job().phase, JobPhase::idle);
    }

    void savePanelProposesTheFilmsName_data()
    {
        // Rows give the export codec and resolution, and any earlier path, then the name and
        // suffix the panel proposes.
        QTest::addColumn<std::optional<ExportCodec>>("codec");
        QTest::addColumn<std::optional<ExportResolution>>("resolution");
        QTest::addColumn<std::optional<QString>>("chosenBefore");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        const std::optional<QString> none;
        QTest::newRow("H.264 at 1080p") << std::optional(ExportCodec::h264) << std::optional(ExportResolution::p1080)
                                        << none << "Movie-1080p.mp4"
                                        << "mp4";
        // At the source size the name carries a size of 3840x2160.
        QTest::newRow("ProRes at the source size")
            << std::optional(ExportCodec::prores) << std::optional(ExportResolution::source) << none
            << "Movie-3840x2160.mov"
            << "mov";
        // With no resolution, the name says 4K; the codec still picks the suffix.
        QTest::newRow("FFV1, no resolution chosen")
            << std::optional(ExportCodec::ffv1) << std::optional<ExportResolution>() << none << "Movie-4K.mkv"
            << "mkv";
        QTest::newRow("nothing chosen") << std::optional<ExportCodec>() << std::optional<ExportResolution>() << none
                                        << "Movie-4K.mp4"
                                        << "mp4";
        // An earlier path supplies the file name, but the suffix follows the codec: FFV1 gives
        // mkv.
        QTest::newRow("a path chosen before")
            << std::optional(ExportCodec::ffv1) << std::optional(ExportResolution::p720)
            << std::optional<QString>("/Films/Trip.mov") << "Trip.mov"
            << "mkv";
        // An empty earlier path is treated as none.
        QTest::newRow("an empty path") << std::optional(ExportCodec::hevc) << std::optional(ExportResolution::p1440)
                                       << std::optional<QString>("") << "Movie-1440p.mp4"
                                       << "mp4";
    }
    void savePanelProposesTheFilmsName()
    {
        QFETCH(std::optional<ExportCodec>, codec);
        QFETCH(std::optional<ExportResolution>, resolution);
        QFETCH(std::optional<QString>, chosenBefore);
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        OpenProject open;
        StudioModel &model = *open.model;
        model.editProject([&](StudioProject &project) {
            project.settings.exportCodec = codec;
            project.settings.exportResolution = resolution;
            project.settings.finalOutputPath = chosenBefore;
        });
        // The chosen path ends in the row's suffix.
        const QString chosen = open.home.path(QStringLiteral("Films/Summer.") + suffix);
        // A single answer is queued, so the second call further down finds none, like a cancelled
        // panel.
        open.home.panels->saveAnswers = {chosen};
        model.chooseFinalOutputPath();
        QCOMPARE(open.home.panels->saved.size(), 1);
        const SavePanel panel = open.home.panels->saved.constFirst();
        QCOMPARE(panel.suggestedName, name);
        QCOMPARE(panel.defaultSuffix, suffix);
        QCOMPARE(panel.message, QStringLiteral("Choose where the final main film should be saved."));
        // No starting folder is given to the panel.
        QCOMPARE(panel.directory, QString());
        QCOMPARE(model.project().settings.finalOutputPath, std::optional(chosen));

        // A cancelled panel keeps the path.
        model.chooseFinalOutputPath();
        QCOMPARE(model.project().settings.finalOutputPath, std::optional(chosen));
    }

    void resourceChoiceStoresThePath()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString lut = m_media.lut();
        // The first answer is the LUT; the second is an empty choice.
        open.home.panels->openAnswers = {{lut}, {}};
        const QStringList filters{QStringLiteral("Look-up tables (*.cube)")};
        const QString message = QStringLiteral("Choose a creative LUT for every clip");
        model.chooseResource(&ProcessingSettings::stylishLUT, message, filters);
        // A LUT is taken once FFmpeg can read it, which is checked off the main thread.
        QTRY_COMPARE(model.project().settings.stylishLUT, lut);
        QCOMPARE(open.home.panels->opened.constFirst().nameFilters, filters);
        QCOMPARE(open.home.panels->opened.constFirst().message, message);
        QVERIFY(!open.home.panels->opened.constFirst().allowsMultipleSelection);
        // This second call gets the empty choice, and the path chosen before stays.
        model.chooseResource(&ProcessingSettings::stylishLUT, message, filters);
        QCOMPARE(model.project().settings.stylishLUT, lut);
    }

    void thumbnailsAreRewrittenInPlaceCountingEveryAsset()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString cache = open.folder + QStringLiteral("/Cache/");
        QList<MediaAsset> assets{
            assetAt(m_media.clip(), QStringLiteral("a.mp4"), cache + QStringLiteral("a.jpg")),
            assetAt(m_media.still(), QStringLiteral("b.png"), cache + QStringLiteral("b.jpg")),
            assetAt(m_media.clip(), QStringLiteral("c.mp4")),
            assetAt(m_media.silentClip(), QStringLiteral("d.mp4"), cache + QStringLiteral("d.jpg"))};
        assets[1].isImage = true;
        // The old thumbnails hold placeholder text, so a rewrite is easy to see.
        for (const QString name : {"a.jpg", "b.jpg", "d.jpg"})
            QVERIFY(writeFile(cache + name, "old"));
        open.setAssets(assets);
        QStringList stages;
        connect(&model, &StudioModel::jobChanged, this, [&] {
            if (stages.isEmpty() || stages.constLast() != model.job().stage)
                stages.append(model.job().stage);
        });

        // Turning this setting on starts a thumbnail job at once.
        model.setMiddleFrameThumbnails(true);
        QVERIFY(model.project().settings.middleFrameThumbnails);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        // The count covers all four assets, but c.mp4, which has no thumbnail path, shows no stage
        // of its own.
        QCOMPARE(stages,
                 (QStringList{"Updating thumbnails", "Updating thumbnail 1 of 4 · a.mp4",
                              "Updating thumbnail 2 of 4 · b.png", "Updating thumbnail 4 of 4 · d.mp4", "Completed"}));
        for (const QString name : {"a.jpg", "b.jpg", "d.jpg"})
            QCOMPARE(jpegSize(cache + name), QSize(480, 270));
        // No thumbnail is created for an asset that had none.
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("c.jpg")));
        // The asset records are unchanged: each thumbnail was rewritten at its own path.
        QCOMPARE(model.project().assets, assets);
    }

    void firstFailingThumbnailFailsTheJob()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const QString cache = open.folder + QStringLiteral("/Cache/");
        // The first asset's file does not exist; the second's does.
        open.setAssets({assetAt(source(QStringLiteral("gone.mp4")), QStringLiteral("gone.mp4"),
                                cache + QStringLiteral("gone.jpg")),
                        assetAt(m_media.clip(), QStringLiteral("here.mp4"), cache + QStringLiteral("here.jpg"))});
        QVERIFY(writeFile(cache + QStringLiteral("gone.jpg"), "old"));
        model.regenerateThumbnails();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        // The job stops at the first failing asset.
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Updating thumbnail 1 of 2 · gone.mp4"));
        QVERIFY(model.error());
        // The failed asset's old thumbnail is kept, not overwritten.
        QCOMPARE(readFile(cache + QStringLiteral("gone.jpg")), QByteArray("old"));
        // The second asset was never reached.
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("here.jpg")));
        QVERIFY(model.canRetry());
    }

    void relinkKeepsTheClipsIdentityRoleAndPlace()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // A hook whose file has moved, carrying a trim, a grade, a crop and a prepared render.
        MediaAsset hook = assetAt(source(QStringLiteral("moved-away.mp4")), QStringLiteral("moved-away.mp4"),
                                  open.folder + QStringLiteral("/Cache/old.jpg"));
        hook.role = ClipRole::hook;
        hook.clipStart = 0.5;
        hook.clipEnd = 1.5;
        hook.grade = ClipGrade();
        hook.grade->brightness = 0.2;
        hook.cropScaleValue = 1.4;
        hook.preparation = QStringLiteral("Prepared");
        hook.preparedPath = open.folder + QStringLiteral("/Cache/Render/old.mkv");
        QVERIFY(writeFile(*hook.thumbnail, "old"));
        const MediaAsset before = assetAt(m_media.clip(), QStringLiteral("before.mp4"));
        const MediaAsset after = assetAt(m_media.clip(), QStringLiteral("after.mp4"));
        open.setAssets({before, hook, after});
        model.selectAsset(hook.id);
        const QString found = copyOf(m_media.silentClip(), source(QStringLiteral("found.mov")));
        // The file the relink panel will return.
        open.home.panels->openAnswers = {{found}};
        // Referenced where it lies, even with copying on.
        model.setCopyImports(true);

        // Opens the panel, then reads the chosen file in a job.
        model.relink();
        const OpenPanel panel = open.home.panels->opened.constFirst();
        QCOMPARE(panel.prompt, QStringLiteral("Relink"));
        // The panel names the clip it finds a file for.
        QCOMPARE(panel.message, QStringLiteral("Choose the file for “moved-away.mp4”"));
        QVERIFY(!panel.allowsMultipleSelection);
        QCOMPARE(model.job().stage, QStringLiteral("Relinking media"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        QVERIFY(!model.canRetry() && !model.canRestart());

        const QList<MediaAsset> assets = model.project().assets;
        QCOMPARE(names(assets), (QStringList{"before.mp4", "found.mov", "after.mp4"}));
        const MediaAsset relinked = assets.at(1);
        QCOMPARE(relinked.id, hook.id);
        QCOMPARE(relinked.role, ClipRole::hook);
        QCOMPARE(relinked.path, found);
        QVERIFY(!relinked.hasAudio);
        // Trims, grade, crop and prepared path belong to the old file, so a relink clears them and
        // resets preparation to "Original".
        QVERIFY(!relinked.clipStart && !relinked.clipEnd && !relinked.grade && !relinked.cropScaleValue
                && !relinked.preparedPath);
        QCOMPARE(relinked.preparation, QStringLiteral("Original"));
        // The new thumbnail goes to a new path; the old file keeps its text.
        QVERIFY(relinked.thumbnail && *relinked.thumbnail != *hook.thumbnail);
        QCOMPARE(jpegSize(*relinked.thumbnail), QSize(480, 270));
        QCOMPARE(readFile(*hook.thumbnail), QByteArray("old"));
        // The relinked file is referenced, not copied.
        QCOMPARE(test::entries(open.media()), QStringList());
        QCOMPARE(model.selection(), std::optional(hook.id));
        // The project file holds the same list as the model.
        QCOMPARE(open.saved(), assets);
    }

    // A relink writes back the new file's facts, not its copy of the clip from before: a grade
    // chosen while the new file is read is chosen for it and stays, with the clip's role.
    void aGradeChosenWhileARelinkReadsTheFileStays()
    {
        // Shared with the import hook: entered is released when the file read starts, and proceed
        // lets the read finish.
        const auto entered = std::make_shared<QSemaphore>();
        const auto proceed = std::make_shared<QSemaphore>();
        // Every file read waits here, so the test can edit the clip while the relink is still
        // reading.
        OpenProject open({}, [entered, proceed](StudioEnvironment &environment) {
            watchImports(environment, [entered, proceed](const QString &) {
                entered->release();
                proceed->tryAcquire(1, patience(60000));
            });
        });
        StudioModel &model = *open.model;
        MediaAsset hook = assetAt(source(QStringLiteral("moved-away.mp4")), QStringLiteral("moved-away.mp4"));
        hook.role = ClipRole::hook;
        hook.grade = ClipGrade();
        hook.grade->brightness = 0.2;
        open.setAssets({assetAt(m_media.clip(), QStringLiteral("before.mp4")), hook});
        model.selectAsset(hook.id);
        const QString found = copyOf(m_media.silentClip(), source(QStringLiteral("found-again.mov")));
        open.home.panels->openAnswers = {{found}};

        model.relink();
        // Waits until the relink has started reading the new file.
        QTRY_COMPARE_WITH_TIMEOUT(entered->available(), 1, jobTimeout);
        // A grade edit to the selected clip made during the read.
        model.setSelectedGrade(1.3, GradeField::contrast);
        proceed->release();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);

        // The grade kept by both the model and the saved file holds the new contrast and the
        // earlier brightness.
        for (const QList<MediaAsset> &assets : {model.project().assets, open.saved()}) {
            QCOMPARE(names(assets), (QStringList{"before.mp4", "found-again.mov"}));
            const MediaAsset &relinked = assets.at(1);
            QCOMPARE(relinked.path, found);
            QCOMPARE(relinked.role, ClipRole::hook);
            QVERIFY(relinked.grade);
            QCOMPARE(relinked.grade->contrast, 1.3);
            QCOMPARE(relinked.grade->brightness, 0.2);
        }
    }

    void failedRelinkKeepsTheOldRecord()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        const MediaAsset clip = assetAt(m_media.clip(), QStringLiteral("clip.mp4"));
        open.setAssets({clip});
        model.selectAsset(clip.id);
        const QString broken = source(QStringLiteral("broken.mp4"));
        QVERIFY(writeFile(broken, "not a movie"));

        // A cancelled panel starts nothing.
        model.relink();
        // With no answer queued, the panel returns nothing and no job starts.
        QCOMPARE(model.job().phase, JobPhase::idle);

        open.home.panels->openAnswers = {{broken}};
        model.relink();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Relinking media"));
        // The record is unchanged.
        QCOMPARE(model.project().assets, QList<MediaAsset>{clip});
        // A failed relink offers no retry.
        QVERIFY(!model.canRetry());
    }

    void removingAClipKeepsItsFiles()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        // A file inside the project's media folder, to show that removal does not delete it.
        const QString kept = copyOf(m_media.clip(), open.media() + QStringLiteral("/kept.mp4"));
        const QString thumbnail = open.folder + QStringLiteral("/Cache/kept.jpg");
        QVERIFY(writeFile(thumbnail, "thumb"));
        const MediaAsset first = assetAt(m_media.clip(), QStringLiteral("first.mp4"));
        const MediaAsset middle = assetAt(kept, QStringLiteral("kept.mp4"), thumbnail);
        const MediaAsset last = assetAt(m_media.silentClip(), QStringLiteral("last.mp4"));
        open.setAssets({first, middle, last});

        model.selectAsset(middle.id);
        // Removing the middle clip selects the one before it.
        model.removeSelection();
        QCOMPARE(names(model.project().assets), (QStringList{"first.mp4", "last.mp4"}));
        QCOMPARE(model.selection(), std::optional(first.id));
        // Both the media file and the thumbnail stay on disk.
        QVERIFY(QFileInfo::exists(kept) && QFileInfo::exists(thumbnail));

        // Each call removes the current selection; two more calls empty the project.
        model.removeSelection();
        model.removeSelection();
        QCOMPARE(model.project().assets, QList<MediaAsset>());
        QCOMPARE(model.selection(), std::nullopt);
        QCOMPARE(open.saved(), QList<MediaAsset>());
        QVERIFY(QFileInfo::exists(m_media.clip()) && QFileInfo::exists(m_media.silentClip()));
        // Nothing selected: nothing to remove, nothing saved.
        QSignalSpy saves(&model, &StudioModel::saveStatusChanged);
        // With nothing selected, the call saves nothing and changes no status.
        model.removeSelection();
        QCOMPARE(saves.count(), 0);
    }

    // A clip the user made something of is removed only once they agree, and the question names
    // what goes with it; a clip as it was imported goes at once.
    void removingAnEditedClipAsksFirst_data()
    {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<QString>("lost"); // empty: removed without a question
        // An empty lost string means the clip goes without a question.
        QTest::newRow("as imported") << ""
                                     << "";
        // A grade holding only a LUT strength counts as no edit, so no question is asked.
        QTest::newRow("a grade put back to neutral") << "neutral"
                                                     << "";
        QTest::newRow("a hook") << "hook"
                                << "Hook role";
        QTest::newRow("a grade") << "grade"
                                 << "grade";
        QTest::newRow("a trim") << "trim"
                                << "trim";
        QTest::newRow("a crop") << "crop"
                                << "crop";
        QTest::newRow("a LUT") << "lut"
                               << "LUT";
        QTest::newRow("a grade and a trim") << "grade trim"
                                            << "grade and trim";
        // Several items are listed with commas, the last after "and".
        QTest::newRow("everything") << "excluded grade trim crop lut"
                                    << "Excluded role, grade, trim, crop, and LUT";
    }
    void removingAnEditedClipAsksFirst()
    {
        QFETCH(QString, edits);
        QFETCH(QString, lost);
        OpenProject open;
        StudioModel &model = *open.model;
        MediaAsset clip = assetAt(m_media.clip(), QStringLiteral("beach.mp4"));
        const MediaAsset other = assetAt(m_media.silentClip(), QStringLiteral("other.mp4"));
        if (edits.contains(QLatin1String("hook")))
            clip.role = ClipRole::hook;
        if (edits.contains(QLatin1String("excluded")))
            clip.role = ClipRole::excluded;
        if (edits.contains(QLatin1String("neutral")) || edits.contains(QLatin1String("grade"))
            || edits.contains(QLatin1String("lut"))) {
            // Rows with "neutral", "grade" or "lut" all get a grade with a LUT strength of 40.
            clip.grade = ClipGrade();
            clip.grade->lutStrength = 40;
        }
        if (edits.contains(QLatin1String("grade")))
            clip.grade->setContrastStretch(20);
        // Any LUT path set on the grade makes the clip's LUT an edit.
        if (edits.contains(QLatin1String("lut")))
            clip.grade->stylishLUT = m_media.clip();
        if (edits.contains(QLatin1String("trim")))
            clip.clipEnd = 1.5;
        if (edits.contains(QLatin1String("crop")))
            clip.setCropScale(1.2);
        open.setAssets({clip, other});
        model.selectAsset(clip.id);

        model.removeSelection();
        // A clip without edits is removed at once and saved without it.
        if (lost.isEmpty()) {
            QVERIFY(!model.showRemoveClipPrompt());
            QCOMPARE(open.saved(), QList<MediaAsset>{other});
            return;
        }
        QVERIFY(model.showRemoveClipPrompt());
        // One thing the clip has is "it", more are "them".
        QCOMPARE(model.removeClipMessage(),
                 QStringLiteral("“beach.mp4” has its own %1. Removing the clip from the project loses %2; its file "
                                "stays where it is.")
                     .arg(lost, lost.contains(QLatin1String(" and ")) ? QStringLiteral("them") : QStringLiteral("it")));
        // Until the user answers, the clip stays in both the model and the file.
        QCOMPARE(model.project().assets, (QList<MediaAsset>{clip, other}));
        QCOMPARE(open.saved(), (QList<MediaAsset>{clip, other}));

        // The answer "Remove".
        model.setShowRemoveClipPrompt(false);
        model.removeSelectedClip();
        QCOMPARE(open.saved(), QList<MediaAsset>{other});
        // The remaining clip becomes the selection.
        QCOMPARE(model.selection(), std::optional(other.id));
        QVERIFY(QFileInfo::exists(m_media.clip()));
    }
};

QTEST_MAIN(tst_MediaImport)
#include "tst_MediaImport.moc"
