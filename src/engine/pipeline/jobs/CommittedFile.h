#pragma once

// A file that a job writes into its job folder and a later job may take up (a segment, a piece
// of one): FFmpeg writes it under a temporary name, and it is committed only once whole, with the
// key of what it holds in a small file beside it. A job cut short therefore never leaves a file
// that looks finished, and a resumed job takes a committed file only for the very key it needs.
//
//   <name>.partial.mkv   what FFmpeg writes; never taken up
//   <name>.mkv           the committed file
//   <name>.key           its key, one line, written before the file takes its name

#include <QString>

namespace kinoloom::committedFile {

// Where FFmpeg writes `file` ("<name>.mkv" gives "<name>.partial.mkv").
QString partialOf(const QString &file);
// The key file of `file` ("<name>.mkv" gives "<name>.key").
QString keyOf(const QString &file);

// Removes an older `file`, writes its key, then renames the partial file onto `file`, so that an
// older file is never paired with the new key. Throws FileError.
void commit(const QString &file, const QString &key);

// Whether `file` was committed with `key`, is larger than `minimumBytes` and holds a complete
// Matroska file (a copy or a disk cut short can still be large). Never throws.
bool holds(const QString &file, const QString &key, qint64 minimumBytes);

} // namespace kinoloom::committedFile
