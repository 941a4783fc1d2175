#pragma once

// The one way the program deletes. A removal never follows a symbolic link: a link is removed as
// a link and whatever it points to stays as it was. A folder is emptied through descriptors opened
// without following links, so a folder that is swapped for a link while it is emptied is not
// entered, and nothing outside the folder asked for is touched. Links above the entry (a cache the
// user moved to a bigger disk and linked in its place) are followed as in any path: the caller
// decides whether a link stands where it expects a folder of its own (entryKind).
//
// Whatever the program may delete in a folder it shares with anything else, it recognises by its
// name (a key, a UUID) and its kind (removeOwnEntries); anything else stays.

#include <QString>

#include <functional>

namespace kinoloom {

enum class EntryKind { none, file, folder, link, other };

// What stands at `path`, a link at its last component being a link whatever it points to; none
// when nothing does or it cannot be read.
EntryKind entryKind(const QString &path);

// Told the path of each folder a removal is about to open to empty it, between finding that the
// entry is a folder and opening it: whatever takes the folder's place meanwhile (a link) is
// removed as itself, never entered. Tests change the entry there.
using BeforeDescent = std::function<void(const QString &folder)>;

// Removes `path`: a file or a link itself, or a folder with everything in it. Nothing there is
// fine. Throws FileError with the system's reason, naming what could not be removed.
void removeEntry(const QString &path, const BeforeDescent &beforeDescent = {});

// Whether `folder` itself is followed when it is a link: taken as the place the user chose for
// the folder's content, or passed over (a folder that only the program makes).
enum class FolderLink { followed, passedOver };

// Removes each entry of `folder` that `ours` takes, told its name and kind (a link is a link,
// whatever it points to), as removeEntry would. The folder stays, and so does everything `ours`
// does not take. A missing folder, or a link passed over, is fine. Throws FileError with the first
// failure, once every other entry was tried.
void removeOwnEntries(const QString &folder, const std::function<bool(const QString &name, EntryKind kind)> &ours,
                      FolderLink link = FolderLink::followed);

// Removes the folder `path` when it is a real folder and empty; never a link. Quietly does
// nothing otherwise.
void removeEmptyFolder(const QString &path);

} // namespace kinoloom
