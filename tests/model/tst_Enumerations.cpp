/*
 * Pins the text forms of the model's enumerations: raw values for storing, display names, icons,
 * sizes, file names and extensions, checked row by row through data-driven slots. Each raw value
 * must also parse back to its case through the matching FromRawValue function, which gives an
 * empty optional for anything that doesn't match exactly. Further slots check the order of the
 * all...() lists, that the enums work as QSet and QHash keys, and that StudioError carries its
 * sentence.
 */
#include "model/ClipRole.h"
#include "model/JobPhase.h"
#include "model/StudioError.h"
#include "model/Workspace.h"
#include "model/settings/ExportCodec.h"
#include "model/settings/ExportResolution.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace kinoloom;

class tst_Enumerations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clipRoles_data()
    {
        QTest::addColumn<ClipRole>("role");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("main") << ClipRole::main << "Main"
                              << "Main";
        QTest::newRow("intro") << ClipRole::intro << "Intro"
                               << "Intro";
        // The outro is stored as Outro but shown to users as End; rawValuesAreExact checks that
        // End does not parse.
        QTest::newRow("outro") << ClipRole::outro << "Outro"
                               << "End";
        QTest::newRow("hook") << ClipRole::hook << "Hook"
                              << "Hook";
        QTest::newRow("excluded") << ClipRole::excluded << "Excluded"
                                  << "Excluded";
    }
    void clipRoles()
    {
        QFETCH(ClipRole, role);
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(rawValue(role), raw);
        QCOMPARE(displayName(role), shown);
        // Parsing the raw value must give back the same role, wrapped in std::optional.
        QCOMPARE(clipRoleFromRawValue(raw), std::optional(role));
    }

    void rawValuesAreExact_data()
    {
        // Each string is close to a valid value of some enum (a display name, another case, a
        // short title, an added space) or is empty. Every parser must reject all of them, so
        // matching is exact and case-sensitive.
        QTest::addColumn<QString>("raw");
        QTest::newRow("shown name of the outro") << "End";
        QTest::newRow("lower case role") << "main";
        QTest::newRow("upper case codec") << "H264";
        QTest::newRow("resolution title") << "4K";
        QTest::newRow("padded") << " p720";
        QTest::newRow("empty") << "";
    }
    void rawValuesAreExact()
    {
        QFETCH(QString, raw);
        // An empty optional converts to false, so each check asserts a rejection.
        QVERIFY(!clipRoleFromRawValue(raw));
        QVERIFY(!exportCodecFromRawValue(raw));
        QVERIFY(!exportResolutionFromRawValue(raw));
        QVERIFY(!workspaceFromRawValue(raw));
        QVERIFY(!jobPhaseFromRawValue(raw));
    }

    void resolutions_data()
    {
        QTest::addColumn<ExportResolution>("resolution");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QSize>("size");
        // Source has no fixed size: dimensions gives an empty optional for it, which value_or
        // turns into the invalid QSize in the expected column.
        QTest::newRow("source") << ExportResolution::source << "source"
                                << "Auto (first video)"
                                << "Auto (first video)" << QSize();
        QTest::newRow("p720") << ExportResolution::p720 << "p720"
                              << "720p"
                              << "720p · 1280 × 720" << QSize(1280, 720);
        QTest::newRow("p1080") << ExportResolution::p1080 << "p1080"
                               << "1080p"
                               << "1080p · 1920 × 1080" << QSize(1920, 1080);
        QTest::newRow("p1440") << ExportResolution::p1440 << "p1440"
                               << "1440p"
                               << "1440p · 2560 × 1440" << QSize(2560, 1440);
        // p2160 is the one resolution whose short title breaks the height-plus-p pattern: 4K
        // rather than 2160p.
        QTest::newRow("p2160") << ExportResolution::p2160 << "p2160"
                               << "4K"
                               << "4K · 3840 × 2160" << QSize(3840, 2160);
    }
    void resolutions()
    {
        QFETCH(ExportResolution, resolution);
        QFETCH(QString, raw);
        QFETCH(QString, shortName);
        QFETCH(QString, longName);
        QFETCH(QSize, size);
        QCOMPARE(rawValue(resolution), raw);
        QCOMPARE(exportResolutionFromRawValue(raw), std::optional(resolution));
        QCOMPARE(shortTitle(resolution), shortName);
        QCOMPARE(title(resolution), longName);
        QCOMPARE(dimensions(resolution).value_or(QSize()), size);
    }

    void fileNames_data()
    {
        QTest::addColumn<ExportResolution>("resolution");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("name");
        // For source, the name uses the width and height passed in, keeping orientation (1080x1920
        // for a portrait frame). Fixed resolutions use their short title and ignore the size, as
        // 4K with 1×1 shows. Every expected name ends in .mkv whatever the resolution.
        QTest::newRow("source landscape") << ExportResolution::source << 1920 << 1080 << "Movie-1920x1080.mkv";
        QTest::newRow("source portrait") << ExportResolution::source << 1080 << 1920 << "Movie-1080x1920.mkv";
        QTest::newRow("4K ignores the size") << ExportResolution::p2160 << 1 << 1 << "Movie-4K.mkv";
        QTest::newRow("720p") << ExportResolution::p720 << 3840 << 2160 << "Movie-720p.mkv";
        QTest::newRow("1440p") << ExportResolution::p1440 << 3840 << 2160 << "Movie-1440p.mkv";
    }
    void fileNames()
    {
        QFETCH(ExportResolution, resolution);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        QCOMPARE(fileName(resolution, width, height), name);
    }

    void codecs_data()
    {
        QTest::addColumn<ExportCodec>("codec");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("extension");
        // The long titles share one suffix, while the short titles differ from them, e.g. FFV1
        // lossless.
        QTest::newRow("h264") << ExportCodec::h264 << "h264"
                              << "H.264 (4K YouTube)"
                              << "H.264"
                              << "mp4";
        QTest::newRow("hevc") << ExportCodec::hevc << "hevc"
                              << "H.265 / HEVC (4K YouTube)"
                              << "HEVC"
                              << "mp4";
        QTest::newRow("av1") << ExportCodec::av1 << "av1"
                             << "AV1 (4K YouTube)"
                             << "AV1"
                             << "mp4";
        // ProRes is the one codec in a mov container and FFV1 the one in mkv; the other three use
        // mp4.
        QTest::newRow("prores") << ExportCodec::prores << "prores"
                                << "ProRes 422 HQ (4K YouTube)"
                                << "ProRes 422 HQ"
                                << "mov";
        QTest::newRow("ffv1") << ExportCodec::ffv1 << "ffv1"
                              << "FFV1 (4K YouTube)"
                              << "FFV1 lossless"
                              << "mkv";
    }
    void codecs()
    {
        QFETCH(ExportCodec, codec);
        QFETCH(QString, raw);
        QFETCH(QString, longName);
        QFETCH(QString, shortName);
        QFETCH(QString, extension);
        QCOMPARE(rawValue(codec), raw);
        QCOMPARE(exportCodecFromRawValue(raw), std::optional(codec));
        QCOMPARE(title(codec), longName);
        QCOMPARE(shortTitle(codec), shortName);
        QCOMPARE(fileExtension(codec), extension);
    }

    void workspaces_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("icon");
        QTest::newRow("media") << Workspace::media << "Media"
                               << "square.grid.2x2";
        QTest::newRow("prepare") << Workspace::prepare << "Prepare"
                                 << "slider.horizontal.3";
        QTest::newRow("edit") << Workspace::edit << "Edit"
                              << "film.stack";
        // The enumerator is export_ because export is a reserved word in C++; its raw value is
        // still Export.
        QTest::newRow("export") << Workspace::export_ << "Export"
                                << "square.and.arrow.up";
        QTest::newRow("publish") << Workspace::publish << "Publish"
                                 << "play.rectangle";
    }
    void workspaces()
    {
        QFETCH(Workspace, workspace);
        QFETCH(QString, raw);
        QFETCH(QString, icon);
        QCOMPARE(rawValue(workspace), raw);
        QCOMPARE(symbol(workspace), icon);
        QCOMPARE(workspaceFromRawValue(raw), std::optional(workspace));
    }

    void jobPhasesAreTheirNames()
    {
        // Each phase's raw value is exactly its enumerator name, in lower case.
        const QList<QPair<JobPhase, QString>> phases{
            {JobPhase::idle, "idle"},           {JobPhase::queued, "queued"},
            {JobPhase::running, "running"},     {JobPhase::cancelling, "cancelling"},
            {JobPhase::cancelled, "cancelled"}, {JobPhase::failed, "failed"},
            {JobPhase::completed, "completed"}};
        for (const auto &[phase, raw] : phases) {
            QCOMPARE(rawValue(phase), raw);
            QCOMPARE(jobPhaseFromRawValue(raw), std::optional(phase));
        }
    }

    // The declaration order is the order every picker shows.
    void allCasesInDeclarationOrder()
    {
        // Clip roles are checked in full; the other lists are pinned only at their ends and by
        // their count of five.
        QCOMPARE(
            allClipRoles(),
            (QList<ClipRole>{ClipRole::main, ClipRole::intro, ClipRole::outro, ClipRole::hook, ClipRole::excluded}));
        QCOMPARE(allExportResolutions().first(), ExportResolution::source);
        QCOMPARE(allExportResolutions().size(), 5);
        QCOMPARE(allExportCodecs().first(), ExportCodec::h264);
        QCOMPARE(allExportCodecs().size(), 5);
        QCOMPARE(allWorkspaces().first(), Workspace::media);
        QCOMPARE(allWorkspaces().last(), Workspace::publish);
    }

    void casesHashByValue()
    {
        // main is inserted twice but stored once, so the set hashes and compares by value.
        QSet<ClipRole> roles{ClipRole::main, ClipRole::outro, ClipRole::main};
        QCOMPARE(roles.size(), 2);
        QVERIFY(roles.contains(ClipRole::outro));
        QHash<ExportCodec, QString> extensions;
        for (ExportCodec codec : allExportCodecs())
            extensions.insert(codec, fileExtension(codec));
        // Five entries for five codecs show that each codec is a distinct key.
        QCOMPARE(extensions.size(), 5);
        QCOMPARE(extensions.value(ExportCodec::prores), "mov");
    }

    void studioErrorDescriptionIsTheSentence()
    {
        const QString sentence = QStringLiteral("Could not find the application data folder.");
        // description() and what() both give the sentence passed to the constructor; what() is a C
        // string, read back here as UTF-8.
        const StudioError error(sentence);
        QCOMPARE(error.description(), sentence);
        QCOMPARE(QString::fromUtf8(error.what()), sentence);
    }
};

QTEST_GUILESS_MAIN(tst_Enumerations)
#include "tst_Enumerations.moc"
