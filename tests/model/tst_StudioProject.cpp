/*
 * Tests the film project model: its defaults, the clip sequence, the checks in validate and the
 * order in which they report, and the JSON forms of projects, export records and publish settings.
 * They also cover how a new export record replaces older rows, how clips that share an identifier
 * get new ones, and the step lists and phases of a job's progress. The validation test is
 * table-driven: each row carries a ProjectChange function that alters a fresh project, together
 * with the message expected, where an empty message means validate must not throw. The helpers at
 * the top build clips and stills with fixed values, so a row sets only what it tests.
 */
#include "model/JobProgress.h"
#include "model/StudioProject.h"
#include "model/json/JsonError.h"
#include "support/Numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <functional>
#include <limits>

using namespace kinoloom;
using test::notANumber;

using ProjectChange = std::function<void(StudioProject &)>;
// Registering the std::function type lets QTest::addColumn store a lambda in each data row.
Q_DECLARE_METATYPE(ProjectChange)

namespace {

// A clip of the given role with a default duration of 10 seconds, which the selection rows use as
// the upper bound of a valid end.
MediaAsset asset(const QString &name, ClipRole role = ClipRole::main, double duration = 10)
{
    MediaAsset a = MediaAsset::create("/clips/" + name, name, duration, 320, 180, 30, true, false);
    a.role = role;
    return a;
}

// A still has a duration of 0; validation accepts it only when no selection is set on it.
MediaAsset still(const QString &name)
{
    return MediaAsset::create("/stills/" + name, name, 0, 4000, 3000, 0, false, true);
}

// An empty optional leaves that side of the selection unset.
MediaAsset selected(const QString &name, std::optional<double> start, std::optional<double> end)
{
    MediaAsset a = asset(name);
    a.clipStart = start;
    a.clipEnd = end;
    return a;
}

// Turns assets into their names, so a test can compare order and membership with a plain list.
QStringList names(const QList<MediaAsset> &assets)
{
    QStringList result;
    for (const MediaAsset &a : assets)
        result.append(a.name);
    return result;
}

} // namespace

class tst_StudioProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newProject()
    {
        const StudioProject project;
        QCOMPARE(project.schemaVersion, 1);
        QCOMPARE(project.name, "Untitled film");
        QVERIFY(!project.id.isNull());
        // Each default construction makes a new id.
        QVERIFY(project.id != StudioProject().id);
        QVERIFY(project.sequence().isEmpty());
        // A default project must validate without throwing.
        project.validate();
    }

    void sequenceIsIntrosThenMainThenEnd()
    {
        StudioProject project;
        // The assets are in scrambled order; sequence() puts the intro first, the main clips next
        // in their own order, and the outro last, and leaves out the hook and the excluded clip.
        project.assets = {asset("hook", ClipRole::hook),   asset("main A"), asset("outro", ClipRole::outro),
                          asset("intro", ClipRole::intro), asset("main B"), asset("excluded", ClipRole::excluded)};
        QCOMPARE(names(project.sequence()), (QStringList{"intro", "main A", "main B", "outro"}));
    }

    void validation_data()
    {
        QTest::addColumn<ProjectChange>("change");
        QTest::addColumn<QString>("message");
        auto row = [](const char *name, ProjectChange change, const QString &message) {
            QTest::newRow(name) << change << message;
        };
        const QString versionText = "This project version is not supported.";
        const QString duplicateText = "Project contains duplicate asset IDs.";
        const QString introText = "Select at most one intro clip.";
        const QString endText = "Select at most one end clip.";
        const QString hooksText = "Choose at most five hooks.";
        const QString settingsText = "One or more processing settings are out of range.";
        const QString gradeText = "One or more clip colour settings are out of range.";

        row(
            "valid", [](StudioProject &) {}, QString());
        // Rows named "before" hold two faults at once, and the expected message shows which check
        // runs first: version, duplicate ids, intro count, end count, settings, then each asset in
        // turn.
        row(
            "version 2 before anything",
            [](StudioProject &p) {
                p.schemaVersion = 2;
                p.assets = {asset("a"), asset("a")};
                // Copying the first id makes the duplicate; the two clips are otherwise separate.
                p.assets[1].id = p.assets[0].id;
            },
            versionText);
        row(
            "duplicate ids before roles",
            [](StudioProject &p) {
                p.assets = {asset("a", ClipRole::intro), asset("b", ClipRole::intro)};
                p.assets[1].id = p.assets[0].id;
            },
            duplicateText);
        row(
            "two intros and two ends",
            [](StudioProject &p) {
                // Two outros and two intros give the intro message, so the intro count is checked
                // before the end count.
                p.assets = {asset("a", ClipRole::outro), asset("b", ClipRole::outro), asset("c", ClipRole::intro),
                            asset("d", ClipRole::intro)};
            },
            introText);
        row(
            "two ends",
            [](StudioProject &p) {
                p.assets = {asset("a", ClipRole::outro), asset("b", ClipRole::outro)};
            },
            endText);
        row(
            "five hooks",
            [](StudioProject &p) {
                // Five hooks is the most allowed; the six-hook row gives the hooks message.
                for (int i = 0; i < 5; ++i)
                    p.assets.append(asset(QString::number(i), ClipRole::hook));
            },
            QString());
        row(
            "six hooks",
            [](StudioProject &p) {
                for (int i = 0; i < 6; ++i)
                    p.assets.append(asset(QString::number(i), ClipRole::hook));
            },
            hooksText);
        row(
            "settings before selections",
            [](StudioProject &p) {
                p.assets = {selected("bad", 5, 2)};
                // The bad frame rate is reported, not the clip whose start 5 comes after its end
                // 2, so settings are checked before any selection.
                p.settings.fps = 29;
            },
            settingsText);
        row(
            "grade of a later asset after the selection of an earlier one",
            [](StudioProject &p) {
                // The first asset's bad selection is reported ahead of the second asset's bad
                // gamma, so assets are checked one after another, each with all of its own checks.
                p.assets = {selected("first", 5, 2), asset("second")};
                p.assets[1].grade = ClipGrade();
                p.assets[1].grade->gamma = 3;
            },
            "Invalid clip selection: first");
        row(
            "grade before its own selection",
            [](StudioProject &p) {
                // On a single asset the NaN gamma wins over the bad selection, so an asset's grade
                // is checked before its selection.
                p.assets = {selected("first", 5, 2)};
                p.assets[0].grade = ClipGrade();
                p.assets[0].grade->gamma = notANumber;
            },
            gradeText);
        row(
            "still without selection", [](StudioProject &p) { p.assets = {still("a.jpg")}; }, QString());
        row(
            "still with a start",
            [](StudioProject &p) {
                p.assets = {still("a.jpg")};
                p.assets[0].clipStart = 0;
            },
            "Invalid clip selection: a.jpg");
        row(
            "end only", [](StudioProject &p) { p.assets = {selected("a", {}, 3)}; }, QString());
        row(
            "start only", [](StudioProject &p) { p.assets = {selected("a", 2, {})}; }, QString());
        // Start must be strictly less than end; equal values fail.
        row(
            "start equals end", [](StudioProject &p) { p.assets = {selected("a", 4, 4)}; },
            "Invalid clip selection: a");
        row(
            "negative start", [](StudioProject &p) { p.assets = {selected("a", -0.5, 3)}; },
            "Invalid clip selection: a");
        // With a 10-second clip an end of 10.001 fails while an end of exactly 10 passes.
        row(
            "end past duration", [](StudioProject &p) { p.assets = {selected("a", 0, 10.001)}; },
            "Invalid clip selection: a");
        row(
            "end at duration", [](StudioProject &p) { p.assets = {selected("a", 0, 10)}; }, QString());
        row(
            "NaN start", [](StudioProject &p) { p.assets = {selected("a", notANumber, 3)}; },
            "Invalid clip selection: a");
        row(
            "NaN duration",
            [](StudioProject &p) {
                p.assets = {selected("a", 1, {})};
                // A NaN duration fails even with a plain start of 1 and no end.
                p.assets[0].duration = notANumber;
            },
            "Invalid clip selection: a");
    }
    void validation()
    {
        QFETCH(ProjectChange, change);
        QFETCH(QString, message);
        StudioProject project;
        change(project);
        // This copy is compared afterwards to show that validate leaves the project unchanged.
        const StudioProject before = project;
        QString failure;
        try {
            project.validate();
        } catch (const StudioError &error) {
            failure = error.message();
        }
        QCOMPARE(failure, message);
        QCOMPARE(project, before);
    }

    void wholeProjectSurvivesARoundTrip()
    {
        StudioProject project;
        project.name = "Trip";
        project.assets = {asset("a", ClipRole::intro), still("b.jpg")};
        project.settings.title = "Trip";
        project.publish.madeForKids = true;
        project.exports = {ExportRecord::create("Preview", "/p/Exports/x/Preview.mp4", 12.5)};
        project.resumeState = RenderResumeState{true, false, true};
        project.automation = AutomationOptions();
        project.automation->sourceFolder = "/camera";
        const QJsonObject object = project.toJson();
        QVERIFY(object.contains("settings"));
        QVERIFY(object.contains("publish"));
        // The object is written out as text and parsed again, so the round trip covers the
        // serialised form as well as the object.
        QCOMPARE(StudioProject::fromJson(QJsonDocument::fromJson(QJsonDocument(object).toJson()).object()), project);

        QJsonObject withoutPublish = object;
        withoutPublish.remove("publish");
        // A project without "publish" is refused rather than given default publish settings.
        QVERIFY_THROWS_EXCEPTION(JsonError, StudioProject::fromJson(withoutPublish));
    }

    void exportRecordJson()
    {
        const ExportRecord fresh = ExportRecord::create("4K movie", "/films/Movie-4K.mp4", 90);
        QVERIFY(!fresh.id.isNull());
        // created is set to the current UTC time, here within a minute.
        QVERIFY(qAbs(fresh.created.toDateTime().secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QJsonObject object = fresh.toJson();
        // keys() is sorted; uploadState is not written while it is unset.
        QCOMPARE(object.keys(), (QStringList{"created", "duration", "id", "kind", "path", "thumbnails"}));
        QCOMPARE(ExportRecord::fromJson(object), fresh);

        // Dates are seconds since 2001-01-01 UTC.
        ExportRecord dated = fresh;
        dated.created = StoredDate::fromDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC));
        // 2001-01-02 00:00:01.500 UTC is one day (86400 s) plus 1.5 s after 2001-01-01, giving
        // 86401.5.
        QCOMPARE(dated.toJson().value("created").toDouble(), 86401.5);
        QCOMPARE(dated.created.toDateTime(), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC));

        ExportRecord other = fresh;
        other.uploadState = "Session created";
        // uploadState takes part in equality, although a fresh record does not write it.
        QVERIFY(other != fresh);

        // Each of the six keys is required; removing any one of them throws.
        for (const char *required : {"id", "created", "kind", "path", "duration", "thumbnails"}) {
            QJsonObject broken = object;
            broken.remove(QLatin1String(required));
            QVERIFY_THROWS_EXCEPTION(JsonError, ExportRecord::fromJson(broken));
        }
        // Every thumbnail must be a string; the number 3 makes the whole record fail.
        object.insert("thumbnails", QJsonArray{"a.jpg", 3});
        QVERIFY_THROWS_EXCEPTION(JsonError, ExportRecord::fromJson(object));
    }

    // A render's record takes the place of the record of the same id, and of any record of another
    // render at its path, however spelled: one row a path, for the file there is the new render's.
    void aRenderTakesOverItsPathsRow()
    {
        StudioProject project;
        const ExportRecord film = ExportRecord::create("1080p movie", "/films/Film.mp4", 25);
        const ExportRecord preview = ExportRecord::create("Preview", "/p/Exports/1/Preview.mp4", 5);
        project.exports = {film, preview};

        // "/films/cut/../Film.mp4" resolves to "/films/Film.mp4", so the film's row is removed and
        // its id returned, and the new record goes to the end.
        const ExportRecord next = ExportRecord::create("4K movie", "/films/cut/../Film.mp4", 30);
        QCOMPARE(project.takeExport(next), QList<QUuid>{film.id});
        QCOMPARE(project.exports, (QList<ExportRecord>{preview, next}));

        // The same render again, taken up after an interruption, keeps its place.
        ExportRecord again = next;
        again.thumbnails = {"/films/Film-thumbnails/1.jpg"};
        // A record with the same id replaces its earlier self in place and removes nothing else.
        QCOMPARE(project.takeExport(again), QList<QUuid>{});
        QCOMPARE(project.exports, (QList<ExportRecord>{preview, again}));

        const ExportRecord elsewhere = ExportRecord::create("4K movie", "/films/Film 2.mp4", 30);
        // A different path takes a new row at the end.
        QCOMPARE(project.takeExport(elsewhere), QList<QUuid>{});
        QCOMPARE(project.exports, (QList<ExportRecord>{preview, again, elsewhere}));
    }

    // Of clips that share an identifier the first keeps it; each later one takes one of its own
    // and keeps everything else it had.
    void sharedAssetIDsAreSeparated()
    {
        const MediaAsset a = asset("a.mp4");
        MediaAsset b = asset("b.mp4", ClipRole::hook);
        // b and d both take a's id; b's grade is also set, to check that it survives the
        // separation.
        b.id = a.id;
        b.grade = ClipGrade();
        const MediaAsset c = asset("c.mp4");
        MediaAsset d = asset("d.mp4", ClipRole::outro);
        d.id = a.id;
        StudioProject project;
        project.assets = {a, b, c, d};

        // The names returned are those of the clips that got a new id, in asset order; a, the
        // first to hold the id, keeps it.
        QCOMPARE(project.separateSharedAssetIDs(), (QStringList{"b.mp4", "d.mp4"}));
        QCOMPARE(project.assets.at(0), a);
        QCOMPARE(project.assets.at(2), c);
        QSet<QUuid> ids;
        for (const MediaAsset &clip : project.assets)
            ids.insert(clip.id);
        QCOMPARE(ids.size(), 4);
        for (const MediaAsset &clip : {b, d}) {
            MediaAsset separated = project.assets.at(clip.name == "b.mp4" ? 1 : 3);
            // Putting back the old id makes each clip equal to its original, so only the id was
            // changed.
            separated.id = clip.id;
            QCOMPARE(separated, clip);
        }
        project.validate();

        const StudioProject separated = project;
        // Once every id is distinct, a second call changes nothing and returns an empty list.
        QCOMPARE(project.separateSharedAssetIDs(), QStringList());
        QCOMPARE(project, separated);
    }

    void publishSettingsJson()
    {
        const QJsonObject object = PublishSettings().toJson();
        QCOMPARE(object.value("privacy").toString(), "private");
        QCOMPARE(object.value("madeForKids"), QJsonValue(false));
        // A default publish object has exactly six keys.
        QCOMPARE(object.size(), 6);
        QCOMPARE(PublishSettings::fromJson(object), PublishSettings());
        QJsonObject broken = object;
        broken.remove("madeForKids");
        QVERIFY_THROWS_EXCEPTION(JsonError, PublishSettings::fromJson(broken));
    }

    void exportSteps_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("prepareOnly");
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<QStringList>("steps");
        // With prepareOnly set, only the prepare step is listed, whatever the other flags are.
        QTest::newRow("all set") << true << true << true << QStringList{"Prepare clips"};
        // A preview never adds the Short step, even with makeShort set.
        QTest::newRow("preview with Short") << true << false << true << QStringList{"Prepare clips", "Render preview"};
        QTest::newRow("film") << false << false << false << QStringList{"Prepare clips", "Render main film"};
        QTest::newRow("film with Short") << false << false << true
                                         << QStringList{"Prepare clips", "Render main film", "Render vertical Short"};
    }
    void exportSteps()
    {
        QFETCH(bool, preview);
        QFETCH(bool, prepareOnly);
        QFETCH(bool, makeShort);
        QFETCH(QStringList, steps);
        QCOMPARE(JobProgress::exportSteps(preview, prepareOnly, makeShort), steps);
    }

    void freshJobIsIdle()
    {
        const JobProgress job;
        QCOMPARE(job.phase, JobPhase::idle);
        QCOMPARE(job.stage, "Ready");
        // fraction, overallFraction and started all start unset.
        QVERIFY(!job.fraction && !job.overallFraction && !job.started);
        QVERIFY(job.steps.isEmpty());
        QCOMPARE(job.completedSteps, 0);
        QVERIFY(!job.inProgress());
        JobProgress changed;
        // Queued, running and cancelling count as in progress; the three end phases below do not.
        for (JobPhase phase : {JobPhase::queued, JobPhase::running, JobPhase::cancelling}) {
            changed.phase = phase;
            QVERIFY(changed.inProgress());
        }
        for (JobPhase phase : {JobPhase::cancelled, JobPhase::failed, JobPhase::completed}) {
            changed.phase = phase;
            QVERIFY(!changed.inProgress());
        }
    }
};

QTEST_GUILESS_MAIN(tst_StudioProject)
#include "tst_StudioProject.moc"
