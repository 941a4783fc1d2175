#pragma once

// What tells a file from another that later took its place: its device, inode, size and
// modification time. A file moved within its file system keeps it; one written over, edited in
// place, replaced or swapped for a link has another. The program notes it for what it delivers
// (a film, a join's film) and takes a file at that place for its own only while it is unchanged.

#include <QString>

namespace kinoloom::fileIdentity {

// "<device>:<inode>:<size>:<seconds>.<nanoseconds>" of the regular file at `path` itself: a link
// is not followed, and a link, folder or anything else that is no regular file has none. Empty
// when there is none.
QString of(const QString &path);

// Whether the file at `path` is the very one whose identity was `recorded`; never for an empty
// record, which proves nothing.
bool unchanged(const QString &path, const QString &recorded);

} // namespace kinoloom::fileIdentity
