/*
 * Turns a chunk's identity into JSON and fingerprints its canonical text as the chunk's key, so a
 * change to any field gives another key.
 */
#include "engine/pipeline/chunks/ChunkIdentity.h"

#include "model/Fingerprint.h"
#include "model/json/CanonicalJson.h"

#include <QJsonArray>

namespace kinoloom {

QJsonObject ChunkIdentity::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("version"), version);
    json.insert(QStringLiteral("ffmpeg"), ffmpeg);
    json.insert(QStringLiteral("segments"), QJsonArray::fromStringList(segments));
    json.insert(QStringLiteral("picture"), picture);
    json.insert(QStringLiteral("sound"), sound);
    json.insert(QStringLiteral("encoder"), QJsonArray::fromStringList(encoder));
    // A chunk without the card has no titles field at all.
    if (!titles.isEmpty())
        json.insert(QStringLiteral("titles"), titles);
    // JSON numbers are doubles, so the qint64 frame count is converted explicitly.
    json.insert(QStringLiteral("frames"), double(frames));
    json.insert(QStringLiteral("fps"), fps);
    return json;
}

QString ChunkIdentity::key() const
{
    return Fingerprint::data(canonicalJson(toJson()));
}

} // namespace kinoloom
