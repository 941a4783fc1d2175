/*
 * A rounded panel with a viewfinder symbol, the file name and a short detail. The name takes the
 * spare width and is cut in the middle when too long; the detail keeps its own width. setText
 * fills both and hides an empty detail, and detail() then reports an empty string, as the bar
 * shows it.
 */
#include "ui/preview/PreviewInfoBar.h"

#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kinoloom {

PreviewInfoBar::PreviewInfoBar(QWidget *parent)
    : QWidget(parent)
    , m_name(new ClampedLabel)
    , m_detail(new ClampedLabel)
{
    setObjectName(QStringLiteral("previewInfoBar"));
    auto *symbol = new SymbolView(QStringLiteral("viewfinder"), 12);
    symbol->setColourRole(StudioStyle::secondaryTextRole);
    // One line each, so a long name or detail never makes the bar taller.
    for (ClampedLabel *label : {m_name, m_detail}) {
        label->setMaxLines(1);
        label->setFont(StudioStyle::caption());
        label->setForegroundRole(StudioStyle::secondaryTextRole);
    }
    m_name->setObjectName(QStringLiteral("previewFileName"));
    m_name->setElideMode(Qt::ElideMiddle);
    m_detail->setObjectName(QStringLiteral("previewClipDetail"));
    // Fixed width, so the detail stays whole and the name does all the shrinking.
    m_detail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(StudioStyle::insets(StudioStyle::regular));
    row->setSpacing(StudioStyle::compact);
    row->addWidget(symbol);
    row->addWidget(m_name, 1);
    row->addWidget(m_detail);
}

void PreviewInfoBar::setText(const QString &name, const QString &detail)
{
    m_name->setText(name);
    // A name from data is a tip as it stands, never markup.
    m_name->setToolTip(QStringLiteral("<qt>") + name.toHtmlEscaped() + QStringLiteral("</qt>"));
    m_detail->setText(detail);
    // An empty detail is hidden, so its spacing disappears too.
    m_detail->setVisible(!detail.isEmpty());
}

QString PreviewInfoBar::name() const
{
    return m_name->text();
}

QString PreviewInfoBar::detail() const
{
    // While the detail is hidden, an empty string comes back, even if text was set before.
    return m_detail->isVisibleTo(this) ? m_detail->text() : QString();
}

void PreviewInfoBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), StudioStyle::radius, StudioStyle::radius);
    painter.fillPath(shape, StudioStyle::panel(palette()));
}

} // namespace kinoloom
