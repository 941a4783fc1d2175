/*
 * Builds the widget for one render in the export list as a grid. The first row holds the kind's
 * symbol, the kind, the creation time, a stretching gap, the duration and, for an uploaded render,
 * a cloud mark. The file name spans the second row, and a third row appears only when
 * ExportRecord::fileProblem reports something. The row's text comes in ready-made from
 * exportRowTexts, and the kind's width comes from kindColumnWidth, so that every row lines up.
 * setSelected later swaps the foreground roles of these children so the row reads on the list's
 * highlight.
 */
#include "ui/publish/ExportRow.h"

#include "model/OneLine.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/SymbolView.h"
#include "ui/components/TimeLabel.h"
#include "ui/style/StudioStyle.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace kinoloom {

namespace {

// Plain text format, so a kind or time that holds markup characters shows literally instead of
// being parsed as rich text.
QLabel *label(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(StudioStyle::body());
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ExportRow::ExportRow(const ExportRecord &record, const ExportRowText &text, int kindWidth, QWidget *parent)
    : QWidget(parent)
{
    // The symbols take the body font's pixel size, so they stand as tall as the text beside them.
    const int pixelSize = StudioStyle::body().pixelSize();
    // The kind, the time and the duration on the first line; the file's name below them, as wide
    // as the row, so that a narrow list still shows enough of it to tell the renders apart.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(StudioStyle::compact, StudioStyle::small, StudioStyle::compact, StudioStyle::small);
    // No vertical spacing, so the file name sits right under the first line and reads as part of
    // the same render.
    grid->setVerticalSpacing(0);

    auto *symbol = new SymbolView(symbolName(record), pixelSize, SymbolWeight::regular, this);
    symbol->setObjectName(QStringLiteral("kindSymbol"));
    grid->addWidget(symbol, 0, 0);

    QLabel *kind = label(record.kind, this);
    kind->setObjectName(QStringLiteral("kind"));
    // Every row gets the same width, from kindColumnWidth over all kinds, so the time column
    // starts at the same x in each row.
    kind->setFixedWidth(kindWidth);
    grid->addWidget(kind, 0, 1);

    QLabel *created = label(text.when, this);
    created->setObjectName(QStringLiteral("created"));
    created->setForegroundRole(StudioStyle::secondaryTextRole);
    grid->addWidget(created, 0, 2);
    // Kept so setSelected can give this one label its secondary role back when the row is
    // deselected.
    m_created = created;
    // The empty column 3 takes all spare width, which pushes the duration and the cloud mark to
    // the row's right edge.
    grid->setColumnStretch(3, 1);

    QLabel *duration = label(timeLabel(record.duration), this);
    duration->setObjectName(QStringLiteral("duration"));
    // The text takes the width its longest value would, so that durations line up.
    duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    duration->setMinimumWidth(duration->fontMetrics().horizontalAdvance(QStringLiteral("00:00")));
    grid->addWidget(duration, 0, 4);

    // The mark is added only when the render has a video ID, so column 5 stays empty for renders
    // that are not on the platform.
    if (record.videoID) {
        auto *cloud = new SymbolView(QStringLiteral("checkmark.icloud"), pixelSize, SymbolWeight::regular, this);
        cloud->setObjectName(QStringLiteral("uploadedMark"));
        cloud->setToolTip(QStringLiteral("Video created on YouTube"));
        grid->addWidget(cloud, 0, 5);
    }

    // Cut in its middle when the row is narrow, so that its end and extension stay; the whole
    // path is its tooltip.
    m_fileName = new ClampedLabel(text.fileName, this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_fileName->setFont(StudioStyle::body());
    m_fileName->setMaxLines(1);
    m_fileName->setElideMode(Qt::ElideMiddle);
    m_fileName->setToolTip(plainToolTip(oneLine(record.path)));
    // An ignored horizontal policy keeps a long name from widening the row, and a column span of
    // -1 runs it to the grid's last column.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(m_fileName, 1, 1, 1, -1);

    // The problem line exists only when fileProblem returns a value, and m_fileProblem otherwise
    // stays null, which is why setSelected checks it.
    if (const std::optional<QString> problem = record.fileProblem()) {
        m_fileProblem = new ClampedLabel(*problem, this);
        m_fileProblem->setObjectName(QStringLiteral("fileProblem"));
        m_fileProblem->setFont(StudioStyle::body());
        m_fileProblem->setMaxLines(2);
        m_fileProblem->setToolTip(plainToolTip(*problem));
        m_fileProblem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(m_fileProblem, 2, 1, 1, -1);
    }
}

void ExportRow::setSelected(bool selected)
{
    // Symbols and labels are found as children, so every one built in the constructor follows the
    // selection, including the optional cloud mark.
    for (SymbolView *symbol : findChildren<SymbolView *>())
        symbol->setColourRole(selected ? QPalette::HighlightedText : QPalette::WindowText);
    // Deselected, the creation time goes back to the secondary role and every other label to the
    // window text role.
    for (QLabel *child : findChildren<QLabel *>()) {
        child->setForegroundRole(selected                 ? QPalette::HighlightedText
                                     : child == m_created ? StudioStyle::secondaryTextRole
                                                          : QPalette::WindowText);
    }
    // The file name line is set on its own, just as the problem line is.
    m_fileName->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::WindowText);
    if (m_fileProblem)
        m_fileProblem->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::WindowText);
}

int ExportRow::kindColumnWidth(const QStringList &kinds)
{
    const QFontMetrics metrics(StudioStyle::body());
    // Starts at kindWidth (70), so short kinds still get 70, while a kind whose text measures,
    // say, 84 pixels in the body font widens the column to 84.
    int width = ExportRow::kindWidth;
    for (const QString &kind : kinds)
        width = std::max(width, metrics.horizontalAdvance(kind));
    return width;
}

QString ExportRow::symbolName(const ExportRecord &record)
{
    // Only the exact kind "Short" gets the phone symbol; any other kind, including a different
    // spelling or case, gets film.
    return record.kind == QStringLiteral("Short") ? QStringLiteral("iphone") : QStringLiteral("film");
}

} // namespace kinoloom
