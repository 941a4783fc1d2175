#pragma once

#include <QString>

namespace kinoloom {

// Moves the file (or the link) at `path` into the desktop's trash, where the user can take it
// back from. Throws FileError when it cannot; the file then stays where it was.
//
// Qt 6.4's QFile::moveToTrash reports success when it cannot set up the trash folder (say a
// file stands where it belongs) and has moved the file into "files" of the current folder
// instead: such a file is put back and the move counts as failed.
void moveToTrash(const QString &path);

} // namespace kinoloom
