/*
 * Qt tests that drive ProjectStore's create, open and save against temporary folders and check the
 * project JSON file they produce or reject. fullProject fills every part of the format, validFile
 * is a minimal file that opens, and variantOf turns it into malformed or extended variants. Each
 * test writes bytes or saves a project, then reads the file back with the test helpers and
 * compares fields, member keys or raw text. Failures are captured as message text by
 * test::failureOf. Every failing open or save is also checked to leave the old file byte for byte
 * and to add no other entry to the folder.
 */
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "model/json/Json.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace kinoloom;

namespace {

// A project that uses every part of the file format.
StudioProject fullProject()
{
    StudioProject project;
    project.name = QStringLiteral("Autumn trip");
    // The code below indexes assets 0 to 4, so this needs allClipRoles to return at least five
    // roles; each role gets one clip.
    const QList<ClipRole> roles = allClipRoles();
    for (qsizetype i = 0; i < roles.size(); ++i) {
        // Durations grow from 3.5 by one per clip, and the seventh argument alternates by index
        // parity: clip 0 gets true, clip 1 false.
        MediaAsset asset = MediaAsset::create(QStringLiteral("/clips/%1.mov").arg(i), QStringLiteral("%1.mov").arg(i),
                                              3.5 + double(i), 3840, 2160, 29.97, i % 2 == 0, false);
        asset.role = roles.at(i);
        project.assets.append(asset);
    }
    // Clip 0 carries an empty default grade and clip 1 a grade built from settings plus a LUT, so
    // both shapes of a present grade are written.
    project.assets[0].grade = ClipGrade();
    project.assets[1].grade = ClipGrade::fromSettings(ProcessingSettings());
    project.assets[1].grade->stylishLUT = QStringLiteral("/luts/film.cube");
    // Trim points and a crop scale on clip 2; clip 2 is also where the NaN test later puts its bad
    // clipEnd.
    project.assets[2].clipStart = 0.5;
    project.assets[2].clipEnd = 2.25;
    project.assets[2].setCropScale(1.5);
    // Clip 3 takes the prepared-media members and clip 4 the thumbnail and import identity, so
    // every optional asset member appears somewhere.
    project.assets[3].preparation = QStringLiteral("Prepared");
    project.assets[3].preparedPath = QStringLiteral("/p/Cache/Render/Prepared/k.mkv");
    project.assets[3].preparationKey = QStringLiteral("k");
    project.assets[4].thumbnail = QStringLiteral("/p/Cache/4.jpg");
    project.assets[4].importIdentity = QStringLiteral("identity");
    // The still has zero duration and frame rate and a true final flag, unlike every clip before
    // it.
    MediaAsset still = MediaAsset::create(QStringLiteral("/stills/a.jpg"), QStringLiteral("a.jpg"), 0, 4000, 3000, 0,
                                          false, true);
    project.assets.append(still);

    // One export with a thumbnail list and no upload data, one with upload members and no
    // thumbnails, so both forms are round-tripped.
    ExportRecord plain = ExportRecord::create(QStringLiteral("4K movie"), QStringLiteral("/p/Exports/a/Movie-4K.mp4"),
                                              61.5, {QStringLiteral("/p/Exports/a/t1.jpg")});
    ExportRecord uploaded = ExportRecord::create(QStringLiteral("Short"), QStringLiteral("/p/Exports/b/Short.mp4"), 30);
    uploaded.videoID = QStringLiteral("abc");
    uploaded.uploadState = QStringLiteral("Video created · processing not checked");
    uploaded.uploadSession = QStringLiteral("https://upload.example/session");
    uploaded.uploadFingerprint = QStringLiteral("ff00");
    uploaded.renderFingerprint = QStringLiteral("ee11");
    project.exports = {plain, uploaded};
    // A resume state with mixed flags, so a swapped or dropped flag would change the reopened
    // project.
    project.resumeState = RenderResumeState{false, true, true, true};
    AutomationOptions automation;
    automation.sourceFolder = QStringLiteral("/media/CAMERA/DCIM");
    automation.todayOnly = false;
    automation.automaticHooks = true;
    automation.upload = true;
    project.automation = automation;
    return project;
}

// Minimal file that opens: schema 1, one asset, no exports, and none of settings, publish,
// specifics, resumeState or automation, so it reads as a project that inherits the film's own
// values.
const char *validFile = R"({
    "schemaVersion": 1, "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "name": "Trip",
    "assets": [{"id": "0F9619FF-8B86-D011-B42D-00C04FC964FF", "path": "/a.mov", "name": "a.mov",
                "duration": 10, "width": 320, "height": 180, "fps": 30, "hasAudio": false,
                "isImage": false, "role": "Main", "preparation": "Original"}],
    "exports": []
})";

// Parses validFile, lets the caller edit the object, and serializes it again; QJsonObject keeps
// keys sorted, so the bytes differ from validFile even when nothing is changed.
QByteArray variantOf(const std::function<void(QJsonObject &)> &change)
{
    QJsonObject object = QJsonDocument::fromJson(validFile).object();
    change(object);
    return QJsonDocument(object).toJson();
}

} // namespace

// Each slot is one test case run by QTest; the _data slot feeds rows to the slot of the same name
// without the suffix.
class tst_ProjectStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createMakesTheFolderLayout()
    {
        QTemporaryDir dir;
        // The parent folders do not exist yet, so create has to make the whole chain.
        const QString folder = dir.filePath("films/2026/Trip");
        const StudioProject created = ProjectStore::create(folder, "Trip");
        QCOMPARE(created.name, "Trip");
        QCOMPARE(test::entries(folder), (QStringList{"Cache", "Exports", "Jobs", "Media", "Project.kinoloom.json"}));
        // Reopening gives back exactly the returned project, so create writes what it returns.
        QCOMPARE(ProjectStore::open(folder), created);
    }

    void createRefusesAnExistingProject()
    {
        QTemporaryDir dir;
        // Unparseable content shows that create refuses because the file exists, before reading
        // it.
        const QByteArray before = "not even JSON";
        QVERIFY(test::writeFile(dir.filePath(ProjectStore::filename), before));
        QCOMPARE(test::failureOf([&] { ProjectStore::create(dir.path(), "Other"); }),
                 "A project already exists here. Open it instead.");
        QCOMPARE(test::readFile(dir.filePath(ProjectStore::filename)), before);
        // Besides keeping the old bytes, the refusal makes none of the subfolders a new project
        // gets.
        QCOMPARE(test::entries(dir.path()), QStringList{ProjectStore::filename});
    }

    void roundTripKeepsEverythingButTheSharedSettings()
    {
        QTemporaryDir dir;
        StudioProject project = fullProject();
        project.settings.title = "Sommer in Köln";
        project.settings.subtitle = "August";
        project.settings.music = "/music/song.m4a";
        project.settings.finalOutputPath = "/films/Sommer.mp4";
        project.settings.saturation = 1.5;
        project.publish.title = "Ein Sommer";
        project.publish.thumbnail = "/p/Exports/a/t1.jpg";
        project.publish.privacy = "public";
        ProjectStore::save(project, dir.path());

        const QByteArray text = test::readFile(dir.filePath(ProjectStore::filename));
        const QJsonObject top = QJsonDocument::fromJson(text).object();
        // Only these eight top-level members are written; settings and publish never appear under
        // their own names.
        QCOMPARE(top.keys(),
                 (QStringList{"assets", "automation", "exports", "id", "name", "resumeState", "schemaVersion",
                              "specifics"}));
        QCOMPARE(top.value("automation").toObject().keys(),
                 (QStringList{"automaticHooks", "sourceFolder", "todayOnly", "upload", "validateClips"}));
        // Four values come from the settings (title, subtitle, music, finalOutputPath) and two
        // from publish, its title stored as videoTitle and its thumbnail.
        QCOMPARE(top.value("specifics").toObject().keys(),
                 (QStringList{"finalOutputPath", "music", "subtitle", "thumbnail", "title", "videoTitle"}));
        QVERIFY(!text.contains("\"settings\""));
        QVERIFY(!text.contains("\"publish\""));
        // Saturation and privacy are set above, yet no trace of the broader settings or publish
        // choices reaches the text.
        QVERIFY(!text.contains("audioPercent"));
        QVERIFY(!text.contains("privacy"));
        // Sorted members as written, not only as read: "assets" comes first in the text.
        QVERIFY(text.indexOf("\"assets\"") < text.indexOf("\"exports\""));
        QVERIFY(text.indexOf("\"name\"") < text.indexOf("\"schemaVersion\""));
        // The id is written in json::uuidText form, the same text open accepts.
        QVERIFY(text.contains(json::uuidText(project.id).toUtf8()));

        // The film's own six come back; every other choice is the default.
        const StudioProject opened = ProjectStore::open(dir.path());
        // Expected values are defaults plus only the film's own members; saturation 1.5 and
        // privacy public are lost by design.
        ProcessingSettings settings;
        settings.title = project.settings.title;
        settings.subtitle = project.settings.subtitle;
        settings.music = project.settings.music;
        settings.finalOutputPath = project.settings.finalOutputPath;
        PublishSettings publish;
        publish.title = project.publish.title;
        publish.thumbnail = project.publish.thumbnail;
        QCOMPARE(opened.settings, settings);
        QCOMPARE(opened.publish, publish);
        QVERIFY(!opened.inheritsSpecifics);
        // With settings and publish replaced by what comes back, whole-project equality shows
        // every other member survived the round trip.
        project.settings = settings;
        project.publish = publish;
        QCOMPARE(opened, project);

        // No output path stays none, not an empty one.
        project.settings.finalOutputPath.reset();
        ProjectStore::save(project, dir.path());
        QCOMPARE(ProjectStore::open(dir.path()).settings.finalOutputPath, std::nullopt);
    }

    // Every project made before the film's own values were kept: it opens as it did and is saved
    // as it was until the session has given it those values.
    void aFileWithoutTheFilmsOwnValuesInheritsThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(ProjectStore::filename);
        // validFile has no specifics member, so the opened project is marked as inheriting and
        // holds plain defaults.
        QVERIFY(test::writeFile(path, validFile));
        StudioProject opened = ProjectStore::open(dir.path());
        QVERIFY(opened.inheritsSpecifics);
        QCOMPARE(opened.settings, ProcessingSettings());
        QCOMPARE(opened.publish, PublishSettings());

        // Saving an inheriting project leaves specifics out, so the old file stays in its old
        // shape and reopens equal.
        ProjectStore::save(opened, dir.path());
        const QByteArray old = test::readFile(path);
        QVERIFY(!old.contains("specifics"));
        QCOMPARE(ProjectStore::open(dir.path()), opened);

        // Once the flag is cleared, the save adds specifics.
        opened.inheritsSpecifics = false;
        opened.settings.title = "Sommer in Köln";
        ProjectStore::save(opened, dir.path());
        QJsonObject saved = QJsonDocument::fromJson(test::readFile(path)).object();
        QCOMPARE(saved.value("specifics").toObject().value("title"), QJsonValue("Sommer in Köln"));
        // With specifics removed the text equals the earlier save, so specifics is the only
        // difference and json::prettyText matches save's format.
        saved.remove("specifics");
        QCOMPARE(json::prettyText(saved), old);
    }

    void handWrittenSettingsAndPublishAreRead()
    {
        QTemporaryDir dir;
        ProcessingSettings settings;
        settings.title = "Hand made";
        settings.fps = 25;
        PublishSettings publish;
        publish.tags = "a, b";
        publish.title = "Hand made too";
        // Settings and publish written by hand in their own toJson form are read even though save
        // never writes them; a null resumeState reads as none.
        QVERIFY(test::writeFile(dir.filePath(ProjectStore::filename), variantOf([&](QJsonObject &o) {
                                    o.insert("settings", settings.toJson());
                                    o.insert("publish", publish.toJson());
                                    o.insert("resumeState", QJsonValue::Null);
                                })));
        StudioProject opened = ProjectStore::open(dir.path());
        QCOMPARE(opened.settings, settings);
        QCOMPARE(opened.publish, publish);
        QVERIFY(!opened.resumeState);
        // Without a specifics member the project still inherits, whatever settings and publish
        // say.
        QVERIFY(opened.inheritsSpecifics);

        // The film's own member goes over what the settings say of it.
        QVERIFY(test::writeFile(dir.filePath(ProjectStore::filename), variantOf([&](QJsonObject &o) {
                                    o.insert("settings", settings.toJson());
                                    o.insert("publish", publish.toJson());
                                    o.insert("specifics",
                                             QJsonObject{{"title", "Own title"},
                                                         {"subtitle", ""},
                                                         {"music", ""},
                                                         {"videoTitle", ""},
                                                         {"thumbnail", ""}});
                                })));
        opened = ProjectStore::open(dir.path());
        QVERIFY(!opened.inheritsSpecifics);
        QCOMPARE(opened.settings.title, "Own title");
        QCOMPARE(opened.settings.fps, 25);
        QCOMPARE(opened.publish.title, QString());
        QCOMPARE(opened.publish.tags, "a, b");
    }

    void brokenFilesFailAndStayAsTheyWere_data()
    {
        // Each row pairs file bytes with a fragment that must appear in the failure message.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray valid(validFile);
        QTest::newRow("empty file") << QByteArray() << "“Project.kinoloom.json” is empty.";
        // The first half of the valid text, which ends inside an object.
        QTest::newRow("truncated JSON") << valid.left(valid.size() / 2) << "“Project.kinoloom.json” is not valid JSON";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "does not hold a JSON object";
        QTest::newRow("name of wrong type") << variantOf([](QJsonObject &o) { o.insert("name", 7); })
                                            << "The member “name” should be a string but is a number.";
        QTest::newRow("unknown role") << variantOf([](QJsonObject &o) {
            QJsonArray assets = o.value("assets").toArray();
            QJsonObject asset = assets.at(0).toObject();
            asset.insert("role", "End");
            assets.replace(0, asset);
            o.insert("assets", assets);
        }) << "The member “assets[0].role” has the unknown value “End”.";
        // Only the bare UUID form is accepted; braces make the id fail.
        QTest::newRow("braced UUID") << variantOf([](QJsonObject &o) {
            o.insert("id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        }) << "The member “id” is not a UUID";
        QTest::newRow("missing assets") << variantOf([](QJsonObject &o) { o.remove("assets"); })
                                        << "The member “assets” is missing.";
        QTest::newRow("missing exports") << variantOf([](QJsonObject &o) { o.remove("exports"); })
                                         << "The member “exports” is missing.";
        // resumeState is optional, but when present all its flags are required.
        QTest::newRow("resume state incomplete") << variantOf([](QJsonObject &o) {
            o.insert("resumeState", QJsonObject{{"preview", true}, {"prepareOnly", false}});
        }) << "The member “resumeState.resumeFromRender” is missing.";
        // Of the three members missing here, validateClips is the one named in the message.
        QTest::newRow("automated-run choices incomplete") << variantOf([](QJsonObject &o) {
            o.insert("automation", QJsonObject{{"sourceFolder", "/camera"}, {"todayOnly", true}});
        }) << "The member “automation.validateClips” is missing.";
        QTest::newRow("film's own values incomplete") << variantOf([](QJsonObject &o) {
            o.insert("specifics", QJsonObject{{"title", "T"}, {"subtitle", ""}, {"music", ""}, {"thumbnail", ""}});
        }) << "The member “specifics.videoTitle” is missing.";
        // finalOutputPath may be left out of specifics, but when present it must be a string.
        QTest::newRow("film's output path of wrong type") << variantOf([](QJsonObject &o) {
            o.insert("specifics",
                     QJsonObject{{"title", ""},
                                 {"subtitle", ""},
                                 {"music", ""},
                                 {"videoTitle", ""},
                                 {"thumbnail", ""},
                                 {"finalOutputPath", 3}});
        }) << "The member “specifics.finalOutputPath” should be a string";
        // Only version 1 opens; both a newer and a lower version are refused with the number
        // shown.
        QTest::newRow("schema version 2")
            << variantOf([](QJsonObject &o) { o.insert("schemaVersion", 2); }) << "Unsupported project version 2.";
        QTest::newRow("schema version 0")
            << variantOf([](QJsonObject &o) { o.insert("schemaVersion", 0); }) << "Unsupported project version 0.";
        // 4294967297 is 2^32 + 1, whose low 32 bits equal 1, so this row shows the version is not
        // cut to 32 bits and mistaken for the supported one.
        QTest::newRow("schema version beyond 32 bits")
            << variantOf([](QJsonObject &o) { o.insert("schemaVersion", qint64(4294967297)); })
            << "Unsupported project version 4294967297.";
    }
    void brokenFilesFailAndStayAsTheyWere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(ProjectStore::filename);
        QVERIFY(test::writeFile(path, bytes));
        const QString failure = test::failureOf([&] { ProjectStore::open(dir.path()); });
        // QVERIFY2 prints the real message when the fragment is absent.
        QVERIFY2(failure.contains(message), qPrintable(failure));
        // A failed open must neither rewrite nor tidy the file and must add no entry next to it.
        QCOMPARE(test::readFile(path), bytes);
        QCOMPARE(test::entries(dir.path()), QStringList{ProjectStore::filename});
    }

    void missingProjectFileNamesTheFile()
    {
        QTemporaryDir dir;
        const QString failure = test::failureOf([&] { ProjectStore::open(dir.path()); });
        // With no file at all, the message carries the full path of the expected file.
        QVERIFY2(failure.contains(dir.filePath(ProjectStore::filename)), qPrintable(failure));
    }

    // Another program writes dates with more than milliseconds; saving must not round them.
    void aDateFinerThanMillisecondsSavesBackAsItWas()
    {
        QTemporaryDir dir;
        const QByteArray written = variantOf([](QJsonObject &object) {
            // The created value has microseconds; an open and save with no change must keep them.
            QJsonObject record{{"id", "1F9619FF-8B86-D011-B42D-00C04FC964FF"},
                               {"created", 787012345.678901},
                               {"kind", "Preview"},
                               {"path", "/p/Exports/a/Preview.mp4"},
                               {"duration", 5},
                               {"thumbnails", QJsonArray()}};
            object.insert("exports", QJsonArray{record});
        });
        QVERIFY(test::writeFile(dir.filePath(ProjectStore::filename), written));
        ProjectStore::save(ProjectStore::open(dir.path()), dir.path());
        const QJsonObject saved =
            QJsonDocument::fromJson(test::readFile(dir.filePath(ProjectStore::filename))).object();
        // Both the parsed double and the literal digits in the text are checked, so a save that
        // printed fewer digits would fail here.
        QCOMPARE(saved.value("exports").toArray().at(0).toObject().value("created").toDouble(), 787012345.678901);
        QVERIFY(test::readFile(dir.filePath(ProjectStore::filename)).contains("787012345.678901"));
    }

    void schemaVersionIsSavedAsItStands()
    {
        QTemporaryDir dir;
        StudioProject project;
        // Save writes the version the project holds, even one open would refuse.
        project.schemaVersion = 2;
        ProjectStore::save(project, dir.path());
        const QJsonObject top = QJsonDocument::fromJson(test::readFile(dir.filePath(ProjectStore::filename))).object();
        QCOMPARE(top.value("schemaVersion"), QJsonValue(2));
        // A default project has no resume state, and then the member is left out, not written as
        // null.
        QVERIFY(!top.contains("resumeState"));
    }

    // Qt would write a NaN as null, and the next open would then fail on that member.
    void nonFiniteValueFailsTheSaveAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        StudioProject project = fullProject();
        ProjectStore::save(project, dir.path());
        const QByteArray before = test::readFile(dir.filePath(ProjectStore::filename));

        // The message names the member by its path in the file, here assets[2].clipEnd.
        project.assets[2].clipEnd = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(test::failureOf([&] { ProjectStore::save(project, dir.path()); }),
                 "Could not save “Project.kinoloom.json”: the member “assets[2].clipEnd” is not a finite number.");
        project.assets[2].clipEnd = 2;
        // Infinity is refused like NaN, named here as exports[0].duration.
        project.exports[0].duration = std::numeric_limits<double>::infinity();
        QVERIFY(test::failureOf([&] { ProjectStore::save(project, dir.path()); }).contains("exports[0].duration"));

        // Neither refused save touched the file written earlier or left another entry.
        QCOMPARE(test::readFile(dir.filePath(ProjectStore::filename)), before);
        QCOMPARE(test::entries(dir.path()), QStringList{ProjectStore::filename});
    }

    // A NaN in the settings does not stop a save, because the settings are not part of the file.
    void settingsAreNotEncoded()
    {
        QTemporaryDir dir;
        StudioProject project;
        // The NaN lies in settings, which save never encodes, so the save succeeds and the file
        // reopens.
        project.settings.saturation = std::numeric_limits<double>::quiet_NaN();
        ProjectStore::save(project, dir.path());
        QCOMPARE(ProjectStore::open(dir.path()).id, project.id);
    }

    void saveIntoAFolderThatIsAFileFails()
    {
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath("plain");
        QVERIFY(test::writeFile(notAFolder, "x"));
        // Saving where a plain file stands fails and leaves that file's bytes alone.
        QVERIFY(!test::failureOf([&] { ProjectStore::save(StudioProject(), notAFolder); }).isEmpty());
        QCOMPARE(test::readFile(notAFolder), QByteArray("x"));
        // create fails too when a path component is a file.
        QVERIFY(!test::failureOf([&] { ProjectStore::create(dir.filePath("plain/Trip"), "Trip"); }).isEmpty());
    }

    // chmod does not stop root, and the tests may run as root: a write that fails for
    // everybody is one that exceeds the file-size limit, as on a full disk.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        StudioProject project = fullProject();
        ProjectStore::save(project, dir.path());
        const QByteArray before = test::readFile(dir.filePath(ProjectStore::filename));
        // Fifty more copies of the first asset make the new text longer than the file already
        // saved.
        for (int i = 0; i < 50; ++i)
            project.assets.append(project.assets.first());

        // Zero-initialized so getrlimit fills a clean struct.
        struct rlimit original
        {
        };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
        // Ignoring SIGXFSZ keeps the process alive when the limit is hit, so the write returns an
        // error instead of killing the test.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = original;
        // The limit equals the size of the file already saved, so the larger new text cannot be
        // written in full.
        tight.rlim_cur = rlim_t(before.size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const QString failure = test::failureOf([&] { ProjectStore::save(project, dir.path()); });
        // Limit and handler are restored before any check, since a failing QVERIFY returns at once
        // and would leave them in force.
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);

        // The failure is reported as a save error and the old bytes and folder contents stay as
        // they were.
        QVERIFY2(failure.startsWith("Could not save"), qPrintable(failure));
        QCOMPARE(test::readFile(dir.filePath(ProjectStore::filename)), before);
        QCOMPARE(test::entries(dir.path()), QStringList{ProjectStore::filename});
    }

    void readOnlyFolderKeepsTheOldFile()
    {
        // The superuser can write into a folder without write permission, so this case cannot fail
        // then.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders; failedWriteKeepsTheOldFile covers the failure");
        QTemporaryDir dir;
        const QString folder = dir.filePath("Trip");
        const StudioProject project = ProjectStore::create(folder, "Trip");
        const QByteArray before = test::readFile(ProjectStore::filePath(folder));
        // The folder keeps read and search but loses write permission for its owner.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        StudioProject renamed = project;
        renamed.name = "Renamed";
        const QString failure = test::failureOf([&] { ProjectStore::save(renamed, folder); });
        // Write permission comes back before the checks, so QTemporaryDir can remove the folder
        // whatever the result.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(failure.startsWith("Could not save"), qPrintable(failure));
        QCOMPARE(test::readFile(ProjectStore::filePath(folder)), before);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(tst_ProjectStore)
#include "tst_ProjectStore.moc"
