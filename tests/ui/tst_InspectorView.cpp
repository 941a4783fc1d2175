/*
 * Drives the inspector column through InspectorFixture, one test per behaviour, and reads results
 * back from the project model. Each test opens a project with clips and may edit its settings or
 * assets before makeView, so the view first shows those values. It then selects a clip, switches
 * the workspace stage, and finds controls by object name to click them, move sliders or type.
 * Outcomes are read from `fixture.settings()`, `fixture.clip()` or the controls' shown text. File
 * choices come from answers queued in `home.panels->openAnswers`. A LUT is accepted only after a
 * check that runs off the main thread, so those checks use QTRY.
 */
#include "InspectorFixture.h"
#include "model/ClipGrade.h"
#include "session/platform/PanelFilters.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/components/ResourcePicker.h"
#include "ui/components/SymbolButton.h"
#include "ui/inspector/ClipFacts.h"
#include "ui/inspector/EditInspector.h"
#include "ui/inspector/InspectorSection.h"
#include "ui/inspector/PrepareInspector.h"
#include "ui/shell/PaneSlot.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace kinoloom;
using test::InspectorFixture;

namespace {

// Which clip a colourSlider row selects; it is a data column, which is why the metatype
// declaration follows.
enum class Selected { none, video, end };

} // namespace

// Registers Selected so QTest::addColumn and QFETCH accept it. The macro has to sit at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Selected)

namespace {

// A LUT FFmpeg reads, under `name` beside the shared fixtures (an open project points the
// temporary folder into itself): a LUT is taken only then.
QString lut(const QString &name)
{
    // Copies the shared fixture LUT under the new name only when no file is there yet. Repeated
    // calls with the same name return the same path without copying again.
    const QString fixture = InspectorFixture::sharedMedia().lut();
    const QString path = QFileInfo(fixture).dir().filePath(name);
    if (!QFileInfo::exists(path))
        QFile::copy(fixture, path);
    return path;
}

// The widgets inside the scrolled column that are not disabled.
QStringList enabledControls(const InspectorView &view)
{
    QStringList enabled;
    // Walks every descendant of the scroll area's content widget and records each enabled one as
    // "objectName:ClassName", so a failure lists the controls that stayed on. isEnabled is false
    // whenever an ancestor is disabled, so disabling a container empties this list.
    for (const QWidget *widget : view.scrollArea()->widget()->findChildren<QWidget *>()) {
        if (widget->isEnabled())
            enabled.append(widget->objectName() + QLatin1Char(':') + widget->metaObject()->className());
    }
    return enabled;
}

} // namespace

class tst_InspectorView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    // Publish has no section. The empty name matches none of the four, and the publish slot is
    // shown in place of the scroll area.
    void eachStageHasItsOwnSection_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QString>("section");
        QTest::newRow("media") << Workspace::media << QStringLiteral("clipInspector");
        QTest::newRow("prepare") << Workspace::prepare << QStringLiteral("prepareInspector");
        QTest::newRow("edit") << Workspace::edit << QStringLiteral("editInspector");
        QTest::newRow("export") << Workspace::export_ << QStringLiteral("exportInspector");
        QTest::newRow("publish") << Workspace::publish << QString();
    }
    void eachStageHasItsOwnSection()
    {
        QFETCH(Workspace, stage);
        QFETCH(QString, section);
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        // Through another stage first: the section is replaced, not added to.
        fixture.stage(stage == Workspace::edit ? Workspace::export_ : Workspace::edit);
        // Edit is reached from export and every other stage from edit, so the stage always changes
        // before the check.
        fixture.stage(stage);

        const QStringList all = {QStringLiteral("clipInspector"), QStringLiteral("prepareInspector"),
                                 QStringLiteral("editInspector"), QStringLiteral("exportInspector")};
        for (const QString &name : all)
            QCOMPARE(fixture.find<QWidget>(name) != nullptr, name == section);
        QCOMPARE(fixture.shown(fixture.view->scrollArea()), !section.isEmpty());
        QCOMPARE(fixture.shown(fixture.view->publishSlot()), section.isEmpty());
    }

    void busyLocksTheSectionsButNotPublish_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::newRow("media") << Workspace::media;
        QTest::newRow("prepare") << Workspace::prepare;
        QTest::newRow("edit") << Workspace::edit;
        QTest::newRow("export") << Workspace::export_;
    }
    void busyLocksTheSectionsButNotPublish()
    {
        QFETCH(Workspace, stage);
        InspectorFixture fixture;
        fixture.openWithClips();
        // Turning on gyroflow, a project LUT and colour for all clips reveals the rows that depend
        // on them, so more than five controls count as enabled before the lock.
        fixture.model->editProject([](StudioProject &project) {
            project.settings.gyroflow = true;
            project.settings.stylishLUT = QStringLiteral("/luts/a.cube");
            project.settings.setGradeToAll(true);
        });
        fixture.makeView();
        fixture.select(fixture.video);
        fixture.stage(stage);
        QVERIFY(enabledControls(*fixture.view).size() > 5);

        fixture.setBusy(true);
        // settle lets the busy change reach the view before the controls are counted.
        fixture.settle();
        QCOMPARE(enabledControls(*fixture.view), QStringList());

        fixture.setBusy(false);
        fixture.settle();
        // Clearing busy must re-enable the same controls.
        QVERIFY(enabledControls(*fixture.view).size() > 5);

        // The publish workspace is a widget handed in from outside; it must stay enabled while
        // busy locks the sections.
        auto *publish = new QCheckBox(QStringLiteral("Made for kids"));
        fixture.view->setPublishWorkspace(publish);
        fixture.setBusy(true);
        fixture.stage(Workspace::publish);
        QVERIFY(publish->isEnabled());
    }

    // With colour for all clips, the slider shows and writes the project value and leaves clip
    // grades alone. Per clip, it shows and writes the selected clip's own grade. For the end clip
    // the slider is disabled and nothing changes. Per clip with nothing selected, the slider stays
    // enabled at 0.00, but the move reaches neither the settings nor any clip.
    void colourSlider_data()
    {
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<Selected>("selected");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("settingsAfter");
        QTest::addColumn<double>("clipAfter");
        QTest::addColumn<QString>("shownAfter");
        // Settings brightness 0.10, the video's own grade -0.10, the end clip's 0.05; the move
        // goes to 0.15.
        QTest::newRow("all clips, video") << true << Selected::video << "0.10" << true << 0.15 << -0.10 << "0.15";
        QTest::newRow("all clips, end clip") << true << Selected::end << "0.10" << true << 0.15 << 0.05 << "0.15";
        QTest::newRow("all clips, nothing") << true << Selected::none << "0.10" << true << 0.15 << 0.0 << "0.15";
        QTest::newRow("per clip, video") << false << Selected::video << "-0.10" << true << 0.10 << 0.15 << "0.15";
        QTest::newRow("per clip, end clip refused")
            << false << Selected::end << "0.05" << false << 0.10 << 0.05 << "0.05";
        QTest::newRow("per clip, nothing refused")
            << false << Selected::none << "0.00" << true << 0.10 << 0.0 << "0.00";
    }
    void colourSlider()
    {
        QFETCH(bool, toAll);
        QFETCH(Selected, selected);
        QFETCH(QString, shown);
        QFETCH(bool, enabled);
        QFETCH(double, settingsAfter);
        QFETCH(double, clipAfter);
        QFETCH(QString, shownAfter);
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject([&](StudioProject &project) {
            project.settings.brightness = 0.10;
            project.settings.setGradeToAll(toAll);
            for (MediaAsset &asset : project.assets) {
                ClipGrade grade;
                // The video gets -0.10 and the end clip 0.05; the grade built for any other asset
                // is discarded.
                grade.brightness = asset.id == fixture.video ? -0.10 : 0.05;
                if (asset.id == fixture.video || asset.id == fixture.end)
                    asset.grade = grade;
            }
        });
        // Turns the row's choice into an optional clip id; nullopt means no clip is selected.
        const std::optional<QUuid> id = selected == Selected::video ? std::optional(fixture.video)
            : selected == Selected::end                             ? std::optional(fixture.end)
                                                                    : std::nullopt;
        fixture.makeView();
        fixture.select(id);
        fixture.stage(Workspace::edit);

        auto *slider = fixture.find<ValueSlider>(QStringLiteral("exposureBrightnessSlider"));
        QVERIFY(slider);
        QCOMPARE(slider->shownValue(), shown);
        QCOMPARE(slider->isEnabled(), enabled);

        // Every row moves to 0.15, and the settings and clip values below show where the move
        // landed.
        fixture.move(slider, 0.15, -0.2, 0.2);
        QCOMPARE(fixture.settings().brightness, settingsAfter);
        // With nothing selected the video clip is read instead, and its grade must still be -0.10,
        // proving the move reached no clip.
        const MediaAsset clip = fixture.clip(id.value_or(fixture.video));
        const double clipBrightness = clip.grade ? clip.grade->brightness : 0.0;
        QCOMPARE(clipBrightness, id ? clipAfter : -0.10);
        QCOMPARE(slider->shownValue(), shownAfter);
    }

    // Contrast stretch and highlight recovery stay unset until the user moves their sliders; an
    // unset value shows as 0.00.
    void theOptionalColourValuesAreStoredOnceMoved()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject([](StudioProject &project) { project.settings.setGradeToAll(true); });
        fixture.makeView();
        fixture.stage(Workspace::edit);
        auto *stretch = fixture.find<ValueSlider>(QStringLiteral("contrastStretchSlider"));
        QCOMPARE(stretch->shownValue(), QStringLiteral("0.00"));
        QVERIFY(!fixture.settings().contrastStretchValue);
        fixture.move(stretch, 40, 0, 100);
        // Moving one optional value stores it alone; the other one stays unset.
        QCOMPARE(fixture.settings().contrastStretchValue, std::optional<double>(40));
        QVERIFY(!fixture.settings().highlightRecoveryValue);
    }

    void aFileRowChoosesAndClears()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::prepare);
        auto *row = fixture.find<ResourcePicker>(QStringLiteral("conversionLUTRow"));
        QCOMPARE(row->shownName(), QStringLiteral("None selected"));

        const QString conversion = lut(QStringLiteral("Log to Rec709.cube"));
        // Queues the file the next open panel will return; the choose button consumes it.
        fixture.home.panels->openAnswers.append({conversion});
        fixture.click(row->chooseButton());
        // Taken once FFmpeg can read it, which is checked off the main thread.
        QTRY_COMPARE(fixture.settings().conversionLUT, conversion);
        QTRY_COMPARE(row->shownName(), QStringLiteral("Log to Rec709.cube"));

        // A dismissed panel changes nothing.
        fixture.click(row->chooseButton());
        QCOMPARE(fixture.settings().conversionLUT, conversion);

        // Clearing stores an empty path, puts back "None selected" and hides the clear button
        // itself.
        fixture.click(row->clearButton());
        QCOMPARE(fixture.settings().conversionLUT, QStringLiteral(""));
        QCOMPARE(row->shownName(), QStringLiteral("None selected"));
        QVERIFY(!fixture.shown(row->clearButton()));
    }

    // Pictures of every section for a person to look at (KINOLOOM_PNG_DIR), in both appearances.
    void pictures_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<bool>("dark");
        // Eight rows, four stages in each look, tagged like "edit dark"; the look also ends up in
        // the picture's name.
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("media %s", look) << Workspace::media << dark;
            QTest::addRow("prepare %s", look) << Workspace::prepare << dark;
            QTest::addRow("edit %s", look) << Workspace::edit << dark;
            QTest::addRow("export %s", look) << Workspace::export_ << dark;
        }
    }
    void pictures()
    {
        QFETCH(Workspace, stage);
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        InspectorFixture fixture;
        fixture.openWithClips();
        // Fills title, music, trim, preparation and a clip LUT so most rows in each section have
        // content to show.
        fixture.model->editProject([](StudioProject &project) {
            project.settings.title = QStringLiteral("Summer on the coast");
            project.settings.gyroflow = true;
            project.settings.makeShort = true;
            project.settings.trim = true;
            project.settings.music = QStringLiteral("/home/user/Music/Slow Waves.mp3");
            project.assets[0].preparation = QStringLiteral("Prepared · FFV1");
            ClipGrade grade;
            grade.stylishLUT = QStringLiteral("/home/user/LUTs/Teal and Orange.cube");
            grade.lutStrength = 80;
            project.assets[0].grade = grade;
        });
        fixture.makeView();
        // Selects through the model directly and waits up to 20 s for the player to produce a
        // frame, so the picture includes the preview.
        fixture.model->selectAsset(fixture.video);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.model->player() && !fixture.model->player()->frame().isNull(), 20000);
        fixture.stage(stage);
        const QImage picture = test::render(*fixture.view, QSize(360, 1500));
        // Returns to the light look before any check, so a failing row does not leave the dark
        // look for the rows after it.
        test::useStudioLook(false);
        QVERIFY(!picture.isNull());
        test::keepPicture(picture, QStringLiteral("inspector-%1-%2").arg(rawValue(stage), dark ? "dark" : "light"));
    }

    // --- Prepare --------------------------------------------------------------------------------

    void prepareShowsTheSelectedClipAndTheChoices()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::prepare);
        // The selected-clip card stays hidden until a clip is selected.
        auto *card = fixture.find<QWidget>(QStringLiteral("selectedClipCard"));
        QVERIFY(!fixture.shown(card));

        // A new project's choices.
        QCOMPARE(fixture.find<ResourcePicker>(QStringLiteral("conversionLUTRow"))->shownName(),
                 QStringLiteral("None selected"));
        for (const QString &name : {QStringLiteral("gyroflowToggle"), QStringLiteral("fallbackLensCorrectionToggle"),
                                    QStringLiteral("vidStabMotionStabilizationToggle")})
            QVERIFY2(!fixture.find<QCheckBox>(name)->isChecked(), qPrintable(name));
        // The preset row is hidden while the gyroflow toggle is off.
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("gyroflowPresetRow"))));

        fixture.select(fixture.still);
        QVERIFY(fixture.shown(card));
        // The card's facts grid reports a still image's duration as "Still image" and a silent
        // clip's audio as "No source audio".
        QCOMPARE(card->findChild<ClipFactsGrid *>()->value(QStringLiteral("Duration")), QStringLiteral("Still image"));
        fixture.select(fixture.silent);
        QCOMPARE(card->findChild<ClipFactsGrid *>()->value(QStringLiteral("Audio")), QStringLiteral("No source audio"));
    }

    void gyroflowOffHidesThePresetAndKeepsIt()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::prepare);
        auto *gyroflow = fixture.find<QCheckBox>(QStringLiteral("gyroflowToggle"));
        auto *preset = fixture.find<ResourcePicker>(QStringLiteral("gyroflowPresetRow"));
        fixture.click(gyroflow);
        QVERIFY(fixture.settings().gyroflow);
        QVERIFY(fixture.shown(preset));
        // Queues the preset file for the preset row's chooser, which is only reachable while
        // gyroflow is on.
        fixture.home.panels->openAnswers.append({QStringLiteral("/presets/wide.gyroflow")});
        fixture.click(preset->chooseButton());

        fixture.click(gyroflow);
        QVERIFY(!fixture.settings().gyroflow);
        QVERIFY(!fixture.shown(preset));
        // Turning gyroflow off hides the preset row but keeps the chosen preset path in the
        // settings.
        QCOMPARE(fixture.settings().gyroPreset, QStringLiteral("/presets/wide.gyroflow"));
    }

    void prepareListsTheClipsThatAreNotExcluded()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject([&](StudioProject &project) {
            // Asset 1 is excluded and asset 2 becomes a hook. Only the excluded clip drops out of
            // the rows, and a clip with no preparation text reads "Original".
            project.assets[1].role = ClipRole::excluded;
            project.assets[2].role = ClipRole::hook;
            project.assets[0].preparation = QStringLiteral("Prepared");
        });
        fixture.makeView();
        fixture.stage(Workspace::prepare);
        auto *section = qobject_cast<PrepareInspector *>(fixture.view->section());
        using Row = QPair<QString, QString>;
        QCOMPARE(section->clipRows(),
                 (QList<Row>{{QStringLiteral("Beach"), QStringLiteral("Prepared")},
                             {QStringLiteral("Poster"), QStringLiteral("Original")},
                             {QStringLiteral("Sunset"), QStringLiteral("Original")}}));

        fixture.model->editProject([](StudioProject &project) {
            for (MediaAsset &asset : project.assets)
                asset.role = ClipRole::excluded;
        });
        // settle lets the model change reach the section; with every clip excluded the list is
        // empty.
        fixture.settle();
        QCOMPARE(section->clipRows(), QList<Row>());
    }

    // --- Edit -----------------------------------------------------------------------------------

    void editShowsANewProjectsDefaults()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::edit);
        QCOMPARE(fixture.find<QLineEdit>(QStringLiteral("titleField"))->text(), QString());
        QCOMPARE(fixture.find<QLineEdit>(QStringLiteral("subtitleField"))->text(), QString());
        QCOMPARE(fixture.find<ResourcePicker>(QStringLiteral("musicRow"))->shownName(),
                 QStringLiteral("None selected"));
        // A whole percentage: the slider moves in steps of one.
        auto *audio = fixture.find<ValueSlider>(QStringLiteral("originalAudioSlider"));
        QCOMPARE(audio->shownValue(), QStringLiteral("0"));
        // Range 0 to 100: setting 51 stores 51.0 and shows "51".
        QCOMPARE(audio->slider()->maximum(), 100);
        audio->slider()->setValue(51);
        fixture.settle();
        QCOMPARE(fixture.settings().audioPercent, 51.0);
        QCOMPARE(audio->shownValue(), QStringLiteral("51"));
        // Puts the audio level back to zero.
        audio->slider()->setValue(0);
        fixture.settle();
        QVERIFY(!fixture.find<QCheckBox>(QStringLiteral("applyColourToAllClipsToggle"))->isChecked());
        // Neutral values are 0.00 for brightness, stretch, recovery and warmth, and 1.00 for
        // contrast, saturation and gamma.
        const QMap<QString, QString> neutral = {{QStringLiteral("exposureBrightnessSlider"), QStringLiteral("0.00")},
                                                {QStringLiteral("contrastSlider"), QStringLiteral("1.00")},
                                                {QStringLiteral("contrastStretchSlider"), QStringLiteral("0.00")},
                                                {QStringLiteral("highlightRecoverySlider"), QStringLiteral("0.00")},
                                                {QStringLiteral("saturationSlider"), QStringLiteral("1.00")},
                                                {QStringLiteral("gammaSlider"), QStringLiteral("1.00")},
                                                {QStringLiteral("warmthSlider"), QStringLiteral("0.00")}};
        for (auto it = neutral.cbegin(); it != neutral.cend(); ++it)
            QCOMPARE(fixture.find<ValueSlider>(it.key())->shownValue(), it.value());
        // Without colour for all clips, the clip LUT row is shown and the project LUT row hidden,
        // even with no clip selected.
        QVERIFY(fixture.shown(fixture.find<QWidget>(QStringLiteral("clipLUTRow"))));
        QCOMPARE(fixture.find<ResourcePicker>(QStringLiteral("clipLUTRow"))->shownName(),
                 QStringLiteral("None selected"));
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("projectLUTRow"))));
        QVERIFY(!fixture.find<QCheckBox>(QStringLiteral("trimFromOneSecondInToggle"))->isChecked());
        // Trim is off, so its length slider is hidden while stills keep their 4.00 default and
        // gentle zoom.
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("maximumClipSecondsSlider"))));
        QCOMPARE(fixture.find<ValueSlider>(QStringLiteral("stillImageSecondsSlider"))->shownValue(),
                 QStringLiteral("4.00"));
        QVERIFY(fixture.find<QCheckBox>(QStringLiteral("gentleZoomOnStillsToggle"))->isChecked());

        // Typing writes the title at every keystroke.
        QTest::keyClicks(fixture.find<QLineEdit>(QStringLiteral("titleField")), QStringLiteral("Summer"));
        QCOMPARE(fixture.settings().title, QStringLiteral("Summer"));
    }

    void colourForAllSwapsTheSlidersAndTheLUTForm()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        // The video's own grade (saturation 1.5, a LUT at 60) differs from the project's
        // saturation 0.5, so the shown values reveal which source the sliders read.
        ClipGrade own;
        own.saturation = 1.5;
        own.stylishLUT = QStringLiteral("/luts/own.cube");
        own.lutStrength = 60;
        fixture.model->editProject([&](StudioProject &project) {
            project.assets[0].grade = own;
            project.settings.saturation = 0.5;
        });
        fixture.makeView();
        fixture.select(fixture.video);
        fixture.stage(Workspace::edit);
        auto *saturation = fixture.find<ValueSlider>(QStringLiteral("saturationSlider"));
        auto *clipLUT = fixture.find<ResourcePicker>(QStringLiteral("clipLUTRow"));
        auto *projectLUT = fixture.find<ResourcePicker>(QStringLiteral("projectLUTRow"));
        QCOMPARE(saturation->shownValue(), QStringLiteral("1.50"));
        QCOMPARE(clipLUT->shownName(), QStringLiteral("own.cube"));
        QCOMPARE(fixture.find<ValueSlider>(QStringLiteral("clipLUTStrengthSlider"))->shownValue(),
                 QStringLiteral("60.00"));

        auto *toAll = fixture.find<QCheckBox>(QStringLiteral("applyColourToAllClipsToggle"));
        fixture.click(toAll);
        // The toggle flips the project flag, and the shared saturation slider switches to the
        // project's 0.50.
        QVERIFY(fixture.settings().gradeToAll());
        QCOMPARE(saturation->shownValue(), QStringLiteral("0.50"));
        QVERIFY(fixture.shown(projectLUT));
        QVERIFY(!fixture.shown(clipLUT));
        // No project LUT yet: no strength slider.
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("projectLUTStrengthSlider"))));
        fixture.home.panels->openAnswers.append({lut(QStringLiteral("film.cube"))});
        fixture.click(projectLUT->chooseButton());
        // Choosing a readable project LUT shows its strength slider once the LUT is accepted;
        // clearing it hides the slider again.
        QTRY_VERIFY(fixture.shown(fixture.find<QWidget>(QStringLiteral("projectLUTStrengthSlider"))));
        fixture.click(projectLUT->clearButton());
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("projectLUTStrengthSlider"))));

        // Switching back shows the clip's own 1.50 again, and the clip's grade must equal own
        // unchanged, so project-wide edits never touched it.
        fixture.click(toAll);
        QCOMPARE(saturation->shownValue(), QStringLiteral("1.50"));
        QCOMPARE(fixture.clip(fixture.video).grade, std::optional<ClipGrade>(own));
    }

    void theEndClipLocksItsColour()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.select(fixture.end);
        fixture.stage(Workspace::edit);
        QStringList locked;
        // Collects the sliders that are disabled while the end clip is selected; this includes the
        // LUT strength slider even though it is hidden.
        for (const ValueSlider *slider : fixture.view->findChildren<ValueSlider *>()) {
            if (!slider->isEnabled())
                locked.append(slider->objectName());
        }
        // findChildren order is not something to compare against, so the names are sorted first.
        locked.sort();
        QCOMPARE(
            locked,
            (QStringList{"clipLUTStrengthSlider", "contrastSlider", "contrastStretchSlider", "exposureBrightnessSlider",
                         "gammaSlider", "highlightRecoverySlider", "saturationSlider", "warmthSlider"}));
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("clipLUTRow"))->isEnabled());

        // With colour for all clips the project values apply, so the sliders unlock even with the
        // end clip selected.
        fixture.click(fixture.find<QCheckBox>(QStringLiteral("applyColourToAllClipsToggle")));
        QVERIFY(fixture.find<ValueSlider>(QStringLiteral("saturationSlider"))->isEnabled());
    }

    void aClipLUTChosenThroughThePanelShowsFullStrength()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.select(fixture.silent);
        fixture.stage(Workspace::edit);
        auto *strength = fixture.find<ValueSlider>(QStringLiteral("clipLUTStrengthSlider"));
        QVERIFY(!fixture.shown(strength));
        const QString warm = lut(QStringLiteral("warm.cube"));
        fixture.home.panels->openAnswers.append({warm});
        fixture.click(fixture.find<ResourcePicker>(QStringLiteral("clipLUTRow"))->chooseButton());
        // Choosing a LUT gives a clip with no grade a new one that holds the LUT, and its strength
        // shows 100.00.
        QTRY_VERIFY(fixture.clip(fixture.silent).grade);
        QCOMPARE(fixture.clip(fixture.silent).grade->stylishLUT, warm);
        QTRY_VERIFY(fixture.shown(strength));
        QCOMPARE(strength->shownValue(), QStringLiteral("100.00"));

        // With nothing selected the panel still opens, and its file goes nowhere.
        fixture.select(std::nullopt);
        const QString lost = lut(QStringLiteral("lost.cube"));
        fixture.home.panels->openAnswers.append({lost});
        fixture.click(fixture.find<ResourcePicker>(QStringLiteral("clipLUTRow"))->chooseButton());
        // Two opened panels means the chooser still opened one with no clip selected.
        QCOMPARE(fixture.home.panels->opened.size(), 2);
        // The file chosen with nothing selected must end up on no asset's grade.
        for (const MediaAsset &asset : fixture.model->project().assets)
            QVERIFY(!asset.grade || asset.grade->stylishLUT != lost);
    }

    void cropFollowsTheSelectedVideo()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::edit);
        auto *crop = fixture.find<ValueSlider>(QStringLiteral("cropSlider"));
        auto *note = fixture.find<QWidget>(QStringLiteral("cropNote"));
        // Crop and its note are hidden with no selection and for a still image; they appear only
        // for a video.
        QVERIFY(!fixture.shown(crop) && !fixture.shown(note));
        fixture.select(fixture.still);
        QVERIFY(!fixture.shown(crop) && !fixture.shown(note));
        fixture.select(fixture.video);
        QVERIFY(fixture.shown(crop) && fixture.shown(note));
        QCOMPARE(crop->shownValue(), QStringLiteral("1.00"));
        fixture.move(crop, 1.5, 1, 2);
        // The move is stored on the selected clip as a crop scale of 1.5, shown as "1.50".
        QCOMPARE(fixture.clip(fixture.video).cropScale(), 1.5);
        QCOMPARE(crop->shownValue(), QStringLiteral("1.50"));
    }

    void trimOffHidesItsLengthAndKeepsIt()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::edit);
        auto *trim = fixture.find<QCheckBox>(QStringLiteral("trimFromOneSecondInToggle"));
        auto *length = fixture.find<ValueSlider>(QStringLiteral("maximumClipSecondsSlider"));
        // Turning trim on reveals the length slider; the moved length of 10 s is stored.
        fixture.click(trim);
        QVERIFY(fixture.shown(length));
        fixture.move(length, 10, 1, 60);
        QCOMPARE(fixture.settings().trimDuration, 10.0);
        fixture.click(trim);
        QVERIFY(!fixture.settings().trim);
        QVERIFY(!fixture.shown(length));
        // Turning trim off hides the slider but keeps the stored length of 10 s.
        QCOMPARE(fixture.settings().trimDuration, 10.0);
    }

    void theMusicRowOffersAudioFiles()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.stage(Workspace::edit);
        fixture.home.panels->openAnswers.append({fixture.media.audioOnly()});
        fixture.click(fixture.find<ResourcePicker>(QStringLiteral("musicRow"))->chooseButton());
        // The music chooser opens its panel with the audio name filters, checked on the last panel
        // opened.
        QCOMPARE(fixture.home.panels->opened.constLast().nameFilters, panelFilters::audio());
        QCOMPARE(fixture.settings().music, fixture.media.audioOnly());
        // The row shows only the file name of the chosen path.
        QCOMPARE(fixture.find<ResourcePicker>(QStringLiteral("musicRow"))->shownName(), QStringLiteral("tone.m4a"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed for the Q_OBJECT class defined in this
// .cpp file.
QTEST_MAIN(tst_InspectorView)
#include "tst_InspectorView.moc"
