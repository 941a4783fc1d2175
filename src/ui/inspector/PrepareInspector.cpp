/*
 * Builds the Prepare stage's section. It has a card for the selected clip, source-preservation and
 * stabilization settings bound to the project's processing settings, and a list of every included
 * clip with its preparation status. Every value reaches the widgets through refreshers registered
 * with follow, and the constructor ends with one refresh to fill the card and the list. The clip
 * list is rebuilt only when the rows the project gives differ from the texts its labels hold now.
 */
#include "ui/inspector/PrepareInspector.h"

#include "model/OneLine.h"
#include "session/StudioModel.h"
#include "session/platform/PanelFilters.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/Divider.h"
#include "ui/components/ResourcePicker.h"
#include "ui/components/SectionHeading.h"
#include "ui/components/StudioPanel.h"
#include "ui/inspector/ClipFacts.h"
#include "ui/inspector/InspectorCard.h"
#include "ui/inspector/SettingsBindings.h"
#include "ui/style/StudioStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kinoloom {

PrepareInspector::PrepareInspector(StudioModel *model, QWidget *parent)
    : InspectorSection(model, StudioStyle::padding, parent)
    , m_clipName(new ClampedLabel)
    , m_facts(new ClipFactsGrid(StudioStyle::regular, StudioStyle::small))
    , m_clips(new QVBoxLayout)
{
    setObjectName(QStringLiteral("prepareInspector"));

    auto *card = inspectorCard(QStringLiteral("Selected clip"), QStringLiteral("film"), this);
    card->setObjectName(QStringLiteral("selectedClipCard"));
    m_clipName->setFont(StudioStyle::font(StudioStyle::body().pixelSize(), QFont::Medium));
    m_clipName->setMaxLines(1);
    m_clipName->setElideMode(Qt::ElideMiddle);
    card->addWidget(m_clipName);
    card->addWidget(m_facts);
    column()->addWidget(card);
    // The card hides when nothing is selected. Its labels then keep the last clip's texts, because
    // the refresher below fills them only when an asset exists.
    showWhile(card, [model] { return model->asset().has_value(); });
    // This refresher runs after the visibility one, because it was registered after it.
    follow([this, model] {
        if (const std::optional<MediaAsset> asset = model->asset()) {
            m_clipName->setText(oneLine(asset->name));
            m_facts->setAsset(*asset);
        }
    });

    column()->addWidget(new SectionHeading(
        QStringLiteral("Preserve the source"),
        QStringLiteral("No processing unless selected. Necessary intermediates use lossless FFV1; originals are "
                       "untouched."),
        QStringLiteral("lock.shield"), this));
    column()->addWidget(
        fileRow(QStringLiteral("Conversion LUT"), settingsText(model, &ProcessingSettings::conversionLUT), [model] {
            model->chooseResource(&ProcessingSettings::conversionLUT, QStringLiteral("Choose a conversion LUT"),
                                  panelFilters::luts());
        }));
    column()->addWidget(new Divider(this));

    column()->addWidget(new SectionHeading(QStringLiteral("Stabilization"), {}, QStringLiteral("camera"), this));
    column()->addWidget(toggle(QStringLiteral("Gyroflow"), settingsFlag(model, &ProcessingSettings::gyroflow)));
    ResourcePicker *preset = fileRow(
        QStringLiteral("Gyroflow preset"), settingsText(model, &ProcessingSettings::gyroPreset), [model] {
            model->chooseResource(&ProcessingSettings::gyroPreset, QStringLiteral("Choose a Gyroflow preset"),
                                  panelFilters::gyroflowPresets());
        });
    column()->addWidget(preset);
    // The preset row's visibility follows the saved Gyroflow flag, so it changes at the next
    // section refresh, not at the toggle's own read-back.
    showWhile(preset, [model] { return model->project().settings.gyroflow; });
    column()->addWidget(
        toggle(QStringLiteral("Fallback lens correction"), settingsFlag(model, &ProcessingSettings::fisheye)));
    column()->addWidget(
        toggle(QStringLiteral("vid.stab motion stabilization"), settingsFlag(model, &ProcessingSettings::vidstab)));
    column()->addWidget(caption(QStringLiteral("Gyroflow and vid.stab require their corresponding local tools. Missing "
                                               "dependencies are reported before work starts.")));
    column()->addWidget(new Divider(this));

    column()->addWidget(caption(QStringLiteral("All included clips are processed. Short and long clips remain "
                                               "included unless you assign Excluded in Media.")));
    m_clips->setContentsMargins(0, 0, 0, 0);
    m_clips->setSpacing(StudioStyle::small);
    column()->addLayout(m_clips);
    // The clip list is registered last, so it is updated after every control above it.
    follow([this] { refreshClips(); });
    // This runs every read again, including those the factories already ran. The clip card and the
    // clip list get their first values here.
    refresh();
}

void PrepareInspector::refreshClips()
{
    QList<QPair<QString, QString>> rows;
    for (const MediaAsset &asset : model()->project().assets) {
        // Clips with the excluded role are skipped; for example, three assets with one excluded
        // give two rows.
        if (asset.role != ClipRole::excluded)
            rows.append({oneLine(asset.name), asset.preparation});
    }
    // When the rows equal the labels' current texts, the rows are kept, so a refresh that changes
    // nothing does not rebuild the widgets.
    if (rows == clipRows())
        return;
    // Each item is removed from the front until the layout is empty. Deleting the row widget also
    // deletes its labels.
    while (QLayoutItem *item = m_clips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[name, preparation] : std::as_const(rows)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("clipRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *nameLabel = new ClampedLabel(name, row);
        nameLabel->setObjectName(QStringLiteral("clipName"));
        nameLabel->setFont(StudioStyle::caption());
        nameLabel->setMaxLines(1);
        nameLabel->setElideMode(Qt::ElideMiddle);
        auto *status = new ClampedLabel(preparation, row);
        status->setObjectName(QStringLiteral("clipPreparation"));
        status->setFont(StudioStyle::caption());
        status->setForegroundRole(StudioStyle::secondaryTextRole);
        status->setMaxLines(1);
        // With stretch 1 against 0, the name takes the spare width and is elided in the middle,
        // while the status keeps its own width.
        layout->addWidget(nameLabel, 1, Qt::AlignVCenter);
        layout->addWidget(status, 0, Qt::AlignVCenter);
        m_clips->addWidget(row);
    }
}

QList<QPair<QString, QString>> PrepareInspector::clipRows() const
{
    QList<QPair<QString, QString>> rows;
    for (int index = 0; index < m_clips->count(); ++index) {
        // Every item is a row made by refreshClips, so the lookups below rely on the "clipName"
        // and "clipPreparation" object names set there.
        QWidget *row = m_clips->itemAt(index)->widget();
        rows.append({row->findChild<ClampedLabel *>(QStringLiteral("clipName"))->text(),
                     row->findChild<ClampedLabel *>(QStringLiteral("clipPreparation"))->text()});
    }
    return rows;
}

} // namespace kinoloom
