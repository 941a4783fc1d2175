/*
 * Builds the empty state once, in the constructor: equal stretches above and below centre the
 * symbol, heading and detail vertically, and each widget is centred horizontally in the column.
 */
#include "ui/components/EmptyWorkspace.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QVBoxLayout>

namespace kinoloom {

EmptyWorkspace::EmptyWorkspace(const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    column->setSpacing(StudioStyle::padding);
    column->addStretch(1);

    auto *image = new SymbolView(symbol, symbolSize, SymbolWeight::light, this);
    // The symbol takes the secondary text colour; only the detail label below shares it, while the
    // heading keeps the normal foreground.
    image->setColourRole(StudioStyle::secondaryTextRole);
    column->addWidget(image, 0, Qt::AlignHCenter);

    auto *heading = new ClampedLabel(title, this);
    heading->setFont(StudioStyle::section());
    heading->setAlignment(Qt::AlignHCenter);
    // Both the preferred and the maximum width are detailWidth, so the text wraps at 340 and never
    // grows wider. ClampedLabel::heightForWidth caps the asked width at maximumWidth, so the
    // height matches the lines painted.
    heading->setPreferredLineWidth(detailWidth);
    heading->setMaximumWidth(detailWidth);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    auto *text = new ClampedLabel(detail, this);
    text->setFont(StudioStyle::body());
    text->setForegroundRole(StudioStyle::secondaryTextRole);
    text->setAlignment(Qt::AlignHCenter);
    text->setPreferredLineWidth(detailWidth);
    text->setMaximumWidth(detailWidth);
    column->addWidget(text, 0, Qt::AlignHCenter);

    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace kinoloom
