/*
 * Implements the desktop requests on the running system: folders and links go through
 * QDesktopServices, and revealing a file asks the session's FileManager1 service over D-Bus to
 * select it. Every failure is reported to the stored Unavailable callback as a sentence for the
 * user plus a details line from unopenedDetails; with an empty callback failures pass silently.
 * live() hands out this implementation as a shared pointer.
 */
#include "ui/shell/DesktopServices.h"

#include "model/MessageValue.h"
#include "model/OneLine.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace kinoloom {

namespace {

// Where Qt found no launcher it says so only in the program's output, which nobody reads.
QString unopenedDetails(const QString &what)
{
    // `what` is the folder or link, already put on one line by the caller.
    return QStringLiteral("Could not open %1: nothing on this system opened it. Kinoloom asks the desktop's file "
                          "manager or browser, then a launcher such as xdg-open (package xdg-utils).")
        .arg(what);
}

class LiveDesktopServices : public DesktopServices
{
public:
    explicit LiveDesktopServices(Unavailable unavailable)
        : m_unavailable(std::move(unavailable))
    {
    }

    void openFolder(const QString &path) override
    {
        // The sentence names only the last path element, but gives the whole path so the user can
        // open it.
        showFolder(path,
                   QStringLiteral("No file manager could be started to show the folder “%1”. Open it yourself: %2")
                       .arg(messageValue(QFileInfo(path).fileName()), oneLine(path)),
                   m_unavailable);
    }

    void revealFile(const QString &path) override
    {
        // The parent folder is the target whenever the file manager cannot select the file.
        const QString parent = QFileInfo(path).absolutePath();
        const QString sentence = QStringLiteral("No file manager could be started to show “%1”. Open its folder "
                                                "yourself: %2")
                                     .arg(messageValue(QFileInfo(path).fileName()), oneLine(parent));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id, sent empty here.
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus the parent folder is opened directly.
        if (!bus.isConnected()) {
            showFolder(parent, sentence, m_unavailable);
            return;
        }
        // Asynchronous: a file manager that is slow to start must not stall the window.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [parent, sentence, unavailable = m_unavailable](QDBusPendingCallWatcher *finished) {
                             // Any error reply, such as no file manager owning the service name,
                             // falls back to opening the parent folder.
                             if (QDBusPendingReply<>(*finished).isError())
                                 showFolder(parent, sentence, unavailable);
                             finished->deleteLater();
                         });
    }

    void openUrl(const QUrl &url) override
    {
        // Success, or no callback to tell, ends here.
        if (QDesktopServices::openUrl(url) || !m_unavailable)
            return;
        const QString link = oneLine(url.toString());
        m_unavailable(
            QStringLiteral("No web browser could be started to open the link. Open it yourself: %1").arg(link),
            unopenedDetails(link));
    }

private:
    static void showFolder(const QString &folder, const QString &sentence, const Unavailable &unavailable)
    {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) || !unavailable)
            return;
        unavailable(sentence, unopenedDetails(oneLine(folder)));
    }

    Unavailable m_unavailable;
};

} // namespace

std::shared_ptr<DesktopServices> DesktopServices::live(Unavailable unavailable)
{
    return std::make_shared<LiveDesktopServices>(std::move(unavailable));
}

} // namespace kinoloom
