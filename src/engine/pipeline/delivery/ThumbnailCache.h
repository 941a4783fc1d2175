#pragma once

// Thumbnail candidates of films joined from chunks, kept in the render cache under a key of the
// chunks their pictures come from. A re-export whose chunks are all cached takes no picture again,
// and one that made a chunk anew takes again only the candidates inside it.

#include "engine/pipeline/chunks/FilmChunks.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

// The chunks a movie was joined from, in the order they play, their keys and their files.
struct JoinedChunks
{
    QList<FilmChunk> chunks;
    QStringList keys;
    QStringList files = {};
};

namespace thumbnailCache {

// "<cacheRoot>/Thumbnails/<key>.jpg".
QString file(const QString &cacheRoot, const QString &key);

// The key of the picture that `command` takes `seconds` into a movie joined from `joined` (at
// `fps`): the command itself with the keys of every chunk the seek may read a picture from, that
// is those within a frame of `seconds`. None when no chunk holds the moment. The picture kept under
// it is the one the seek decoded from its chunk, whichever render made the chunk.
std::optional<QString> key(const JoinedChunks &joined, int fps, double seconds, const QStringList &command);

// Copies the cached picture of `key` to `destination`; false, and nothing written, when the
// cache holds no whole JPEG under it (a damaged one is removed).
bool take(const QString &cacheRoot, const QString &key, const QString &destination);

// Keeps a copy of `thumbnail` under `key`, within the cache's `budget`. A copy, not a link: the
// thumbnail is delivered to the user, who may edit it in place. The cache only saves time, so a
// copy it cannot make (no room, a full disk) is left out and the picture is taken again next
// time. True when it is kept.
bool offer(const QString &cacheRoot, const QString &key, const QString &thumbnail, qint64 budget);

} // namespace thumbnailCache

} // namespace kinoloom
