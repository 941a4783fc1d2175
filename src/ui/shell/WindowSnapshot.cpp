/*
 * Grabs a window as a PNG and writes it into a snapshot folder under a name built from the window
 * title, the session's workspace, the appearance and the window's logical size. The folder is
 * created or checked first, then the bytes are written atomically. capture returns the written
 * path, or an empty string when nothing was written.
 */
#include "ui/shell/WindowSnapshot.h"

#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/Workspace.h"
#include "session/StudioModel.h"
#include "session/jobs/FailureDescription.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kinoloom::WindowSnapshot {

namespace {

QString safePart(QString text)
{
    // Only a slash is replaced, so a title like "Cut/Final" becomes "Cut_Final" and cannot add a
    // folder level to the file name.
    return text.replace(QLatin1Char('/'), QLatin1Char('_'));
}

} // namespace

QString defaultFolder()
{
    return QStringLiteral("/tmp/kinoloom-evidence");
}

QString fileName(const QString &title, const QString &workspace, const QString &appearance, const QSizeF &size)
{
    // Sizes are cut toward zero, not rounded: a logical size of 1000.6 by 648 gives a name ending
    // "-1000x648.png".
    return QStringLiteral("%1-%2-%3-%4x%5.png")
        .arg(safePart(title), workspace, safePart(appearance))
        .arg(qint64(size.width()))
        .arg(qint64(size.height()));
}

void prepareFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is let through, so an entry already at the path, of whatever kind, goes on to the
    // checks below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("create the folder"), folder, systemReason(errno));
    // Opened without following a link, so what is checked is what is there.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // ELOOP comes from O_NOFOLLOW meeting a link, and ENOTDIR from O_DIRECTORY meeting a file.
        if (errno == ELOOP || errno == ENOTDIR)
            throw StudioError(
                QStringLiteral("The snapshot folder %1 is not a folder: it is a link or a file.").arg(folder));
        throw FileError(QStringLiteral("open the folder"), folder, systemReason(errno));
    }
    struct stat status = {};
    const int statResult = ::fstat(descriptor, &status);
    // errno is saved before close, which may change it.
    const int statError = errno;
    ::close(descriptor);
    if (statResult != 0)
        throw FileError(QStringLiteral("read the folder"), folder, systemReason(statError));
    if (status.st_uid != ::getuid())
        throw StudioError(QStringLiteral("The snapshot folder %1 belongs to another user.").arg(folder));
}

void write(const QByteArray &png, const QString &folder, const QString &name)
{
    writeFileAtomically(QDir(folder).filePath(name), png);
}

QString capture(QWidget *window, StudioModel &model, const QString &appearance, const QString &folder)
{
    if (!window)
        return {};
    const QPixmap picture = window->grab();
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty byte array counts as failure too, so no zero-length file is written.
    if (!picture.toImage().save(&buffer, "PNG") || png.isEmpty())
        return {};
    const QString name = fileName(window->windowTitle(), rawValue(model.workspace()), appearance,
                                  picture.deviceIndependentSize());
    // Only folder and write failures reach the session's error; the early returns above give an
    // empty path without any message.
    try {
        prepareFolder(folder);
        write(png, folder, name);
    } catch (...) {
        model.setError(describeFailure(std::current_exception()));
        return {};
    }
    return QDir(folder).filePath(name);
}

} // namespace kinoloom::WindowSnapshot
