/*
 * Tests the settings store that reads and writes SoftwareSettings.json in a given folder, and the
 * tool paths and recent-project list kept in a QSettings file. Each test works inside its own
 * QTemporaryDir, so nothing is shared between tests and no real settings are read or changed. The
 * tests check that opening never creates anything, that saving creates missing folders, and that a
 * failed open or save leaves the file's bytes as they were. Range checking is a separate step:
 * open hands back what the file holds, and outOfRange::clamp then fixes values and names the keys
 * it changed.
 */
#include "model/ProjectStore.h"
#include "model/RecentProjects.h"
#include "model/StudioError.h"
#include "model/ToolPaths.h"
#include "model/settings/OutOfRangeValues.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kinoloom;

class tst_SoftwareSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFileGivesTheDefaultsAndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Kinoloom");
        const SoftwareSettings settings = SoftwareSettingsStore::open(folder);
        QCOMPARE(settings.processing, ProcessingSettings());
        QCOMPARE(settings.publish.privacy, "private");
        QVERIFY(!settings.lastClipPath);
        // Opening with no file must have no side effect; the folder is only made by save.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void saveCreatesTheFolderAndReadsBackEqual()
    {
        QTemporaryDir dir;
        // Three missing folder levels, so save has to create the whole path, not only the last
        // folder.
        const QString folder = dir.filePath("deep/er/Kinoloom");
        SoftwareSettings settings;
        SoftwareSettingsStore::save(settings, folder);
        const QString path = QDir(folder).filePath("SoftwareSettings.json");
        // keys() comes back sorted; a default object writes only these two keys, so unset optional
        // fields such as lastClipPath are left out rather than written empty.
        QCOMPARE(QJsonDocument::fromJson(test::readFile(path)).object().keys(), (QStringList{"processing", "publish"}));
        QCOMPARE(SoftwareSettingsStore::open(folder), settings);

        // These fields differ from the defaults, and lastClipPath was absent before, so this
        // checks that a value set later is written and read back too.
        settings.lastClipPath = "/clips/a.mov";
        settings.processing.setExportCodec(ExportCodec::av1);
        settings.publish.tags = "x";
        SoftwareSettingsStore::save(settings, folder);
        QCOMPARE(SoftwareSettingsStore::open(folder), settings);
    }

    void fileWithoutPublishDoesNotOpen()
    {
        QTemporaryDir dir;
        QJsonObject object = SoftwareSettings().toJson();
        object.remove("publish");
        const QByteArray bytes = QJsonDocument(object).toJson();
        QVERIFY(test::writeFile(dir.filePath("SoftwareSettings.json"), bytes));
        // failureOf returns the error text thrown by the call; it must name both the file and the
        // missing key.
        const QString failure = test::failureOf([&] { SoftwareSettingsStore::open(dir.path()); });
        QVERIFY2(failure.contains("SoftwareSettings.json") && failure.contains("“publish” is missing"),
                 qPrintable(failure));
        // A failed open must not rewrite or repair the file it could not read.
        QCOMPARE(test::readFile(dir.filePath("SoftwareSettings.json")), bytes);
    }

    void nonFiniteValueFailsTheSaveAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        SoftwareSettings settings;
        SoftwareSettingsStore::save(settings, dir.path());
        const QByteArray before = test::readFile(dir.filePath("SoftwareSettings.json"));
        // Infinity has no JSON form; the save must fail and name the field by its dotted path.
        settings.processing.stillDuration = std::numeric_limits<double>::infinity();
        const QString failure = test::failureOf([&] { SoftwareSettingsStore::save(settings, dir.path()); });
        QVERIFY2(failure.contains("processing.stillDuration"), qPrintable(failure));
        // The earlier file is kept byte for byte, so a failed save must not leave a partly written
        // file.
        QCOMPARE(test::readFile(dir.filePath("SoftwareSettings.json")), before);
    }

    // How much a project's caches may hold: left out of older files, which take the default; a
    // value outside the range the program works in takes the nearest one, and is named.
    void theRenderCacheBudgetIsTheUsersWithinItsRange_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("clamped");
        // 1 << 30 is 1073741824 bytes; the rows imply a range of 1 to 65536 GiB and a default of
        // 12 GiB.
        const qint64 gibibyte = qint64(1) << 30;
        QTest::newRow("left out") << QJsonValue(QJsonValue::Undefined) << 12 * gibibyte << false;
        QTest::newRow("20 GiB") << QJsonValue(20) << 20 * gibibyte << false;
        // 0.5 GiB is below the lowest value, so it is raised to 1 GiB and reported; -3 is raised
        // the same way.
        QTest::newRow("half a GiB") << QJsonValue(0.5) << gibibyte << true;
        QTest::newRow("negative") << QJsonValue(-3) << gibibyte << true;
        // 1e20 is lowered to the top of the range: 65536 GiB, which is 2^46 bytes.
        QTest::newRow("beyond any disk") << QJsonValue(1e20) << 65536 * gibibyte << true;
    }
    void theRenderCacheBudgetIsTheUsersWithinItsRange()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(qint64, budget);
        QFETCH(bool, clamped);
        QTemporaryDir dir;
        QJsonObject object = SoftwareSettings().toJson();
        // An Undefined value inserts nothing, which stands for an older file without the key.
        if (!stored.isUndefined())
            object.insert("renderCacheGiB", stored);
        QVERIFY(test::writeFile(dir.filePath("SoftwareSettings.json"), QJsonDocument(object).toJson()));
        SoftwareSettings settings = SoftwareSettingsStore::open(dir.path());
        // The clamp reports "renderCacheGiB" only when it had to change the value; a value already
        // in range, or a missing key, gives an empty list.
        QCOMPARE(outOfRange::clamp(settings), clamped ? QStringList{"renderCacheGiB"} : QStringList());
        QCOMPARE(settings.renderCacheBudget(), budget);
        SoftwareSettingsStore::save(settings, dir.path());
        QCOMPARE(SoftwareSettingsStore::open(dir.path()), settings);
        // The key is written back only when the file had it: for "left out" the budget reads as 12
        // GiB, yet the saved file still lacks the key.
        QCOMPARE(QJsonDocument::fromJson(test::readFile(dir.filePath("SoftwareSettings.json")))
                     .object()
                     .contains("renderCacheGiB"),
                 !stored.isUndefined());
    }

    // --- tool paths ------------------------------------------------------------------------

    void toolPathsInTheUserSettings()
    {
        QTemporaryDir dir;
        // An INI file in the temporary folder keeps the platform's default settings store out of
        // the test.
        QSettings settings(dir.filePath("user.ini"), QSettings::IniFormat);
        // An empty store gives the built-in default path.
        QCOMPARE(ToolPaths::load(settings).gyroflow, "/opt/Gyroflow/Gyroflow");

        ToolPaths paths;
        paths.gyroflow = "/usr/local/bin/gyroflow";
        paths.store(settings);
        // Tool paths are stored as one compact JSON object under the "ToolPaths" key.
        QCOMPARE(settings.value("ToolPaths").toByteArray(), QByteArray(R"({"gyroflow":"/usr/local/bin/gyroflow"})"));
        QCOMPARE(ToolPaths::load(settings), paths);

        // An object with no known key, or bytes that are not JSON, load as the defaults instead of
        // failing.
        settings.setValue("ToolPaths", QByteArray(R"({"path":"/elsewhere"})"));
        QCOMPARE(ToolPaths::load(settings), ToolPaths());
        settings.setValue("ToolPaths", QByteArray("not JSON"));
        QCOMPARE(ToolPaths::load(settings), ToolPaths());
    }

    // --- recent projects -------------------------------------------------------------------

    void rememberedPutsTheFolderInFrontOnce()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("user.ini"), QSettings::IniFormat);
        QVERIFY(RecentProjects::storedPaths(settings).isEmpty());
        QStringList paths = RecentProjects::remembered({}, "/films/a");
        paths = RecentProjects::remembered(paths, "/films/b");
        // This spelling names the same folder as "/films/a", so it replaces that entry and moves
        // to the front, keeping the new spelling; the list stays at two entries.
        paths = RecentProjects::remembered(paths, "/films/x/../a/");
        QCOMPARE(paths, (QStringList{"/films/x/../a/", "/films/b"}));
        settings.setValue(RecentProjects::key, paths);
        QCOMPARE(RecentProjects::storedPaths(settings), paths);

        // Eleven folders in all are remembered, but only the eight most recent stay: "/films/0"
        // and the two earlier folders fall off the end.
        for (int i = 0; i < 9; ++i)
            paths = RecentProjects::remembered(paths, QStringLiteral("/films/%1").arg(i));
        QCOMPARE(paths,
                 (QStringList{"/films/8", "/films/7", "/films/6", "/films/5", "/films/4", "/films/3", "/films/2",
                              "/films/1"}));
    }

    void entriesSkipFoldersWithoutAProject()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("First");
        const QString gone = dir.filePath("Gone");
        const QString broken = dir.filePath("Broken");
        const QString second = dir.filePath("Second");
        ProjectStore::create(first, "First film");
        ProjectStore::create(gone, "Gone");
        ProjectStore::create(second, "Second film");
        QVERIFY(QDir(gone).removeRecursively());
        // "Broken" only ever gets a truncated JSON file at its project path, so it cannot be read
        // as a project.
        QVERIFY(test::writeFile(ProjectStore::filePath(broken), "{"));

        // The missing folder and the unreadable one are skipped; the others keep the order they
        // were passed in.
        const QList<RecentProject> entries = RecentProjects::entries({second, gone, broken, first});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).path, second);
        QCOMPARE(entries.at(0).name, "Second film");
        // modified is taken from the project file's modification time.
        QCOMPARE(entries.at(0).modified, QFileInfo(ProjectStore::filePath(second)).lastModified());
        QCOMPARE(entries.at(0).url(), QUrl::fromLocalFile(second));
        QCOMPARE(entries.at(1).name, "First film");
    }
};

QTEST_GUILESS_MAIN(tst_SoftwareSettings)
#include "tst_SoftwareSettings.moc"
