/*
 * Paints a one-pixel strip that expands across its width, filled with StudioStyle::rule for the
 * palette at each repaint.
 */
#include "ui/components/Divider.h"
#include "ui/style/StudioStyle.h"

#include <QPainter>

namespace kinoloom {

Divider::Divider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::rule(palette()));
}

} // namespace kinoloom
