#pragma once

// The films an export joined from its chunks, noted by what was joined. Joining copies every
// picture and sample, but it reads every chunk to start (about half a second for half a minute
// of 1080p), and an export that changed nothing joins the very same files the same way into the
// very same bytes. Such an export copies the film an earlier one delivered instead, as long as
// that film is still where it went, untouched.
//
// What a join is made of: the chunks' keys and the files that held them, the sound's file, and
// the join's arguments. A file counts by its identity (fileIdentity::of), so a chunk or
// a sound made again, even to the same key, is another join: a damaged cache file that was
// replaced does not come back through a film made from it. A film counts only while its identity
// is the one it was delivered with: one the user edited, replaced or moved is never copied.
//
// The notes live in "Cache/Render/Films", one a join, named by its key: a JSON object with the
// member "films", a list of objects with "path" and "identity", the latest delivery first.

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom::joinedFilms {

// The key of joining `chunks` (in the order they play; the files, with `chunkKeys`) and `sound` by
// `arguments` (the join's arguments with the files' places left out, which name nothing of them).
QString key(const QStringList &arguments, const QStringList &chunks, const QStringList &chunkKeys,
            const QString &sound);

// The note of join `key` in the render cache `cacheRoot` ("<project>/Cache/Render").
QString notePath(const QString &cacheRoot, const QString &key);

// A film delivered from join `key` that is still as it was delivered; none when no note is there
// or can be read.
std::optional<QString> earlier(const QString &cacheRoot, const QString &key);

// Notes that `film` (as it stands now) was delivered from join `key`, before the films noted
// earlier that are still as they were. Never throws: a note that cannot be written only costs
// the next export its join.
void note(const QString &cacheRoot, const QString &key, const QString &film);

} // namespace kinoloom::joinedFilms
