/*
 * Tests the export section of the inspector. Most tests build an InspectorFixture, open a project
 * (usually with clips), edit stored settings through editProject, then call makeView and stage the
 * export workspace before finding widgets by object name. Choices made in pickers and toggles are
 * checked twice: in the stored settings from fixture.settings() and in the summary rows read
 * through the helpers below. One test swaps in the live pipeline and renders a real film, and
 * another copies from path labels through the system clipboard.
 */
#include "InspectorFixture.h"
#include "engine/pipeline/Pipeline.h"
#include "session/platform/LivePipeline.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PathLabel.h"
#include "ui/inspector/ExportInspector.h"
#include "ui/inspector/ExportTexts.h"
#include "ui/inspector/SymbolLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

using namespace kinoloom;
using test::InspectorFixture;

// Lets ExportCodec be used as a QTest data column in codecs_data and be fetched with QFETCH.
Q_DECLARE_METATYPE(ExportCodec)

namespace {

// qobject_cast yields null when the view shows another section, so every caller must first have
// staged Workspace::export_.
ExportInspector *section(const InspectorFixture &fixture)
{
    return qobject_cast<ExportInspector *>(fixture.view->section());
}

// Reads the value shown beside the summary row with this title, such as "Format" or "Encoder".
QString summary(const InspectorFixture &fixture, const QString &title)
{
    return section(fixture)->summaryValue(title);
}

QString outputBox(const InspectorFixture &fixture)
{
    // Takes the PathLabel inside the output path box and returns its full path, not the possibly
    // shortened text it shows.
    return fixture.find<QWidget>(QStringLiteral("outputPathBox"))->findChild<PathLabel *>()->path();
}

// An absolute path of `length` characters ending in the folder or file `last`.
QString pathOfLength(int length, const QString &last)
{
    // Worked example: for length 200 and a 32-character name, folders are appended until the path
    // reaches at least 167 characters, it is then cut to 200 − 1 − 32 = 167, and the slash plus
    // name bring it to exactly 200.
    QString path = QStringLiteral("/home/user/Films");
    for (int folder = 1; path.size() + 1 + last.size() < length; ++folder)
        path += QStringLiteral("/Summer on the northern coast, part %1").arg(folder);
    // The cut can fall in the middle of a folder name; only the total length and the final name
    // matter to the caller.
    path.truncate(length - 1 - last.size());
    return path + QLatin1Char('/') + last;
}

// What `label` copies with `selected` of its shown text selected.
QString copied(PathLabel *label, qsizetype start, qsizetype length)
{
    // Clearing first means a copy that does nothing returns an empty string rather than text left
    // over from an earlier call.
    QGuiApplication::clipboard()->clear();
    label->setSelection(int(start), int(length));
    // The copy goes through the label's own Ctrl+C handling, so this returns whatever text the
    // label chooses to put on the clipboard for that selection.
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Export inspector tests, run against the fixture's fake services unless a test replaces the model
// or its services.
class tst_ExportInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    // Each row gives a codec, the stored software switch, and the expected codec note, software
    // toggle tooltip, format, sound and encoder summaries. H.264 and HEVC share the hardware
    // tooltip and follow the switch, while AV1, ProRes and FFV1 name their own encoder whatever
    // the switch says. MP4 codecs report AAC sound, and ProRes and FFV1 report PCM.
    void codecs_data()
    {
        QTest::addColumn<ExportCodec>("codec");
        QTest::addColumn<bool>("software");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("encoder");
        const QString hardware = QStringLiteral(
            "The hardware encoder is faster. Use software encoding only if hardware encoding is unavailable.");
        const QString aac = QStringLiteral("AAC · 384 kbps");
        const QString pcm = QStringLiteral("PCM · 24-bit · 48 kHz");
        QTest::newRow("h264") << ExportCodec::h264 << false
                              << "Best overall for YouTube. Fast, compatible, and compact." << hardware << "H.264 · MP4"
                              << aac << "Hardware encoder";
        QTest::newRow("h264 software") << ExportCodec::h264 << true
                                       << "Best overall for YouTube. Fast, compatible, and compact." << hardware
                                       << "H.264 · MP4" << aac << "Software";
        QTest::newRow("hevc") << ExportCodec::hevc << false
                              << "Smaller than H.264, with slower rendering and less compatibility." << hardware
                              << "HEVC · MP4" << aac << "Hardware encoder";
        QTest::newRow("hevc software") << ExportCodec::hevc << true
                                       << "Smaller than H.264, with slower rendering and less compatibility."
                                       << hardware << "HEVC · MP4" << aac << "Software";
        QTest::newRow("av1") << ExportCodec::av1 << true
                             << "Small files and strong quality, with the slowest rendering."
                             << "AV1 uses SVT-AV1 for the main film. This switch only changes H.264/HEVC previews "
                                "and Shorts."
                             << "AV1 · MP4" << aac << "SVT-AV1";
        QTest::newRow("prores") << ExportCodec::prores << false
                                << "High quality and easy to edit, but creates much larger files."
                                << "ProRes uses its own software encoder. This switch only changes H.264/HEVC "
                                   "previews and Shorts."
                                << "ProRes 422 HQ · MOV" << pcm << "ProRes KS";
        QTest::newRow("ffv1") << ExportCodec::ffv1 << false
                              << "Lossless archive quality. Use this only when file size is not a concern."
                              << "FFV1 stays lossless for the main film. This switch only changes H.264/HEVC "
                                 "previews and Shorts."
                              << "FFV1 lossless · MKV" << pcm << "FFV1";
    }
    void codecs()
    {
        QFETCH(ExportCodec, codec);
        QFETCH(bool, software);
        QFETCH(QString, note);
        QFETCH(QString, help);
        QFETCH(QString, format);
        QFETCH(QString, sound);
        QFETCH(QString, encoder);
        InspectorFixture fixture;
        // With the hardware check answering true, the Encoder row can read "Hardware encoder"
        // whenever the switch is off.
        fixture.hardwareWorks = true;
        fixture.openWithClips();
        // Stored before the view is made, so the view starts with this switch value.
        fixture.model->editProject(
            [software](StudioProject &project) { project.settings.softwareEncoding = software; });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        // The picker index is the codec's position in allExportCodecs, so this relies on the
        // picker listing codecs in that order.
        fixture.choose(fixture.find<QComboBox>(QStringLiteral("mainCodecPicker")), allExportCodecs().indexOf(codec));
        QCOMPARE(fixture.settings().exportCodec, std::optional(codec));

        QCOMPARE(fixture.find<SymbolLabel>(QStringLiteral("codecNote"))->text(), note);
        QCOMPARE(fixture.find<QCheckBox>(QStringLiteral("softwareEncodingToggle"))->toolTip(), help);
        QCOMPARE(summary(fixture, QStringLiteral("Format")), format);
        QCOMPARE(summary(fixture, QStringLiteral("Sound")), sound);
        QCOMPARE(summary(fixture, QStringLiteral("Encoder")), encoder);
    }

    // The hardware check blocks on a semaphore, so it cannot run on the UI thread or staging the
    // view would hang; until it returns, the Encoder row shows "Software".
    void theEncoderReadsSoftwareUntilTheMachineAnswers()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        auto release = std::make_shared<QSemaphore>();
        InspectorServices services;
        services.hardwareEncoderWorks = [release](const QString &) {
            release->acquire();
            return true;
        };
        fixture.view = std::make_unique<InspectorView>(fixture.model.get(), services);
        fixture.stage(Workspace::export_);
        QCOMPARE(summary(fixture, QStringLiteral("Encoder")), QStringLiteral("Software"));
        // Two permits let up to two waiting or later calls of the check through.
        release->release(2);
        // QTRY_COMPARE keeps the event loop running until the answer reaches the view.
        QTRY_COMPARE(summary(fixture, QStringLiteral("Encoder")), QStringLiteral("Hardware encoder"));
        // Without a working hardware encoder the film is encoded in software, whatever the switch.
        QCOMPARE(exportTexts::encoder(ExportCodec::hevc, false, false), QStringLiteral("Software"));
    }

    // Switching to ProRes rewrites the extension of a stored custom path, /x/Film.mp4 becoming
    // /x/Film.mov, and the output box shows the new path.
    void proresKeepsACustomPathInStep()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject(
            [](StudioProject &project) { project.settings.finalOutputPath = QStringLiteral("/x/Film.mp4"); });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        fixture.choose(fixture.find<QComboBox>(QStringLiteral("mainCodecPicker")),
                       allExportCodecs().indexOf(ExportCodec::prores));
        QCOMPARE(fixture.settings().finalOutputPath, std::optional<QString>(QStringLiteral("/x/Film.mov")));
        QCOMPARE(outputBox(fixture), QStringLiteral("/x/Film.mov"));
    }

    // Missing fields are listed as title, then subtitle; each one filled drops out, and once none
    // is missing the line hides and stays hidden after the remaining requirements are met.
    void theRequirementsLineListsWhatIsMissingInOrder()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::export_);
        auto *line = fixture.find<SymbolLabel>(QStringLiteral("requirementsLine"));
        QVERIFY(fixture.shown(line));
        QCOMPARE(line->text(), QStringLiteral("Required before export: title, subtitle"));
        fixture.model->editProject([](StudioProject &project) { project.settings.subtitle = QStringLiteral("Two"); });
        fixture.settle();
        QCOMPARE(line->text(), QStringLiteral("Required before export: title"));
        // No output path is needed: the film then goes into the project's "Exports".
        fixture.model->editProject([](StudioProject &project) { project.settings.title = QStringLiteral("One"); });
        fixture.settle();
        QVERIFY(!fixture.shown(line));
        fixture.meetExportRequirements();
        fixture.settle();
        QVERIFY(!fixture.shown(line));
    }

    // With source resolution and no video yet, the summary cannot name a size and says it will
    // follow the first video.
    void theResolutionFollowsTheSequence()
    {
        InspectorFixture fixture;
        fixture.openProject();
        fixture.model->editProject(
            [](StudioProject &project) { project.settings.exportResolution = ExportResolution::source; });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        QCOMPARE(summary(fixture, QStringLiteral("Resolution")), QStringLiteral("Auto (first video)"));

        // A 5120 × 2880 clip gives an export size of 3840 × 2160 here, so the summary shows that
        // size rather than the clip's own.
        fixture.add(MediaAsset::create(fixture.media.clip(), QStringLiteral("Big"), 2, 5120, 2880, 30, true, false));
        fixture.settle();
        const QSize size = Pipeline::exportSize(ExportResolution::source, fixture.model->project().sequence(),
                                                fixture.settings());
        QCOMPARE(size, QSize(3840, 2160));
        QCOMPARE(summary(fixture, QStringLiteral("Resolution")), QStringLiteral("Auto · 3840 × 2160"));

        // Index 2 of the size picker stores ExportResolution::p1080 and switches the summary from
        // "Auto" to the fixed size.
        fixture.choose(fixture.find<QComboBox>(QStringLiteral("exportSizePicker")), 2);
        QCOMPARE(fixture.settings().exportResolution, std::optional(ExportResolution::p1080));
        QCOMPARE(summary(fixture, QStringLiteral("Resolution")), QStringLiteral("1080p · 1920 × 1080"));
    }

    // With no stored resolution or codec, the pickers and summary show 4K and H.264, while the
    // stored 25 fps is shown as it is.
    void nothingStoredMeans4KAndH264()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject([](StudioProject &project) {
            project.settings.exportResolution.reset();
            project.settings.exportCodec.reset();
            project.settings.fps = 25;
        });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        QCOMPARE(fixture.find<QComboBox>(QStringLiteral("exportSizePicker"))->currentText(),
                 QStringLiteral("4K · 3840 × 2160"));
        QCOMPARE(fixture.find<QComboBox>(QStringLiteral("mainCodecPicker"))->currentText(),
                 QStringLiteral("H.264 (4K YouTube)"));
        QCOMPARE(fixture.find<QComboBox>(QStringLiteral("frameRatePicker"))->currentText(), QStringLiteral("25 fps"));
        QCOMPARE(summary(fixture, QStringLiteral("Resolution")), QStringLiteral("4K · 3840 × 2160"));
        QCOMPARE(summary(fixture, QStringLiteral("Format")), QStringLiteral("H.264 · MP4"));
        QCOMPARE(summary(fixture, QStringLiteral("Frame rate")), QStringLiteral("25 fps"));
        QCOMPARE(summary(fixture, QStringLiteral("Original audio")), QStringLiteral("0.00%"));
        QCOMPARE(summary(fixture, QStringLiteral("Music")), QStringLiteral("None"));
        QCOMPARE(summary(fixture, QStringLiteral("Vertical Short")), QStringLiteral("Off"));
        QCOMPARE(summary(fixture, QStringLiteral("Clip length cap")), QStringLiteral("Off"));

        // Index 4 of the frame rate picker stores 60 fps.
        fixture.choose(fixture.find<QComboBox>(QStringLiteral("frameRatePicker")), 4);
        QCOMPARE(fixture.settings().fps, 60);
        fixture.click(fixture.find<QCheckBox>(QStringLiteral("verticalShortToggle")));
        // The clip cap toggle stores fiveSecondClipCapValue as true, and the summary then reads "5
        // seconds each".
        fixture.click(fixture.find<QCheckBox>(QStringLiteral("5SecondClipLimitToggle")));
        // Audio and music are edited in the project rather than through widgets; the summary shows
        // 35 as "35.00%" and the music by file name only.
        fixture.model->editProject([](StudioProject &project) {
            project.settings.audioPercent = 35;
            project.settings.music = QStringLiteral("/music/Song.mp3");
        });
        fixture.settle();
        QVERIFY(fixture.shown(fixture.find<QWidget>(QStringLiteral("shortNote"))));
        QCOMPARE(summary(fixture, QStringLiteral("Vertical Short")), QStringLiteral("1080 × 1920 · HEVC"));
        QCOMPARE(summary(fixture, QStringLiteral("Clip length cap")), QStringLiteral("5 seconds each"));
        QCOMPARE(fixture.settings().fiveSecondClipCapValue, std::optional<bool>(true));
        QCOMPARE(summary(fixture, QStringLiteral("Original audio")), QStringLiteral("35.00%"));
        QCOMPARE(summary(fixture, QStringLiteral("Music")), QStringLiteral("Song.mp3"));
    }

    // After meetExportRequirements the output box shows Film.mp4 in the fixture's home, and the
    // "Use project Exports" button is offered.
    void theOutputPath()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.meetExportRequirements();
        fixture.makeView();
        fixture.stage(Workspace::export_);
        auto *useExports = fixture.find<QPushButton>(QStringLiteral("useProjectExportsButton"));
        QVERIFY(fixture.shown(useExports));
        QCOMPARE(outputBox(fixture), fixture.home.path(QStringLiteral("Film.mp4")));
        QVERIFY(fixture.model->canExportFilm());

        // Clicking it clears the stored output path, hides the button and leaves export still
        // allowed, with the box naming the Exports folder instead.
        fixture.click(useExports);
        QVERIFY(!fixture.settings().finalOutputPath);
        QVERIFY(!fixture.shown(useExports));
        QCOMPARE(outputBox(fixture), QStringLiteral("Project Exports folder"));
        QVERIFY(fixture.model->canExportFilm());

        // Queues the answer that the fake save panel gives to the next save request.
        fixture.home.panels->saveAnswers.append(QStringLiteral("/films/Trip.mp4"));
        fixture.click(fixture.find<QPushButton>(QStringLiteral("chooseOutputButton")));
        // The save request suggests mp4 as its suffix, matching the default H.264 codec.
        QCOMPARE(fixture.home.panels->saved.constLast().defaultSuffix, QStringLiteral("mp4"));
        QCOMPARE(outputBox(fixture), QStringLiteral("/films/Trip.mp4"));

        const QString exports = *fixture.model->root() + QStringLiteral("/Exports/");
        QCOMPARE(fixture.find<PathLabel>(QStringLiteral("exportsFolderLine"))->path(), exports);
        fixture.click(fixture.find<QPushButton>(QStringLiteral("showExportsButton")));
        // The fake desktop records each call, and this one is asked once to open the project's
        // Exports folder, trailing slash included.
        QCOMPARE(fixture.desktop->calls, QStringList{QStringLiteral("openFolder ") + exports});
    }

    // The film goes where the section says: with "Use project Exports", into a new folder under
    // the project's "Exports", rendered by the real engine.
    void useProjectExportsThenExportFilm()
    {
        InspectorFixture fixture;
        // Replaces the fixture's model with one whose environment builds the live pipeline, so
        // export runs the real engine.
        StudioEnvironment environment = fixture.home.environment();
        environment.makePipeline = LivePipeline::factory();
        fixture.model = std::make_unique<StudioModel>(environment);
        fixture.openProject();
        // A small 320 × 180 clip with source resolution and software encoding keeps the render
        // short and free of any hardware encoder.
        fixture.add(MediaAsset::create(fixture.media.clip(), QStringLiteral("Beach"), 2, 320, 180, 30, true, false));
        fixture.meetExportRequirements();
        fixture.model->editProject([](StudioProject &project) {
            project.settings.exportResolution = ExportResolution::source;
            project.settings.softwareEncoding = true;
        });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        fixture.click(fixture.find<QPushButton>(QStringLiteral("useProjectExportsButton")));
        QVERIFY(fixture.model->canExportFilm());

        fixture.model->process(false, false, false, false);
        // busy is already true as soon as process returns, and the wait below allows up to four
        // minutes for the render.
        QVERIFY(fixture.model->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.model->busy(), 240000);
        const JobProgress &job = fixture.model->job();
        QVERIFY2(job.phase == JobPhase::completed, qPrintable(job.stage + job.log));
        const QString film = fixture.model->project().exports.constLast().path;
        const QString exports = *fixture.model->root() + QStringLiteral("/Exports/");
        QVERIFY2(film.startsWith(exports) && QFileInfo(film).isFile(), qPrintable(film));
        // The path set by meetExportRequirements must not have been written, because the Exports
        // choice replaced it.
        QVERIFY(!QFileInfo::exists(fixture.home.path(QStringLiteral("Film.mp4"))));
    }

    // A long output path keeps its file name in sight: two lines at most, cut in the middle. The
    // path and the Exports folder line can be selected, and what is copied is the whole path.
    void aLongPathKeepsItsFileName_data() { test::lightAndDarkRows(); }
    void aLongPathKeepsItsFileName()
    {
        QFETCH(bool, dark);
        // The look is set before the fixture is built so the rendered picture uses this row's
        // light or dark look.
        test::useStudioLook(dark);
        InspectorFixture fixture;
        const QString folder = fixture.home.createProject(
            QStringLiteral("Summer on the northern coast with the family, the festival cut and the archive copy"));
        fixture.model->activate(ProjectStore::open(folder), folder);
        const QString name = QStringLiteral("Final cut of the summer trip.mp4");
        const QString path = pathOfLength(200, name);
        QCOMPARE(path.size(), 200);
        fixture.model->editProject([&path](StudioProject &project) { project.settings.finalOutputPath = path; });
        fixture.makeView();
        fixture.stage(Workspace::export_);
        const QImage picture = test::render(*fixture.view, QSize(360, 1500));
        // Switches back to the light look right after rendering, so nothing below or in later
        // tests depends on the row.
        test::useStudioLook(false);
        test::keepPicture(picture, QStringLiteral("export-inspector-long-path-%1").arg(dark ? "dark" : "light"));

        auto *shown = fixture.find<QWidget>(QStringLiteral("outputPathBox"))->findChild<PathLabel *>();
        QVERIFY(shown);
        // shownLines gives the text as laid out at this width: the first line is the start of the
        // path and the second starts with an ellipsis and ends with the file name.
        const QStringList lines = shown->shownLines(shown->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.constLast().endsWith(name), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.constLast().startsWith(QChar(0x2026)), qPrintable(lines.constLast()));
        QVERIFY(path.startsWith(lines.constFirst()));
        // The label is exactly two lines tall, so the file name is never pushed out of view.
        QCOMPARE(shown->height(), 2 * shown->fontMetrics().lineSpacing());
        QCOMPARE(copied(shown, 0, shown->text().size()), path);
        // The ellipsis stands for the middle it hides.
        const QString middle = copied(shown, lines.constFirst().size() + 1, 1);
        QVERIFY(middle.size() > 1);
        // The hidden middle plus the rest of the second line, without its ellipsis, must end the
        // full path.
        QVERIFY(path.endsWith(middle + lines.constLast().mid(1)));

        auto *exports = fixture.find<PathLabel>(QStringLiteral("exportsFolderLine"));
        const QString exportsPath = folder + QStringLiteral("/Exports/");
        const QStringList exportsLines = exports->shownLines(exports->width());
        // The Exports line fits on one line by shortening its middle, keeping "/Exports/" at its
        // end, and a full copy still gives the whole folder path.
        QCOMPARE(exportsLines.size(), 1);
        QVERIFY2(exportsLines.constFirst().endsWith(QStringLiteral("/Exports/")),
                 qPrintable(exportsLines.constFirst()));
        QVERIFY(exportsLines.constFirst().contains(QChar(0x2026)));
        QCOMPARE(copied(exports, 0, exports->text().size()), exportsPath);
    }

    // With no project open, the Exports line shows a placeholder and the button that opens the
    // folder is hidden.
    void withoutAProjectFolder()
    {
        InspectorFixture fixture;
        fixture.makeView();
        fixture.stage(Workspace::export_);
        QCOMPARE(fixture.find<PathLabel>(QStringLiteral("exportsFolderLine"))->path(),
                 QStringLiteral("Project folder unavailable"));
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("showExportsButton"))));
    }

    // While the model is busy the clear button is disabled and a click has no effect; when idle, a
    // click only raises the confirmation request and clears nothing.
    void clearingTheCacheOnlyAsks()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::export_);
        auto *clear = fixture.find<QPushButton>(QStringLiteral("clearCacheButton"));
        fixture.setBusy(true);
        fixture.settle();
        QVERIFY(!clear->isEnabled());
        fixture.click(clear);
        QVERIFY(!fixture.model->showCacheClearConfirmation());

        fixture.setBusy(false);
        fixture.settle();
        QVERIFY(clear->isEnabled());
        fixture.click(clear);
        QVERIFY(fixture.model->showCacheClearConfirmation());
    }
};

// QTEST_MAIN supplies main and the application object; including the moc file is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_ExportInspector)
#include "tst_ExportInspector.moc"
