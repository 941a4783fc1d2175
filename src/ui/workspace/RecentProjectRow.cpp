/*
 * Draws one recent project as a borderless, clickable row showing a film icon, the project name,
 * its path elided in the middle, and its modification date. The row is a QAbstractButton, so a
 * click reaches listeners through clicked. A right-click builds a fresh menu whose only action
 * emits revealRequested with the entry's path. The row draws nothing of its own except a wash,
 * which appears on hover, on focus or while pressed. Every child is transparent to the mouse, so
 * all pointer input lands on the row itself.
 */
#include "ui/workspace/RecentProjectRow.h"

#include "model/OneLine.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace kinoloom {

RecentProjectRow::RecentProjectRow(const RecentProject &entry, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("recentProjectRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // oneLine keeps the accessible name and the tooltip to a single line, even when the name or
    // path holds line breaks.
    setAccessibleName(oneLine(entry.name));
    setToolTip(plainToolTip(oneLine(entry.path)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(StudioStyle::small, StudioStyle::small, StudioStyle::small, StudioStyle::small);
    row->setSpacing(StudioStyle::compact);
    auto *icon = new SymbolView(QStringLiteral("film.stack"), StudioStyle::body().pixelSize());
    icon->setColourRole(QPalette::Highlight);
    row->addWidget(icon);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new ClampedLabel(oneLine(entry.name));
    name->setObjectName(QStringLiteral("recentName"));
    name->setFont(StudioStyle::font(StudioStyle::body().pixelSize(), QFont::Medium));
    name->setMaxLines(1);
    names->addWidget(name);
    auto *path = new ClampedLabel(oneLine(entry.url().toLocalFile()));
    path->setObjectName(QStringLiteral("recentPath"));
    path->setFont(StudioStyle::caption());
    path->setForegroundRole(StudioStyle::secondaryTextRole);
    path->setMaxLines(1);
    // Middle elision keeps both the start of the path and the file name at its end visible.
    path->setElideMode(Qt::ElideMiddle);
    names->addWidget(path);
    row->addLayout(names, 1);

    // The date is converted to local time before its date part is taken, so the date shown matches
    // the user's own calendar.
    auto *date = new QLabel(QLocale().toString(entry.modified.toLocalTime().date(), QLocale::ShortFormat));
    date->setObjectName(QStringLiteral("recentDate"));
    date->setTextFormat(Qt::PlainText);
    date->setFont(StudioStyle::caption());
    date->setForegroundRole(StudioStyle::secondaryTextRole);
    row->addWidget(date);

    // This must run after all children exist: a child added later would still take clicks, hover
    // and right-clicks away from the row.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &RecentProjectRow::showMenu);
}

QSize RecentProjectRow::sizeHint() const
{
    // The size comes from the layout of icon, names and date.
    return layout()->sizeHint();
}

QSize RecentProjectRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

QMenu *RecentProjectRow::makeMenu()
{
    // Parented to the row, and built anew on each request, so each popup starts from a fresh menu.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recentProjectMenu"));
    QAction *reveal = menu->addAction(QStringLiteral("Reveal in file manager"));
    // The lambda emits the path held in m_entry when the action fires.
    connect(reveal, &QAction::triggered, this, [this] { Q_EMIT revealRequested(m_entry.path); });
    return menu;
}

void RecentProjectRow::showMenu(const QPoint &position)
{
    QMenu *menu = makeMenu();
    // Without this, every right-click would leave another hidden menu alive under the row until
    // the row itself is deleted.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(position));
}

void RecentProjectRow::paintEvent(QPaintEvent *)
{
    // Borderless: only a light wash under the pointer or the keyboard focus says it is a button.
    if (!m_hovered && !hasFocus() && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = palette().color(QPalette::WindowText);
    // A press doubles the wash (0.12 against 0.06 alpha of the text colour), so pressing reads
    // stronger than hovering or focus.
    wash.setAlphaF(isDown() ? 0.12f : 0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), StudioStyle::radius / 2.0, StudioStyle::radius / 2.0);
}

void RecentProjectRow::enterEvent(QEnterEvent *event)
{
    // Hover is tracked here because paintEvent reads m_hovered; update then repaints the row so
    // the wash appears or goes.
    m_hovered = true;
    QAbstractButton::enterEvent(event);
    update();
}

void RecentProjectRow::leaveEvent(QEvent *event)
{
    // Cleared before the repaint so the wash disappears once the pointer leaves.
    m_hovered = false;
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace kinoloom
