#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace kinoloom {

// Where a window first shows on a screen. At its preferred size, centred in the screen's
// available area (the screen less its panels), when that size with the window manager's frame
// fits there. Otherwise maximised: the window manager then fits title bar and content to the
// area, whatever its frame is like; the size it restores to is the preferred one cut to the
// area, never below the window's minimum.
struct WindowPlacement
{
    QRect geometry; // of the content, in the screen's coordinates
    bool maximized = false;

    // What a window manager puts around a window: a title bar and thin borders. The real frame
    // is known only once the window shows, after the place has been chosen.
    static constexpr QMargins assumedFrame{8, 48, 8, 8};

    static WindowPlacement on(const QRect &available, QSize preferred, QSize minimum,
                              const QMargins &frame = assumedFrame);
    // A window of content `size` (framed by `frame`) centred over `owner`, another window's frame,
    // and moved the least that keeps it inside `available` where it fits there; where it does not,
    // its title bar stays at the top of the area. Never maximised.
    static WindowPlacement over(const QRect &owner, QSize size, const QRect &available,
                                const QMargins &frame = assumedFrame);

    // Gives `window` this geometry and shows it, maximised where it says so.
    void show(QWidget &window) const;
};

} // namespace kinoloom
