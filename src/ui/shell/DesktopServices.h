#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace kinoloom {

// What the views ask of the desktop: a folder opened in the file manager, a file shown
// selected in it, a link opened in the browser. Views take it from the main window; tests give
// one that records the calls.
class DesktopServices
{
public:
    // Told when nothing on the machine could show what was asked (no file manager, no browser,
    // no launcher such as xdg-open): a sentence for the user that names the folder or link, so
    // that they can open it themselves, and a line for the log with its whole path.
    using Unavailable = std::function<void(const QString &sentence, const QString &details)>;

    virtual ~DesktopServices() = default;

    virtual void openFolder(const QString &path) = 0;
    // Shows the file (or folder) selected in its parent folder; where the file manager cannot
    // select, the parent folder is opened.
    virtual void revealFile(const QString &path) = 0;
    virtual void openUrl(const QUrl &url) = 0;

    // The user's file manager (through org.freedesktop.FileManager1) and browser; what they
    // could not show goes to `unavailable`, which may be empty.
    static std::shared_ptr<DesktopServices> live(Unavailable unavailable);
};

} // namespace kinoloom
