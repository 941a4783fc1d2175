/*
 * Takes, checks and gives up a project folder's lock with POSIX flock on a lock file inside the
 * folder. It records the device and inode of both the folder and the lock file, so later stat
 * calls can tell a moved, deleted or replaced folder from the one opened. acquire opens and locks,
 * follow carries a held lock to a new path when the lock file there is the same file, displacement
 * compares the current path with the recorded identities, and release returns everything to an
 * empty Held.
 */
#include "session/ProjectLock.h"

#include "model/MessageValue.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kinoloom::ProjectLock {

namespace {

QByteArray lockPath(const QString &folder)
{
    return QFile::encodeName(QDir(folder).filePath(filename));
}

} // namespace

Held acquire(const QString &folder)
{
    const QByteArray path = lockPath(folder);
    // Any failure to open is reported as an unwritable folder, whatever the cause.
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw StudioError(QStringLiteral("This project folder is not writable."));
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the descriptor is
    // closed so the failed attempt keeps nothing open.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        throw StudioError(QStringLiteral("This project is open in another Kinoloom process."));
    }
    Held held;
    held.descriptor = descriptor;
    held.folder = folder;
    // Who they are now, with the lock held: a folder replaced from here on is told apart.
    struct stat lock = {};
    struct stat place = {};
    // If either stat fails, the identities stay zero and the lock is still returned as held.
    if (::fstat(descriptor, &lock) == 0 && ::stat(QFile::encodeName(folder).constData(), &place) == 0) {
        held.lockDevice = lock.st_dev;
        held.lockInode = lock.st_ino;
        held.folderDevice = place.st_dev;
        held.folderInode = place.st_ino;
    }
    return held;
}

void release(Held &held)
{
    if (held.descriptor >= 0) {
        ::flock(held.descriptor, LOCK_UN);
        ::close(held.descriptor);
    }
    // A default Held has descriptor -1, so a second release does nothing and follow and
    // displacement then report none.
    held = Held();
}

std::optional<Held> follow(const Held &held, const QString &folder)
{
    struct stat lock = {};
    struct stat place = {};
    // The lock file is matched by device and inode, not by path. A folder moved while open keeps
    // the same file, while a fresh one at the new path would not match.
    if (held.descriptor < 0 || ::stat(lockPath(folder).constData(), &lock) != 0 || lock.st_dev != held.lockDevice
        || lock.st_ino != held.lockInode || ::stat(QFile::encodeName(folder).constData(), &place) != 0)
        return std::nullopt;
    // The copy shares held's descriptor: it is the same lock under a new folder path, not a second
    // one.
    Held moved = held;
    moved.folder = folder;
    moved.folderDevice = place.st_dev;
    moved.folderInode = place.st_ino;
    return moved;
}

std::optional<QString> displacement(const Held &held)
{
    if (held.descriptor < 0)
        return std::nullopt;
    const QString folder = messageValue(held.folder);
    struct stat place = {};
    // Checks run from coarse to fine: the path is gone or is no directory, then it is another
    // directory, then its lock file is not the one locked. The first one found is the reason
    // given.
    if (::stat(QFile::encodeName(held.folder).constData(), &place) != 0 || !S_ISDIR(place.st_mode))
        return QStringLiteral("The project folder “%1” is no longer there: it was moved or deleted while the project "
                              "was open.")
            .arg(folder);
    if (place.st_dev != held.folderDevice || place.st_ino != held.folderInode)
        return QStringLiteral("The folder at “%1” is no longer the project folder that was opened: another folder "
                              "took its place while the project was open.")
            .arg(folder);
    struct stat lock = {};
    if (::stat(lockPath(held.folder).constData(), &lock) != 0 || lock.st_dev != held.lockDevice
        || lock.st_ino != held.lockInode)
        return QStringLiteral("The lock file of the project folder “%1” was deleted or replaced while the project was "
                              "open, so another Kinoloom could open the project too.")
            .arg(folder);
    return std::nullopt;
}

} // namespace kinoloom::ProjectLock
