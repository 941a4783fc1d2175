/*
 * A labelled drop target for one clip role: a caption, then either the clip it holds or a dashed
 * "Drop clip" hint, one shown and the other hidden. Drops are taken only while a text-drop handler
 * is set and isDroppedText accepts the dragged data, and the handler's result decides whether the
 * drop counts. The slot does not draw its own drag highlight on entry; it emits dragEntered and
 * dragLeft, and the owner answers with setTargeted, which makes paintEvent draw the accent card.
 */
#include "ui/media/RoleSlot.h"

#include "ui/media/AssetDrag.h"
#include "ui/media/RoleSlotClip.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// The dashed place of an empty slot.
class DropHint : public QWidget
{
public:
    DropHint()
    {
        setObjectName(QStringLiteral("dropHint"));
        setAccessibleName(QStringLiteral("Drop clip"));
        setMinimumHeight(RoleSlot::hintHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {60, RoleSlot::hintHeight}; }
    QSize minimumSizeHint() const override { return {24, RoleSlot::hintHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(StudioStyle::roundedRect(card, StudioStyle::radius), StudioStyle::canvas(palette()));
        QColor tertiary = palette().color(QPalette::WindowText);
        tertiary.setAlphaF(0.3f);
        QPen dashes(tertiary, 1);
        dashes.setDashPattern({5, 4});
        painter.setPen(dashes);
        painter.drawPath(StudioStyle::roundedRect(card, StudioStyle::radius));

        const QFont font = StudioStyle::caption();
        const QString text = QStringLiteral("Drop clip");
        const int extent = symbolExtent(font.pixelSize());
        const QFontMetrics metrics(font);
        // The text gets what is left after the symbol and 12 px, never more than it needs: at
        // width 60 with a 16 px symbol that is max(0, 60 − 16 − 12) = 32, and the label is elided
        // to fit.
        const int textWidth = std::min(metrics.horizontalAdvance(text), std::max(0, width() - extent - 12));
        // Centres the group of symbol, gap and text as one block across the hint.
        const int left = (width() - extent - StudioStyle::small - textWidth) / 2;
        const QColor secondary = StudioStyle::secondaryText(palette());
        painter.drawPixmap(
            QRect(left, (height() - extent) / 2, extent, extent),
            symbolPixmap(QStringLiteral("plus"), extent, secondary, SymbolWeight::regular, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRect(left + extent + StudioStyle::small, 0, textWidth, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, textWidth));
    }
};

} // namespace

RoleSlot::RoleSlot(const QString &title, ClipRole role, std::optional<int> slot, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_role(role)
    , m_slot(slot)
    , m_clip(new RoleSlotClip)
    , m_hint(new DropHint)
{
    // The title without its spaces names the slot, so "HOOK 1" gives "roleSlotHOOK1".
    setObjectName(QStringLiteral("roleSlot") + QString(title).remove(QLatin1Char(' ')));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("roleSlotTitle"));
    QFont overline = StudioStyle::overline();
    overline.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(overline);
    label->setForegroundRole(StudioStyle::secondaryTextRole);

    auto *column = new QVBoxLayout(this);
    // Room for the outline of a hovering drag, which would otherwise cross the title.
    column->setContentsMargins(StudioStyle::small, 2, StudioStyle::small, 2);
    column->setSpacing(StudioStyle::small);
    column->addWidget(label);
    column->addWidget(m_clip);
    column->addWidget(m_hint);
    column->addStretch(1);
    // A new slot is empty: the hint shows until setAsset supplies an asset.
    m_clip->hide();
}

std::optional<QUuid> RoleSlot::shownAsset() const
{
    // The clip keeps its last asset when hidden, so visibility, not the stored asset, tells
    // whether the slot holds one.
    if (m_clip->isHidden())
        return std::nullopt;
    return m_clip->asset().id;
}

void RoleSlot::setAsset(const std::optional<MediaAsset> &asset, bool selected)
{
    // The clip is only refilled when there is an asset, and the clip and hint visibility are
    // always set opposite.
    if (asset)
        m_clip->setClip(m_title, *asset, selected);
    m_clip->setVisible(asset.has_value());
    m_hint->setVisible(!asset);
}

void RoleSlot::setTargeted(bool targeted)
{
    // Skips the repaint when nothing changes, since the owner sets every slot on each drag move
    // between slots.
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
}

void RoleSlot::setTextDrop(std::function<bool(const QString &)> handler)
{
    m_textDrop = std::move(handler);
    // An empty function turns drops off again, as the slot accepts drops only while a handler is
    // set.
    setAcceptDrops(bool(m_textDrop));
}

void RoleSlot::paintEvent(QPaintEvent *)
{
    // An untargeted slot paints nothing itself; the title, clip and hint paint themselves.
    if (!m_targeted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = StudioStyle::accent(palette());
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(accent, 2));
    // The pen took the colour before its alpha changed, so the outline stays full accent while
    // only the fill is translucent.
    accent.setAlphaF(float(targetFill));
    painter.setBrush(accent);
    painter.drawPath(StudioStyle::roundedRect(card, StudioStyle::radius));
}

void RoleSlot::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the enter means Qt sends this slot no move or drop events for that drag.
    if (!m_textDrop || !isDroppedText(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT dragEntered();
}

void RoleSlot::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test is repeated on every move, so the proposed action stays accepted for the whole
    // drag.
    if (m_textDrop && isDroppedText(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RoleSlot::dragLeaveEvent(QDragLeaveEvent *)
{
    Q_EMIT dragLeft();
}

void RoleSlot::dropEvent(QDropEvent *event)
{
    // The highlight is cleared on a drop as well as on a leave, whether or not the drop then
    // succeeds.
    Q_EMIT dragLeft();
    // A handler returning false leaves the drop ignored, so the drag source sees no accepted
    // action.
    if (m_textDrop && isDroppedText(event->mimeData()) && m_textDrop(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace kinoloom
