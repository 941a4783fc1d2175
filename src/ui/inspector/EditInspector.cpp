/*
 * Builds the Edit stage's inspector from four cards, added in the order titles, music, colour,
 * finishing. Each card binds its controls either to the project's processing settings or to the
 * selected clip through the session model. The colour card switches between project-wide and
 * per-clip LUT controls on gradeToAll, and it disables the per-clip grade controls while
 * clipGradeLocked holds. All visibility and enabled rules are registered with showWhile and follow
 * before the constructor ends with refresh().
 */
#include "ui/inspector/EditInspector.h"

#include "session/StudioModel.h"
#include "session/platform/PanelFilters.h"
#include "ui/components/ResourcePicker.h"
#include "ui/components/StudioPanel.h"
#include "ui/inspector/GradeControls.h"
#include "ui/inspector/InspectorCard.h"
#include "ui/inspector/SettingsBindings.h"
#include "ui/style/StudioStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// Copies only the lower and upper bounds of a grade field's range into the ClosedRange that
// slider() takes.
ClosedRange rangeOf(GradeField field)
{
    const GradeFieldRange range = gradeFieldRange(field);
    return {range.lower, range.upper};
}

// The clip's own LUT, "" without a selection or a grade.
QString clipLUT(const StudioModel &model)
{
    const std::optional<MediaAsset> selected = model.asset();
    // Returns empty when nothing is selected or the selected clip has no grade, so callers can
    // treat isEmpty() as "this clip has no LUT".
    return selected && selected->grade ? selected->grade->stylishLUT : QString();
}

} // namespace

EditInspector::EditInspector(StudioModel *model, QWidget *parent)
    : InspectorSection(model, StudioStyle::small, parent)
{
    setObjectName(QStringLiteral("editInspector"));
    // Each add method appends its card to column(), so this call order is the on-screen order of
    // the cards.
    addTitles();
    addMusic();
    addColour();
    addFinishing();
    refresh();
}

void EditInspector::addTitles()
{
    StudioModel *session = model();
    auto *card = inspectorCard(QStringLiteral("Titles"), QStringLiteral("textformat"), this);
    card->setObjectName(QStringLiteral("titlesCard"));
    card->addWidget(caption(QStringLiteral("Title (Required)"), false));
    card->addWidget(textField(QStringLiteral("Title"), settingsText(session, &ProcessingSettings::title)));
    card->addWidget(caption(QStringLiteral("Subtitle (Required)"), false));
    card->addWidget(textField(QStringLiteral("Subtitle"), settingsText(session, &ProcessingSettings::subtitle)));
    column()->addWidget(card);
}

void EditInspector::addMusic()
{
    StudioModel *session = model();
    auto *card = inspectorCard(QStringLiteral("Music & audio"), QStringLiteral("waveform"), this);
    card->setObjectName(QStringLiteral("musicCard"));
    // The row shows the music path from the settings. Its choose action asks the session to pick
    // an audio file into ProcessingSettings::music.
    card->addWidget(fileRow(QStringLiteral("Music"), settingsText(session, &ProcessingSettings::music), [session] {
        session->chooseResource(&ProcessingSettings::music, QStringLiteral("Choose the background music"),
                                panelFilters::audio());
    }));
    // The original-audio level runs from 0 to 100 percent.
    card->addWidget(slider(QStringLiteral("Original audio %"),
                           settingsNumber(session, &ProcessingSettings::audioPercent), {0, 100, 1}));
    column()->addWidget(card);
}

void EditInspector::addColour()
{
    StudioModel *session = model();
    auto *card = inspectorCard(QStringLiteral("Color"), QStringLiteral("paintpalette"), this);
    card->setObjectName(QStringLiteral("colorCard"));

    // Wraps the flag's setter so the session re-grades the preview after each write. The old
    // setter is copied into write first, so the new lambda calls it instead of calling itself.
    Binding<bool> toAll = settingsFlag(session, &ProcessingSettings::gradeToAll, &ProcessingSettings::setGradeToAll);
    const auto write = toAll.set;
    toAll.set = [session, write](const bool &value) {
        write(value);
        session->refreshPreviewGrade();
    };
    card->addWidget(toggle(QStringLiteral("Apply colour to all clips"), toAll));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(StudioStyle::regular);
    grid->setVerticalSpacing(StudioStyle::small);
    // Seven sliders placed two per row by index. Index 5 (gamma) goes to row 2, column 1, and
    // index 6 (temperature) sits alone at row 3, column 0.
    const QList<GradeField> fields = {
        GradeField::brightness, GradeField::contrast, GradeField::contrastStretch, GradeField::highlightRecovery,
        GradeField::saturation, GradeField::gamma,    GradeField::temperature};
    for (int index = 0; index < fields.size(); ++index) {
        ValueSlider *row = slider(gradeTitle(fields[index]), gradeBinding(session, fields[index]),
                                  rangeOf(fields[index]));
        // Every grade slider is disabled while the selected clip's grade is locked.
        follow([row, session] { row->setEnabled(!clipGradeLocked(*session)); });
        grid->addWidget(row, index / 2, index % 2, Qt::AlignTop);
    }
    // Equal stretch keeps the two slider columns the same width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->addLayout(grid);

    // One grade for all clips: the project's LUT.
    ResourcePicker *projectLUT = fileRow(
        QStringLiteral("Creative LUT"), settingsText(session, &ProcessingSettings::stylishLUT), [session] {
            session->chooseResource(&ProcessingSettings::stylishLUT,
                                    QStringLiteral("Choose a creative LUT for every clip"), panelFilters::luts());
        });
    projectLUT->setObjectName(QStringLiteral("projectLUTRow"));
    ValueSlider *projectStrength = slider(gradeTitle(GradeField::lutStrength),
                                          settingsNumber(session, &ProcessingSettings::lutStrength),
                                          rangeOf(GradeField::lutStrength));
    projectStrength->setObjectName(QStringLiteral("projectLUTStrengthSlider"));
    // Each clip's own: the selected clip's LUT, through the session's guarded operations.
    ResourcePicker *clipLUTRow = fileRow(QStringLiteral("Creative LUT"),
                                         {[session] { return clipLUT(*session); },
                                          [session](const QString &path) { session->setSelectedGradeLUT(path); }},
                                         [session] { session->chooseSelectedGradeLUT(); });
    // The clip row reads the LUT through clipLUT and writes it through setSelectedGradeLUT. It
    // never touches ProcessingSettings directly.
    clipLUTRow->setObjectName(QStringLiteral("clipLUTRow"));
    ValueSlider *clipStrength = slider(gradeTitle(GradeField::lutStrength),
                                       gradeBinding(session, GradeField::lutStrength),
                                       rangeOf(GradeField::lutStrength));
    clipStrength->setObjectName(QStringLiteral("clipLUTStrengthSlider"));
    for (QWidget *widget : {static_cast<QWidget *>(projectLUT), static_cast<QWidget *>(projectStrength),
                            static_cast<QWidget *>(clipLUTRow), static_cast<QWidget *>(clipStrength)})
        card->addWidget(widget);

    // gradeToAll picks which pair is visible. When set, the project LUT row shows, plus its
    // strength slider once a project LUT is chosen. Otherwise the clip LUT row shows, plus its
    // strength slider once the selected clip has a LUT. Either strength slider stays hidden while
    // its LUT is empty.
    const auto toAllClips = [session] { return session->project().settings.gradeToAll(); };
    showWhile(projectLUT, toAllClips);
    showWhile(projectStrength,
              [session, toAllClips] { return toAllClips() && !session->project().settings.stylishLUT.isEmpty(); });
    showWhile(clipLUTRow, [toAllClips] { return !toAllClips(); });
    showWhile(clipStrength, [session, toAllClips] { return !toAllClips() && !clipLUT(*session).isEmpty(); });
    // Only the per-clip pair follows the clip's grade lock. The project pair stays enabled.
    follow([session, clipLUTRow, clipStrength] {
        const bool locked = clipGradeLocked(*session);
        clipLUTRow->setEnabled(!locked);
        clipStrength->setEnabled(!locked);
    });
    column()->addWidget(card);
}

void EditInspector::addFinishing()
{
    StudioModel *session = model();
    auto *card = inspectorCard(QStringLiteral("Finishing"), QStringLiteral("sparkles"), this);
    card->setObjectName(QStringLiteral("finishingCard"));

    // Shows the selected clip's crop scale, or 1.0 with no selection, over a range of 1 to 2.
    // Writes go to the session through setCropScale.
    ValueSlider *crop = slider(QStringLiteral("Crop"),
                               {[session] {
                                    const std::optional<MediaAsset> selected = session->asset();
                                    return selected ? selected->cropScale() : 1.0;
                                },
                                [session](const double &value) { session->setCropScale(value); }},
                               {1, 2});
    QLabel *cropNote = caption(
        QStringLiteral("Crops equally from the left, right, top, and bottom while keeping the picture shape."));
    cropNote->setObjectName(QStringLiteral("cropNote"));
    // The crop slider and its note show only for a selected video. Stills, and having no
    // selection, hide both.
    const auto croppable = [session] {
        const std::optional<MediaAsset> selected = session->asset();
        return selected && !selected->isImage;
    };
    showWhile(crop, croppable);
    showWhile(cropNote, croppable);
    card->addWidget(crop);
    card->addWidget(cropNote);

    card->addWidget(
        toggle(QStringLiteral("Trim from one second in"), settingsFlag(session, &ProcessingSettings::trim)));
    // Shown only while trim is on. The length runs from 1 to 60 seconds.
    ValueSlider *trim = slider(QStringLiteral("Maximum clip seconds"),
                               settingsNumber(session, &ProcessingSettings::trimDuration), {1, 60});
    showWhile(trim, [session] { return session->project().settings.trim; });
    card->addWidget(trim);
    // Not tied to the trim toggle, so the still duration can always be set, from 1 to 30 seconds.
    card->addWidget(slider(QStringLiteral("Still-image seconds"),
                           settingsNumber(session, &ProcessingSettings::stillDuration), {1, 30}));
    card->addWidget(
        toggle(QStringLiteral("Gentle zoom on stills"), settingsFlag(session, &ProcessingSettings::stillZoom)));
    column()->addWidget(card);
}

} // namespace kinoloom
