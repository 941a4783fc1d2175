/*
 * Turns a media asset into four labelled facts and shows them in a two-column grid of captions and
 * selectable values. The constructor builds one row for each entry of factLabels. setAsset
 * rewrites only the value column, matching clipFacts' entries to rows by position. value() finds a
 * row by its label text.
 */
#include "ui/inspector/ClipFacts.h"

#include "ui/components/TimeLabel.h"
#include "ui/style/StudioStyle.h"

#include <QGridLayout>
#include <QLabel>

namespace kinoloom {

namespace {

const QStringList factLabels = {QStringLiteral("Dimensions"), QStringLiteral("Duration"), QStringLiteral("Frame rate"),
                                QStringLiteral("Audio")};

} // namespace

QList<ClipFact> clipFacts(const MediaAsset &asset, const QLocale &locale)
{
    // The entries must stay in factLabels order, because setAsset fills the rows by index. A still
    // shows "Still image" in place of a duration. The frame rate gets two decimals in the given
    // locale, e.g. 25 becomes "25.00".
    return {
        {factLabels[0], QStringLiteral("%1 × %2").arg(asset.width).arg(asset.height)},
        {factLabels[1], asset.isImage ? QStringLiteral("Still image") : timeLabel(asset.duration)},
        {factLabels[2], locale.toString(asset.fps, 'f', 2)},
        {factLabels[3], asset.hasAudio ? QStringLiteral("Available") : QStringLiteral("No source audio")},
    };
}

ClipFactsGrid::ClipFactsGrid(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(horizontalSpacing);
    grid->setVerticalSpacing(verticalSpacing);
    for (int row = 0; row < factLabels.size(); ++row) {
        auto *label = new QLabel(factLabels[row], this);
        auto *value = new QLabel(this);
        for (QLabel *text : {label, value}) {
            text->setFont(StudioStyle::caption());
            text->setForegroundRole(StudioStyle::secondaryTextRole);
        }
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        m_labels.append(label);
        m_values.append(value);
    }
    // Only the value column stretches, so the labels keep their natural width and the values take
    // the rest.
    grid->setColumnStretch(1, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ClipFactsGrid::setAsset(const MediaAsset &asset)
{
    // Called with only the asset, so the locale comes from the declared default.
    const QList<ClipFact> facts = clipFacts(asset);
    for (int row = 0; row < facts.size(); ++row)
        m_values[row]->setText(facts[row].value);
}

QString ClipFactsGrid::value(const QString &label) const
{
    // Linear search by exact label text. Returns an empty string when no row carries that label.
    for (int row = 0; row < m_labels.size(); ++row) {
        if (m_labels[row]->text() == label)
            return m_values[row]->text();
    }
    return {};
}

} // namespace kinoloom
