#include "ui/shell/WindowPlacement.h"

#include <QWidget>

#include <algorithm>

namespace kinoloom {

WindowPlacement WindowPlacement::on(const QRect &available, QSize preferred, QSize minimum, const QMargins &frame)
{
    const QSize room = available.marginsRemoved(frame).size();
    WindowPlacement placement;
    placement.maximized = preferred.width() > room.width() || preferred.height() > room.height();
    const QSize size = preferred.boundedTo(room).expandedTo(minimum);
    // The frame is centred, so the content sits below the title bar's share of the slack.
    const QSize framed = size.grownBy(frame);
    const QPoint corner(available.x() + std::max(0, (available.width() - framed.width()) / 2),
                        available.y() + std::max(0, (available.height() - framed.height()) / 2));
    placement.geometry = QRect(corner + QPoint(frame.left(), frame.top()), size);
    return placement;
}

WindowPlacement WindowPlacement::over(const QRect &owner, QSize size, const QRect &available, const QMargins &frame)
{
    const QSize framed = size.grownBy(frame);
    QPoint corner(owner.x() + (owner.width() - framed.width()) / 2, owner.y() + (owner.height() - framed.height()) / 2);
    // Right and bottom first, so that a window larger than the area keeps its left and top edges,
    // and so its title bar, on it.
    corner.setX(std::max(std::min(corner.x(), available.right() + 1 - framed.width()), available.x()));
    corner.setY(std::max(std::min(corner.y(), available.bottom() + 1 - framed.height()), available.y()));
    WindowPlacement placement;
    placement.geometry = QRect(corner + QPoint(frame.left(), frame.top()), size);
    return placement;
}

void WindowPlacement::show(QWidget &window) const
{
    window.setGeometry(geometry);
    if (maximized)
        window.showMaximized();
    else
        window.show();
}

} // namespace kinoloom
