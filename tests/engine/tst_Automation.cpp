/*
 * Tests Automation's source-folder scan, its hook picking and its pre-start check, along with the
 * defaults of AutomationOptions and the list of importable extensions. Automation::sources takes a
 * folder, a today-only flag, the project folder, the current time and an optional cancellation
 * callback. It returns full paths or throws, and test::failureOf turns a throw into its message,
 * which is empty when the call succeeds. The helpers write one-byte files, set modification times
 * with the system touch command and build MediaAsset fixtures. initTestCase fixes the time zone so
 * the day-boundary cases trace the same way on every machine.
 */
#include "engine/automation/Automation.h"
#include "engine/media/MediaFileTypes.h"
#include "model/AutomationOptions.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/StudioError.h"
#include "support/EnforcedPermissions.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace kinoloom;

namespace {

void makeFile(const QString &path)
{
    QVERIFY2(test::writeFile(path, "x"), qPrintable(path));
}

// Sets the modification time the way a user would, read in the test's local time zone.
void touch(const QString &path, const QString &localTime)
{
    // The -d text is parsed by the child touch process in the TZ inherited from initTestCase, so
    // every time string in these tests is a local time in that zone; a non-zero exit fails the
    // test.
    QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), localTime, path}), 0);
}

// Every fixture lies under /media/ at 320x180. A still gets frame rate 0, and the two trailing
// flags are set from isImage as opposites. Stills here are also given duration 0 by their callers.
MediaAsset asset(const QString &name, ClipRole role, double duration = 10, bool isImage = false)
{
    MediaAsset result = MediaAsset::create(QStringLiteral("/media/") + name, name, duration, 320, 180, isImage ? 0 : 25,
                                           !isImage, isImage);
    result.role = role;
    return result;
}

using Roles = QList<std::pair<ClipRole, bool>>; // role and still flag, in project order

} // namespace

// Each slot runs on its own scratch folders under QTemporaryDir, so no case sees another's files.
class tst_Automation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Ten hours east of UTC: a scan that compared UTC days would take the wrong files.
        qputenv("TZ", "KLT-10");
        // tzset makes this process's own local-time conversions follow the new TZ value; without
        // it the QDateTime values built in the tests could still use the old zone.
        tzset();
    }

    // A default-constructed options value has no source folder, has today-only scanning and clip
    // validation on, and has automatic hooks, Short and upload off.
    void defaults()
    {
        const AutomationOptions options;
        QCOMPARE(options.sourceFolder, QString());
        QVERIFY(options.todayOnly);
        QVERIFY(options.validateClips);
        QVERIFY(!options.automaticHooks);
        QVERIFY(!options.makeShort);
        QVERIFY(!options.upload);
    }

    void extensions()
    {
        // QCOMPARE on a list checks order as well as content: lower case, no dots, video
        // containers first, then still formats.
        QCOMPARE(
            MediaFileTypes::importableExtensions(),
            (QStringList{"mp4",  "mov", "m4v",  "mkv",  "avi", "mts", "m2ts", "mxf", "webm", "jpg", "jpeg", "png",
                         "heic", "tif", "tiff", "webp", "bmp", "tga", "ppm",  "pgm", "pbm",  "pnm", "qoi",  "jxl"}));
    }

    void findsMediaInNaturalOrder()
    {
        QTemporaryDir temp;
        const QString card = temp.filePath(QStringLiteral("card"));
        // The rejects are each a different kind of miss: notes.txt has no media extension, "mp4"
        // has the extension only as its whole name, "trailing." has an empty extension, and both
        // hidden entries start with a dot. folder.mov is a folder, so it is searched rather than
        // taken.
        for (const char *name :
             {"clip10.mov", "clip2.mov", "Clip3.MP4", "sub/a.mkv", "sub/deeper/b.M2TS", "photo.JPG", "notes.txt", "mp4",
              "trailing.", ".hidden.mp4", ".hiddenFolder/x.mp4", "folder.mov/inner.mp4"})
            makeFile(card + QLatin1Char('/') + QLatin1String(name));
        // outside.mp4 can only be reached through the "linked" folder link, so its absence shows
        // that linked folders are not followed.
        makeFile(temp.filePath(QStringLiteral("elsewhere/outside.mp4")));
        // link.mp4 has an importable name but is a link to a file, and it is left out of the
        // expected list.
        QVERIFY(QFile::link(card + QStringLiteral("/clip2.mov"), card + QStringLiteral("/link.mp4")));
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), card + QStringLiteral("/linked")));
        // The card is reached through a link; the results lie under the real folder.
        QVERIFY(QFile::link(card, temp.filePath(QStringLiteral("mounted"))));
        QDir(temp.path()).mkpath(QStringLiteral("project"));

        // The scan starts at "mounted", a link to the card, and the expected paths are built from
        // the canonical card path, so results come back resolved.
        const QStringList found = Automation::sources(temp.filePath(QStringLiteral("mounted")), false,
                                                      temp.filePath(QStringLiteral("project")),
                                                      QDateTime::currentDateTime());
        QStringList expected;
        // Natural order compares digit runs as numbers and letters without case: clip2 < Clip3 <
        // clip10. Whole relative paths are sorted, so folder.mov/inner.mp4 falls between Clip3.MP4
        // and photo.JPG.
        for (const char *name : {"clip2.mov", "Clip3.MP4", "clip10.mov", "folder.mov/inner.mp4", "photo.JPG",
                                 "sub/a.mkv", "sub/deeper/b.M2TS"})
            expected << QDir(card).canonicalPath() + QLatin1Char('/') + QLatin1String(name);
        QCOMPARE(found, expected);
    }

    void todayOnly_data()
    {
        QTest::addColumn<bool>("todayOnly");
        QTest::addColumn<QStringList>("expected");
        // With now at 00:30 on March 15 in a zone UTC+10, only midnight.mp4 and late.mp4 lie in
        // the local day. Compared in UTC, now is 14:30 on March 14, before.mp4 (13:59 UTC) and
        // midnight.mp4 (14:00 UTC) share that day, and late.mp4 does not, which is the mistake
        // this row catches.
        QTest::newRow("today only") << true << QStringList{"late.mp4", "midnight.mp4"};
        // Without the day filter all four files come back in natural order.
        QTest::newRow("any day") << false << QStringList{"before.mp4", "late.mp4", "midnight.mp4", "next.mp4"};
    }

    void todayOnly()
    {
        QFETCH(bool, todayOnly);
        QFETCH(QStringList, expected);

        QTemporaryDir temp;
        const QString card = temp.filePath(QStringLiteral("card"));
        const QList<std::pair<const char *, const char *>> files{
            {"before.mp4", "2026-03-14 23:59:00"},
            {"midnight.mp4", "2026-03-15 00:00:00"},
            {"late.mp4", "2026-03-15 23:59:59"},
            {"next.mp4", "2026-03-16 00:00:00"},
        };
        for (const auto &[name, time] : files) {
            makeFile(card + QLatin1Char('/') + QLatin1String(name));
            touch(card + QLatin1Char('/') + QLatin1String(name), QLatin1String(time));
        }
        // This is half an hour after local midnight, so a scan that tested the previous day would
        // also be caught.
        const QDateTime now(QDate(2026, 3, 15), QTime(0, 30), Qt::LocalTime);

        QStringList names;
        for (const QString &path : Automation::sources(card, todayOnly, temp.filePath(QStringLiteral("project")), now))
            names << QFileInfo(path).fileName();
        QCOMPARE(names, expected);
    }

    void refusesFolder_data()
    {
        QTest::addColumn<QString>("folder"); // relative to a scratch folder holding A/Proj; "/" as is
        QTest::addColumn<QString>("message");
        // Every refused row has the project at A/Proj; a folder equal to it, inside it or
        // containing it gets this text.
        const QString inside = QStringLiteral("Choose a camera or source folder outside the project folder.");
        const QString unavailable = QStringLiteral(
            "The source folder is unavailable. Connect the camera or choose another folder.");
        QTest::newRow("the project folder") << "A/Proj" << inside;
        // The dotted spelling resolves to A/Proj itself, so the check must compare resolved paths.
        QTest::newRow("spelled with dots") << "A/Media/../Proj/." << inside;
        QTest::newRow("inside the project") << "A/Proj/Media" << inside;
        QTest::newRow("containing the project") << "A" << inside;
        QTest::newRow("link to the project") << "ProjLink" << inside;
        // The root contains every folder, the project included.
        QTest::newRow("file-system root") << "/" << inside;
        // A/Proj2 begins with the text "A/Proj" but is not inside it; a plain string-prefix test
        // would wrongly refuse it.
        QTest::newRow("sibling with a longer name") << "A/Proj2" << QString();
        QTest::newRow("sibling") << "A/Media" << QString();
        QTest::newRow("missing") << "A/Gone" << unavailable;
        QTest::newRow("a file") << "A/file.mp4" << unavailable;
        // An empty folder is passed through as is and is reported as unavailable rather than
        // resolved against the working folder.
        QTest::newRow("empty") << "" << unavailable;
    }

    void refusesFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);

        QTemporaryDir temp;
        QDir scratch(temp.path());
        for (const char *path : {"A/Proj/Media", "A/Proj2", "A/Media"})
            QVERIFY(scratch.mkpath(QLatin1String(path)));
        makeFile(scratch.filePath(QStringLiteral("A/file.mp4")));
        QVERIFY(QFile::link(scratch.filePath(QStringLiteral("A/Proj")), scratch.filePath(QStringLiteral("ProjLink"))));

        // Relative rows are joined to the scratch folder, while "/" and the empty row are passed
        // unchanged.
        const QString path = folder.isEmpty() || folder.startsWith(QLatin1Char('/'))
            ? folder
            : temp.path() + QLatin1Char('/') + folder;
        // failureOf yields the thrown message, so an empty expected message means the scan was
        // accepted.
        QCOMPARE(test::failureOf([&] {
                     Automation::sources(path, false, scratch.filePath(QStringLiteral("A/Proj")),
                                         QDateTime::currentDateTime());
                 }),
                 message);
    }

    void unreadableFolders()
    {
        QTemporaryDir temp;
        const QString card = temp.filePath(QStringLiteral("card"));
        makeFile(card + QStringLiteral("/a.mp4"));
        makeFile(card + QStringLiteral("/locked/b.mp4"));
        makeFile(card + QStringLiteral("/z.mp4"));
        const QString locked = card + QStringLiteral("/locked");
        // Mode 000 makes the subfolder impossible to list; the scope guard restores owner read,
        // write and execute so the temporary folder can be removed afterwards.
        QVERIFY(QFile::setPermissions(locked, {}));
        auto restore = qScopeGuard(
            [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

        const test::EnforcedPermissions permissions;
        // The test is skipped when test::EnforcedPermissions reports inactive or the locked folder
        // can still be listed, since the expected failure cannot then happen.
        if (!permissions.active() || !QDir(locked).entryList(QDir::Files).isEmpty())
            QSKIP("This system lets the tests read a folder of mode 000.");
        const QString project = temp.filePath(QStringLiteral("project"));

        // A subfolder that cannot be listed fails the whole scan and names that subfolder.
        try {
            // a.mp4 and z.mp4 are readable, yet any return here fails the test: one unlistable
            // subfolder must abort the whole scan.
            const QStringList found = Automation::sources(card, false, project, QDateTime::currentDateTime());
            QFAIL(qPrintable(QStringLiteral("returned ") + found.join(QStringLiteral(", "))));
        } catch (const FileError &error) {
            // The FileError carries the locked subfolder's own path, not the card's.
            QCOMPARE(error.path(), locked);
            QCOMPARE(error.message(), QStringLiteral("Could not read the folder “%1”: Permission denied.").arg(locked));
        }

        // The source folder itself cannot be opened.
        QCOMPARE(test::failureOf([&] { Automation::sources(locked, false, project, QDateTime::currentDateTime()); }),
                 QStringLiteral("Could not read the source folder."));
    }

    // A name that is not UTF-8 opens nothing once Qt has read it: a clip the scan would take,
    // or a folder it would search, is refused by name rather than left out without a word.
    // What the scan would not take anyway passes.
    void namesThatAreNotUTF8_data()
    {
        QTest::addColumn<QByteArray>("name"); // in the card
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("todayOnly");
        QTest::addColumn<QString>("refused"); // "file", "folder" or nothing
        // The name bytes are not valid UTF-8. The file is undated only in the sense of being
        // touched to March 10, so with the day filter off it is a clip the scan would take and is
        // refused as a file.
        QTest::newRow("a clip") << QByteArray("Caf\xE9.mp4") << false << false << "file";
        // As a folder holding b.mp4, it would be searched, so it is refused as a folder.
        QTest::newRow("a folder") << QByteArray("\xC9t\xE9") << true << false << "folder";
        // Touched to March 10 while now is March 15, the clip falls outside today-only scanning
        // and passes without a word.
        QTest::newRow("a clip of another day, today only") << QByteArray("Caf\xE9.mp4") << false << true << QString();
        QTest::newRow("no media") << QByteArray("notes \xE9.txt") << false << false << QString();
        QTest::newRow("hidden") << QByteArray(".caf\xE9.mp4") << false << false << QString();
    }
    void namesThatAreNotUTF8()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(bool, todayOnly);
        QFETCH(QString, refused);
        QTemporaryDir temp;
        // Guards are destroyed in reverse order of declaration, so this removal runs before temp's
        // own cleanup.
        const auto removeFirst = qScopeGuard([&] { test::removeByBytes(temp.path()); });
        const QString card = temp.filePath(QStringLiteral("card"));
        makeFile(card + QStringLiteral("/a.mp4"));
        const QString made = card + QStringLiteral("/made");
        if (folder)
            makeFile(made + QStringLiteral("/b.mp4"));
        else
            makeFile(made);
        touch(card + QStringLiteral("/a.mp4"), QStringLiteral("2026-03-15 12:00:00"));
        // Only the renamed entry is moved back five days; a.mp4 stays at noon on March 15 so it
        // passes the today-only row.
        touch(made, QStringLiteral("2026-03-10 12:00:00"));
        // renameToBytes returns a non-empty result on success; the test stops if the rename did
        // not happen.
        QVERIFY(!test::renameToBytes(made, name).isEmpty());
        const QDateTime now(QDate(2026, 3, 15), QTime(13, 0), Qt::LocalTime);

        QStringList found;
        const QString failure = test::failureOf(
            [&] { found = Automation::sources(card, todayOnly, temp.filePath(QStringLiteral("project")), now); });
        // The message names the card by its canonical path, matching how the scan resolves the
        // source folder.
        const QString resolved = QFileInfo(card).canonicalFilePath();
        if (refused.isEmpty()) {
            QCOMPARE(failure, QString());
            QCOMPARE(found, QStringList{resolved + QStringLiteral("/a.mp4")});
        } else {
            // %1 is the undecodable name as Qt decodes it, %2 the resolved card and %3 "file" or
            // "folder".
            QCOMPARE(failure,
                     QStringLiteral("“%1” in “%2” cannot be opened: the %3 name is not UTF-8 text, as names "
                                    "copied from older systems often are, so its characters cannot be "
                                    "read. Rename the %3, for example in the file manager, then try again.")
                         .arg(QFile::decodeName(name), resolved, refused));
        }
    }

    void cancels()
    {
        QTemporaryDir temp;
        const QString card = temp.filePath(QStringLiteral("card"));
        for (int i = 0; i < 5; ++i)
            makeFile(card + QStringLiteral("/clip%1.mp4").arg(i));
        int checks = 0;
        // The callback throws on its third call. checks staying at 3 shows that the exception ends
        // the scan, with no further calls, and reaches the caller as CancellationError.
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 Automation::sources(card, false, temp.filePath(QStringLiteral("project")),
                                                     QDateTime::currentDateTime(), [&] {
                                                         if (++checks == 3)
                                                             throw CancellationError();
                                                     }));
        QCOMPARE(checks, 3);
    }

    void addingHooks_data()
    {
        // At most five hooks are chosen. In these rows the first and last candidates are always
        // kept: six candidates drop index 4, and seven drop indices 2 and 5.
        QTest::addColumn<int>("candidates");
        QTest::addColumn<QList<int>>("chosen");
        QTest::newRow("1") << 1 << QList<int>{0};
        QTest::newRow("2") << 2 << QList<int>{0, 1};
        QTest::newRow("3") << 3 << QList<int>{0, 1, 2};
        QTest::newRow("4") << 4 << QList<int>{0, 1, 2, 3};
        QTest::newRow("5") << 5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("6") << 6 << QList<int>{0, 1, 2, 3, 5};
        QTest::newRow("7") << 7 << QList<int>{0, 1, 3, 4, 6};
    }

    void addingHooks()
    {
        QFETCH(int, candidates);
        QFETCH(QList<int>, chosen);

        // Candidates interleaved with clips that may never become hooks.
        StudioProject project;
        // The still, the intro, and after the first main a zero-length main, the outro and an
        // excluded clip, all sit among the candidates. None of them may become a hook, so chosen
        // indices count mains only.
        project.assets << asset(QStringLiteral("still.jpg"), ClipRole::main, 0, true)
                       << asset(QStringLiteral("intro.mov"), ClipRole::intro);
        QList<MediaAsset> mains;
        for (int i = 0; i < candidates; ++i) {
            MediaAsset main = asset(QStringLiteral("main%1.mov").arg(i), ClipRole::main);
            main.clipStart = 1;
            // Each main gets its own trim and a crop scale, so comparing hooks field by field
            // shows they keep these settings.
            main.clipEnd = 4 + i;
            main.cropScaleValue = 1.5;
            mains << main;
            project.assets << main;
            if (i == 0)
                project.assets << asset(QStringLiteral("empty.mov"), ClipRole::main, 0)
                               << asset(QStringLiteral("outro.mov"), ClipRole::outro)
                               << asset(QStringLiteral("excluded.mov"), ClipRole::excluded);
        }

        const StudioProject result = Automation::addingHooks(project);
        // Hooks are appended after the untouched original assets.
        QCOMPARE(result.assets.size(), project.assets.size() + chosen.size());
        QCOMPARE(result.assets.mid(0, project.assets.size()), project.assets);
        QSet<QUuid> ids;
        for (const MediaAsset &existing : std::as_const(project.assets))
            ids.insert(existing.id);
        for (int j = 0; j < chosen.size(); ++j) {
            MediaAsset hook = result.assets[project.assets.size() + j];
            QCOMPARE(hook.role, ClipRole::hook);
            QVERIFY(!hook.id.isNull());
            QVERIFY2(!ids.contains(hook.id), "a hook shares an id");
            ids.insert(hook.id);
            // After taking back the main's id and role, a hook must equal its source main exactly,
            // so only the id and the role differ.
            hook.id = mains[chosen[j]].id;
            hook.role = ClipRole::main;
            QCOMPARE(hook, mains[chosen[j]]);
        }
    }

    void addingHooksLeavesProject_data()
    {
        QTest::addColumn<Roles>("roles");
        // No candidates: a still main, an intro, an outro and an excluded clip.
        QTest::newRow("no candidates") << Roles{
            {ClipRole::main, true}, {ClipRole::intro, false}, {ClipRole::outro, false}, {ClipRole::excluded, false}};
        // An existing hook, still or video, leaves the project unchanged.
        QTest::newRow("a still hook already") << Roles{{ClipRole::main, false}, {ClipRole::hook, true}};
        QTest::newRow("a video hook already")
            << Roles{{ClipRole::main, false}, {ClipRole::main, false}, {ClipRole::hook, false}};
        QTest::newRow("empty project") << Roles{};
    }

    void addingHooksLeavesProject()
    {
        QFETCH(Roles, roles);
        StudioProject project;
        for (const auto &[role, isImage] : roles)
            project.assets << asset(QStringLiteral("clip"), role, isImage ? 0 : 10, isImage);
        // StudioProject equality covers all assets, so this shows nothing was added or reordered.
        QCOMPARE(Automation::addingHooks(project), project);
    }

    void validate_data()
    {
        QTest::addColumn<Roles>("roles");
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<QString>("message"); // empty when accepted
        const QString noSequence = QStringLiteral("Import at least one sequence clip before starting.");
        const QString noVideoHook = QStringLiteral(
            "A Short needs video hooks. Select hooks or enable automatic hook selection.");
        const Roles sixHooks(6, {ClipRole::hook, false});

        // Six hooks with a Short also lack a sequence clip, yet the five-hook limit is reported
        // first.
        QTest::newRow("project's own check first") << sixHooks << true << "Choose at most five hooks.";
        QTest::newRow("empty project") << Roles{} << false << noSequence;
        QTest::newRow("only hooks and excluded clips")
            << Roles{{ClipRole::hook, false}, {ClipRole::excluded, false}} << true << noSequence;
        QTest::newRow("sequence, no Short") << Roles{{ClipRole::main, false}} << false << QString();
        QTest::newRow("intro alone is a sequence") << Roles{{ClipRole::intro, false}} << false << QString();
        QTest::newRow("Short without hooks") << Roles{{ClipRole::main, false}} << true << noVideoHook;
        QTest::newRow("Short with still hooks only")
            << Roles{{ClipRole::main, false}, {ClipRole::hook, true}, {ClipRole::hook, true}} << true << noVideoHook;
        QTest::newRow("Short with a video hook")
            << Roles{{ClipRole::main, false}, {ClipRole::hook, true}, {ClipRole::hook, false}} << true << QString();
    }

    void validate()
    {
        QFETCH(Roles, roles);
        QFETCH(bool, makeShort);
        QFETCH(QString, message);

        StudioProject project;
        project.settings.makeShort = makeShort;
        for (const auto &[role, isImage] : roles)
            project.assets << asset(QStringLiteral("clip"), role, isImage ? 0 : 10, isImage);
        QCOMPARE(test::failureOf([&] { Automation::validate(project); }), message);
    }
};

// The tests run with a core application and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Automation)
#include "tst_Automation.moc"
