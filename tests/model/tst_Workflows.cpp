/*
 * Tests workflow presets and the library file that stores them. Building a preset from a project
 * drops the values that belong to one film: title, subtitle, music, publish title, thumbnail and
 * output path. The rest is kept, and applying the preset to another project fills those kept
 * values in while the target's own per-film values stay. WorkflowStore::open and save read and
 * write Workflows.json in a folder. Open on a missing file gives an empty library and creates
 * nothing, and save creates the folder chain. Failures from a malformed document, a non-finite
 * number or an unusable folder are checked through their text, with the file on disk left as it
 * was.
 */
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "model/settings/WorkflowStore.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kinoloom;

namespace {

// Sets every per-film field and several shared ones, so a test can tell which values a preset
// drops and which it carries over.
StudioProject projectWithEverythingSet()
{
    StudioProject project;
    project.settings.title = "Trip";
    project.settings.subtitle = "Autumn";
    project.settings.music = "/music/song.m4a";
    project.settings.conversionLUT = "/luts/log.cube";
    project.settings.saturation = 1.3;
    project.settings.finalOutputPath = "/films/trip.mov";
    project.settings.exportCodec = ExportCodec::prores;
    project.publish.title = "Our trip";
    project.publish.thumbnail = "/thumbs/a.jpg";
    project.publish.description = "Three days in the hills";
    project.publish.tags = "hills, autumn";
    project.publish.privacy = "unlisted";
    project.publish.madeForKids = true;
    return project;
}

} // namespace

class tst_Workflows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captureEmptiesTheProjectsOwnValues()
    {
        const StudioProject project = projectWithEverythingSet();
        const QUuid id = QUuid::createUuid();
        // Constructing the preset from a project is the capture step; the checks below show which
        // fields it clears.
        const WorkflowPreset preset(id, "Hills", project);
        QCOMPARE(preset.id, id);
        QCOMPARE(preset.name, "Hills");
        QVERIFY(preset.settings.title.isEmpty());
        QVERIFY(preset.settings.subtitle.isEmpty());
        QVERIFY(preset.settings.music.isEmpty());
        QVERIFY(preset.publish.title.isEmpty());
        QVERIFY(preset.publish.thumbnail.isEmpty());
        // The output path is optional, so capture resets it to nullopt rather than storing an
        // empty string.
        QCOMPARE(preset.settings.finalOutputPath, std::nullopt);

        // Starting from the project's own settings and clearing only the dropped fields means the
        // whole-struct comparison proves every remaining field, saturation and codec among them,
        // came across equal.
        ProcessingSettings expectedSettings = project.settings;
        expectedSettings.title.clear();
        expectedSettings.subtitle.clear();
        expectedSettings.music.clear();
        expectedSettings.finalOutputPath.reset();
        QCOMPARE(preset.settings, expectedSettings);
        PublishSettings expectedPublish = project.publish;
        expectedPublish.title.clear();
        expectedPublish.thumbnail.clear();
        QCOMPARE(preset.publish, expectedPublish);
    }

    void applyingKeepsTheTargetsOwnValues()
    {
        const WorkflowPreset preset(QUuid::createUuid(), "Hills", projectWithEverythingSet());
        StudioProject target;
        target.name = "Other";
        target.settings.title = "Other title";
        target.publish.thumbnail = "/thumbs/other.jpg";
        target.settings.finalOutputPath = "/films/other.mp4";
        // The preset's per-film fields are empty, so the target's title, thumbnail and output path
        // survive, while its unset subtitle and music stay empty.
        const StudioProject applied = preset.applying(target);

        QCOMPARE(applied.id, target.id);
        QCOMPARE(applied.name, "Other");
        QCOMPARE(applied.settings.title, "Other title");
        QVERIFY(applied.settings.subtitle.isEmpty());
        QVERIFY(applied.settings.music.isEmpty());
        QVERIFY(applied.publish.title.isEmpty());
        QCOMPARE(applied.publish.thumbnail, "/thumbs/other.jpg");
        // Where one film goes is no place for the next one.
        QCOMPARE(applied.settings.finalOutputPath, std::optional<QString>("/films/other.mp4"));
        // Shared values come from the preset: the codec, saturation 1.3, privacy and the
        // made-for-kids flag, none of which the target set.
        QCOMPARE(applied.settings.exportCodec, std::optional(ExportCodec::prores));
        QCOMPARE(applied.settings.saturation, 1.3);
        QCOMPARE(applied.publish.privacy, "unlisted");
        QVERIFY(applied.publish.madeForKids);

        const StudioProject source = projectWithEverythingSet();
        // Capturing a project and applying the preset back to that same project gives it back
        // equal, because the cleared fields are refilled from the target.
        QCOMPARE(WorkflowPreset(QUuid::createUuid(), "Same", source).applying(source), source);
    }

    void missingFileGivesAnEmptyLibraryAndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("not/yet");
        // Open on a folder that does not exist returns a default library rather than failing.
        QCOMPARE(WorkflowStore::open(folder), WorkflowLibrary());
        // Even the first missing level is absent afterwards, so open creates no folders on the
        // way.
        QVERIFY(!QFileInfo::exists(dir.filePath("not")));
    }

    void saveCreatesTheFolderAndReadsBackEqual()
    {
        QTemporaryDir dir;
        // Three missing levels below the temporary folder check that save creates the whole chain.
        const QString folder = dir.filePath("a/b/Kinoloom");
        WorkflowLibrary library;
        library.workflows = {WorkflowPreset(QUuid::createUuid(), "One", projectWithEverythingSet()),
                             WorkflowPreset(QUuid::createUuid(), "Two", StudioProject())};
        WorkflowStore::save(library, folder);
        const QJsonObject top =
            QJsonDocument::fromJson(test::readFile(QDir(folder).filePath("Workflows.json"))).object();
        // With no selection set, the top object holds only the workflows key, so no null
        // lastSelectedID is written.
        QCOMPARE(top.keys(), QStringList{"workflows"});
        QCOMPARE(WorkflowStore::open(folder), library);

        // Selecting the second preset makes the next save write lastSelectedID.
        library.lastSelectedID = library.workflows.at(1).id;
        WorkflowStore::save(library, folder);
        const QByteArray text = test::readFile(QDir(folder).filePath("Workflows.json"));
        // The selection is written upper-case and without braces, the form the search text is
        // built in here.
        QVERIFY(text.contains(library.lastSelectedID->toString(QUuid::WithoutBraces).toUpper().toUtf8()));
        QCOMPARE(WorkflowStore::open(folder), library);
    }

    // Each row is a file's bytes plus a fragment of the expected failure, empty when open must
    // succeed. Lower-case UUIDs and a null selection are read, a braced UUID is refused, and a
    // missing workflows member is an error. An empty settings object fails with the full path of a
    // missing member.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty list") << QByteArray(R"({"workflows": []})") << QString();
        QTest::newRow("null selection") << QByteArray(R"({"workflows": [], "lastSelectedID": null})") << QString();
        QTest::newRow("lower-case selection")
            << QByteArray(R"({"workflows": [], "lastSelectedID": "6f9619ff-8b86-d011-b42d-00c04fc964ff"})")
            << QString();
        QTest::newRow("no workflows") << QByteArray(R"({"lastSelectedID": null})")
                                      << "The member “workflows” is missing.";
        QTest::newRow("braced selection")
            << QByteArray(R"({"workflows": [], "lastSelectedID": "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})")
            << "The member “lastSelectedID” is not a UUID";
        QTest::newRow("workflow with empty settings")
            << QByteArray(R"({"workflows": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "name": "x",
                              "settings": {}}]})")
            << "The member “workflows[0].settings.conversionLUT” is missing.";
    }
    void documents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath("Workflows.json"), bytes));
        // failureOf runs the call and gives its failure text, or an empty string when nothing
        // failed.
        const QString message = test::failureOf([&] { WorkflowStore::open(dir.path()); });
        // A failure must name both the problem and the file it came from.
        if (failure.isEmpty())
            QCOMPARE(message, QString());
        else
            QVERIFY2(message.contains(failure) && message.contains("Workflows.json"), qPrintable(message));
        // Open only reads: the bytes on disk are unchanged whether it succeeded or failed.
        QCOMPARE(test::readFile(dir.filePath("Workflows.json")), bytes);
    }

    void nonFiniteValueFailsTheSaveAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        WorkflowLibrary library;
        library.workflows = {WorkflowPreset(QUuid::createUuid(), "One", StudioProject())};
        WorkflowStore::save(library, dir.path());
        const QByteArray before = test::readFile(dir.filePath("Workflows.json"));
        // JSON has no NaN, so the second save must fail and name the offending field by its path.
        library.workflows[0].settings.gamma = std::numeric_limits<double>::quiet_NaN();
        const QString failure = test::failureOf([&] { WorkflowStore::save(library, dir.path()); });
        QVERIFY2(failure.contains("workflows[0].settings.gamma"), qPrintable(failure));
        // The failed save leaves the earlier file byte for byte, so a bad value never replaces a
        // readable library.
        QCOMPARE(test::readFile(dir.filePath("Workflows.json")), before);
    }

    void saveBelowAFileFails()
    {
        QTemporaryDir dir;
        // A plain file stands where a folder must go, so plain/Kinoloom cannot be created; the
        // failure text must name that path.
        QVERIFY(test::writeFile(dir.filePath("plain"), "x"));
        const QString failure = test::failureOf(
            [&] { WorkflowStore::save(WorkflowLibrary(), dir.filePath("plain/Kinoloom")); });
        QVERIFY2(failure.contains("plain/Kinoloom"), qPrintable(failure));
    }

    void applicationDataFolderIsBelowTheDataHome()
    {
        QTemporaryDir dir;
        // The previous value is kept so the environment can be restored; a null result means the
        // variable was unset, which is told apart from set but empty.
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        const QString folder = WorkflowStore::applicationSupportDirectory();
        if (previous.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previous);
        // The folder is the data home plus Kinoloom, and asking for it creates nothing on disk.
        QCOMPARE(folder, dir.filePath("Kinoloom"));
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop the stores and awaits need
// without a GUI.
QTEST_GUILESS_MAIN(tst_Workflows)
#include "tst_Workflows.moc"
