/*
 * Shows a start–end selection within a duration as a groove with two RangeHandles on it. setRange
 * and every resize rebuild a RangeGeometry from the width and the times, move each handle so its
 * centre sits at its x, and repaint. Painting draws the groove, the selection band and the ticks
 * from that same geometry. secondsAt maps an x back to seconds with the current width and
 * duration.
 */
#include "ui/preview/RangeTrack.h"

#include "ui/preview/RangeHandle.h"
#include "ui/style/StudioStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kinoloom {

RangeTrack::RangeTrack(QWidget *parent)
    : QWidget(parent)
    , m_startHandle(new RangeHandle(true, this))
    , m_endHandle(new RangeHandle(false, this))
{
    setObjectName(QStringLiteral("clipRangeTrack"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The track is exactly as tall as a handle's hit area, so the handles fill it vertically.
    setFixedHeight(RangeHandle::hitSize.height());
    // At construction this places the handles for the initial width; resizeEvent places them again
    // once the real width is known.
    place();
}

void RangeTrack::setRange(double start, double end, double duration)
{
    m_start = start;
    m_end = end;
    m_duration = duration;
    place();
}

double RangeTrack::secondsAt(double x) const
{
    return RangeGeometry::secondsAt(x, width(), m_duration);
}

QSize RangeTrack::sizeHint() const
{
    return {320, RangeHandle::hitSize.height()};
}

QSize RangeTrack::minimumSizeHint() const
{
    // The minimum width is just both insets.
    return {2 * int(RangeGeometry::inset), RangeHandle::hitSize.height()};
}

void RangeTrack::resizeEvent(QResizeEvent *)
{
    place();
}

void RangeTrack::place()
{
    m_geometry = RangeGeometry::of(width(), m_start, m_end, m_duration);
    // When the geometry is not usable, the handles report 0 s instead of the stored times.
    m_startHandle->setTime(m_geometry.usable ? m_start : 0);
    m_endHandle->setTime(m_geometry.usable ? m_end : 0);
    const int top = (height() - RangeHandle::hitSize.height()) / 2;
    const int half = RangeHandle::hitSize.width() / 2;
    // The handle's centre goes to the rounded x. For example, startX 100.6 with a 44 px hit width
    // puts its left edge at 101 - 22 = 79.
    m_startHandle->move(int(std::lround(m_geometry.startX)) - half, top);
    m_endHandle->move(int(std::lround(m_geometry.endX)) - half, top);
    update();
}

void RangeTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The groove is centred vertically in the track.
    const double top = (height() - grooveHeight) / 2.0;
    const QColor secondary = StudioStyle::secondaryText(palette());

    QColor groove = secondary;
    groove.setAlphaF(0.15);
    QPainterPath groovePath;
    groovePath.addRoundedRect(QRectF(RangeGeometry::inset, top, m_geometry.trackWidth, grooveHeight), 5, 5);
    painter.fillPath(groovePath, groove);

    QColor selection = StudioStyle::accent(palette());
    selection.setAlphaF(0.25);
    QPainterPath selectionPath;
    selectionPath.addRoundedRect(QRectF(m_geometry.startX, top, m_geometry.selectionWidth, grooveHeight), 4, 4);
    painter.fillPath(selectionPath, selection);

    QColor tick = secondary;
    tick.setAlphaF(0.35);
    // Antialiasing is off so each 1 px tick lands on whole pixels instead of being blended.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double tickTop = (height() - 8) / 2.0;
    for (const double x : m_geometry.ticks)
        painter.fillRect(QRectF(x, tickTop, 1, 8), tick);
}

} // namespace kinoloom
