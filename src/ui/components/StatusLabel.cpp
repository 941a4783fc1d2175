/*
 * Lays out a symbol sized to caption text beside a caption label of at most two lines, both in the
 * secondary text colour. Reads and writes of the text pass straight through to that label.
 */
#include "ui/components/StatusLabel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>

namespace kinoloom {

StatusLabel::StatusLabel(const QString &text, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolView(symbol, StudioStyle::caption().pixelSize(), SymbolWeight::regular, this))
    , m_text(new ClampedLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(StudioStyle::small + 2);
    m_symbol->setColourRole(StudioStyle::secondaryTextRole);
    m_text->setFont(StudioStyle::caption());
    m_text->setForegroundRole(StudioStyle::secondaryTextRole);
    m_text->setMaxLines(2);
    // Top-aligned, so the symbol stays level with the first line when the text wraps to two.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString StatusLabel::text() const
{
    return m_text->text();
}

void StatusLabel::setText(const QString &text)
{
    // Equal text is not passed on, so setting the same status again leaves the label untouched.
    if (text != m_text->text())
        m_text->setText(text);
}

QString StatusLabel::symbol() const
{
    return m_symbol->symbol();
}

} // namespace kinoloom
