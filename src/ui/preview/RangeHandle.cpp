/*
 * Draws and handles one grip at an end of a clip range, with a slider interface for assistive
 * technology. The handle never moves itself. A press or drag emits dragged with the pointer's x in
 * the parent's coordinates. Arrow keys and accessible actions emit moveRequested with a new time
 * through nudge. The owner then places the handle and calls setTime, which announces the new
 * value. A factory installed once per process supplies the accessible interface for every
 * RangeHandle.
 */
#include "ui/preview/RangeHandle.h"

#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kinoloom {

namespace {

// A slider for assistive technology: its name, its time as the value, and a tenth of a second
// more or less as its actions.
class RangeHandleAccessible : public QAccessibleWidget
{
public:
    explicit RangeHandleAccessible(RangeHandle *handle)
        : QAccessibleWidget(handle, QAccessible::Slider)
    {
    }

    // The name and description are the widget's own accessible properties; the value is the time
    // as valueText formats it.
    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return handle()->accessibleName();
        case QAccessible::Value: return handle()->valueText();
        case QAccessible::Description: return handle()->accessibleDescription();
        default: return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction(), setFocusAction()}; }

    void doAction(const QString &action) override
    {
        // A disabled handle ignores every action, the focus action too, since this returns before
        // the fallback.
        if (!handle()->isEnabled())
            return;
        // Each action asks for a move of RangeHandle::accessibleStep seconds through nudge, the
        // same path the arrow keys take.
        if (action == increaseAction())
            handle()->nudge(RangeHandle::accessibleStep);
        else if (action == decreaseAction())
            handle()->nudge(-RangeHandle::accessibleStep);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    RangeHandle *handle() const { return static_cast<RangeHandle *>(widget()); }
};

QAccessibleInterface *accessibleHandle(const QString &className, QObject *object)
{
    // The factory matches by class name; returning nullptr for other classes leaves them to Qt's
    // other factories.
    if (className == QLatin1String(RangeHandle::staticMetaObject.className()))
        return new RangeHandleAccessible(static_cast<RangeHandle *>(object));
    return nullptr;
}

} // namespace

RangeHandle::RangeHandle(bool start, QWidget *track)
    : QWidget(track)
    , m_start(start)
{
    // A function-local static runs its initializer only once, so the first handle installs the
    // factory and later handles do not add it again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleHandle);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(start ? QStringLiteral("clipStartHandle") : QStringLiteral("clipEndHandle"));
    setAccessibleName(start ? QStringLiteral("Clip start") : QStringLiteral("Clip end"));
    setAccessibleDescription(QStringLiteral("Adjust the selected clip boundary"));
    setToolTip(QStringLiteral("Drag to select. Use Left and Right arrow keys to adjust one frame."));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    resize(hitSize);
}

void RangeHandle::setTime(double seconds)
{
    // The comparison is exact; an unchanged time sends no accessibility event.
    if (seconds == m_time)
        return;
    m_time = seconds;
    QAccessibleValueChangeEvent event(this, valueText());
    QAccessible::updateAccessibility(&event);
}

QString RangeHandle::valueText() const
{
    // This gives two decimals, for example 3.14159 as "3.14 s".
    return QString::asprintf("%.2f s", m_time);
}

void RangeHandle::nudge(double delta)
{
    // This only asks; m_time keeps its value until the owner calls setTime.
    Q_EMIT moveRequested(m_time + delta);
}

void RangeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The grip is centred in the larger hit area, so the handle can be grabbed beside the visible
    // grip.
    const QRectF grip(QPointF((width() - gripSize.width()) / 2.0, (height() - gripSize.height()) / 2.0), gripSize);
    QColor fill = StudioStyle::accent(palette());
    // A disabled handle keeps its accent colour at 45% opacity.
    if (!isEnabled())
        fill.setAlphaF(0.45);
    QPainterPath shape;
    shape.addRoundedRect(grip, 4, 4);
    painter.fillPath(shape, fill);
    // The focus ring is drawn 2 px outside the grip, in the text colour.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
        painter.drawRoundedRect(grip.adjusted(-2, -2, 2, 2), 5, 5);
    }
    const int extent = 20;
    // The chevron is a 20 px square centred on the grip; the start handle shows a right chevron
    // and the end handle a left one.
    const QRect symbol(int(grip.center().x()) - extent / 2, int(grip.center().y()) - extent / 2, extent, extent);
    painter.drawPixmap(
        symbol,
        symbolPixmap(m_start ? QStringLiteral("chevron.compact.right") : QStringLiteral("chevron.compact.left"), extent,
                     Qt::white, SymbolWeight::bold, devicePixelRatioF()));
}

void RangeHandle::mousePressEvent(QMouseEvent *event)
{
    // Other buttons get QWidget's default handling.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // The x is mapped to the parent's coordinates, and a press alone already asks for the boundary
    // to go to the pointer.
    Q_EMIT dragged(mapToParent(event->position()).x());
}

void RangeHandle::mouseMoveEvent(QMouseEvent *event)
{
    // Moves are reported only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT dragged(mapToParent(event->position()).x());
}

void RangeHandle::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return QWidget::keyPressEvent(event);
    // With no positive frame step the arrows change nothing but are still accepted, so they do not
    // pass to the parent.
    if (m_frameStep > 0)
        nudge(key == Qt::Key_Left ? -m_frameStep : m_frameStep);
    event->accept();
}

} // namespace kinoloom
