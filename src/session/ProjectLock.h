#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace kinoloom::ProjectLock {

inline const QString filename = QStringLiteral(".kinoloom.lock");

// A project folder this process holds: the descriptor of its lock file, which holds the lock, and
// who the folder and that file were when the lock was taken (device and inode). The lock is on
// that file, not on the folder's path: once the folder is moved, the lock goes with it, and a
// folder made again at the old path has a lock file of its own that nothing holds.
struct Held
{
    int descriptor = -1;
    QString folder;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    dev_t lockDevice = 0;
    ino_t lockInode = 0;
};

// Opens the folder's lock file (created with mode 0600, closed on exec, so no child ever holds
// it) and takes an exclusive, non-blocking advisory lock on it. The lock holds until `release`.
// Any other open description of the file, in this process or another, makes it fail at once.
// Throws StudioError: "This project folder is not writable." or "This project is open in another
// Kinoloom process." (the new descriptor is closed).
Held acquire(const QString &folder);

// Unlocks and closes, and leaves `held` holding nothing. Failures are ignored.
void release(Held &held);

// `held` taken along to `folder`, when the lock file there is the very file `held` locks (its
// project folder was moved there while open): the lock went with the folder, and no second one
// could be taken beside it. None when the lock file at `folder` is another, or nothing is held.
std::optional<Held> follow(const Held &held, const QString &folder);

// Why the folder `held` names is no longer the project whose lock this process holds, as a
// sentence: the folder was moved or deleted, another folder took its place, or its lock file was
// deleted or replaced (so that another process could lock it too). None while the folder and its
// lock file are the ones locked, and when nothing is held.
std::optional<QString> displacement(const Held &held);

} // namespace kinoloom::ProjectLock
