#pragma once

#include "model/MessageValue.h"
#include "model/json/JsonError.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kinoloom::json {

// The largest document of each kind that is read: a larger one is refused before it is parsed.
// Nothing Kinoloom writes comes near these sizes; a file that does was damaged or made to hurt,
// and parsing it, and showing what it holds, held the program for seconds (an 8 MB name in the
// workflows kept the window from opening for nine). A project file holds its clips and renders
// (a few hundred bytes each, so tens of thousands fit); every other document is one person's
// settings, a service's client file or a note of the render's own.
inline constexpr qint64 projectDocumentLimit = 64 * 1024 * 1024;
inline constexpr qint64 documentLimit = 4 * 1024 * 1024;

// Reads a whole file as one JSON document of any shape. A missing, unreadable, empty or
// malformed file, or one larger than `limit` bytes, fails with a StudioError whose sentence
// names the file. Nothing is written.
QJsonDocument readDocumentFile(const QString &path, qint64 limit = documentLimit);

// The same for a file that must hold one JSON object; any other document fails likewise.
QJsonObject readObjectFile(const QString &path, qint64 limit = documentLimit);

// Writes pretty-printed, sorted JSON through a temporary file and a rename, so the previous
// file stays whole when anything fails. Creates no folders.
void writeObjectFile(const QString &path, const QJsonObject &object);

// The sentence for a document at `path` whose member is wrong.
StudioError documentError(const QString &path, const JsonError &error);

// Reads the file at `path` and decodes it with `decode(QJsonObject)`; a JsonError becomes one
// sentence that names both the file and the member.
template <typename Decode>
auto decodeFile(const QString &path, Decode decode, qint64 limit = documentLimit)
{
    const QJsonObject object = readObjectFile(path, limit);
    try {
        return decode(object);
    } catch (const JsonError &error) {
        throw documentError(path, error);
    }
}

// Encodes with `encode()` and writes the result to `path`; an encoding failure (a NaN, say)
// leaves the file untouched and names the file and the member.
template <typename Encode>
void encodeFile(const QString &path, Encode encode)
{
    QJsonObject object;
    try {
        object = encode();
    } catch (const JsonError &error) {
        throw StudioError(QStringLiteral("Could not save “%1”: the member “%2” %3")
                              .arg(messageValue(QFileInfo(path).fileName()), error.member(), error.problem()));
    }
    writeObjectFile(path, object);
}

} // namespace kinoloom::json
