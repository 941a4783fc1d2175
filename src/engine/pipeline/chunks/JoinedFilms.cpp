/*
 * Keeps one JSON note per join key, listing films delivered from that join, so a later export with
 * the same key can copy one instead of joining again. `key` fingerprints the join's arguments,
 * each chunk's key together with its file's identity, and the sound file's identity. `earlier`
 * reads the note and returns the first film that is still untouched. `note` puts the new film
 * first and carries over untouched older ones up to the cap. Failures to read yield no film, and
 * failures to write are swallowed.
 */
#include "engine/pipeline/chunks/JoinedFilms.h"

#include "model/FileError.h"
#include "model/FileIdentity.h"
#include "model/FileOperations.h"
#include "model/Fingerprint.h"
#include "model/json/Json.h"
#include "model/json/JsonFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace kinoloom::joinedFilms {

using namespace json;

namespace {

struct Film
{
    QString path;
    QString identity;

    // A film counts only while its current identity matches the one recorded when it was noted.
    bool untouched() const { return fileIdentity::unchanged(path, identity); }

    static Film fromJson(const QJsonObject &o)
    {
        // A missing member throws, and `noted` catches that.
        return {requireString(o, QStringLiteral("path")), requireString(o, QStringLiteral("identity"))};
    }
    QJsonObject toJson() const
    {
        QJsonObject o;
        o.insert(QStringLiteral("path"), path);
        o.insert(QStringLiteral("identity"), identity);
        return o;
    }
};

// A note lists a few films: an export that changed nothing is most often the next one, and the
// list would otherwise grow with every export of an unchanged film.
constexpr qsizetype filmsNoted = 4;

QList<Film> noted(const QString &cacheRoot, const QString &key)
{
    try {
        // Any exception, whether from a missing file or bad JSON, results in an empty list.
        return decodeFile(notePath(cacheRoot, key),
                          [](const QJsonObject &o) { return decodeArray(o, QStringLiteral("films"), Film::fromJson); });
    } catch (...) {
        // A note that is not there or cannot be read names no film.
        return {};
    }
}

} // namespace

QString key(const QStringList &arguments, const QStringList &chunks, const QStringList &chunkKeys, const QString &sound)
{
    // The leading tag is part of every key, so changing it orphans all existing notes.
    QStringList parts{QStringLiteral("joined film 1"), arguments.join(QLatin1Char(' '))};
    for (qsizetype i = 0; i < chunks.size(); ++i)
        parts.append(chunkKeys.value(i) + QLatin1Char(' ') + fileIdentity::of(chunks.at(i)));
    parts.append(fileIdentity::of(sound));
    return Fingerprint::data(parts.join(QLatin1Char('\n')).toUtf8());
}

QString notePath(const QString &cacheRoot, const QString &key)
{
    return QDir(cacheRoot).filePath(QStringLiteral("Films/") + key + QStringLiteral(".json"));
}

std::optional<QString> earlier(const QString &cacheRoot, const QString &key)
{
    // Notes list the latest delivery first, so the most recent untouched film wins.
    for (const Film &film : noted(cacheRoot, key)) {
        if (film.untouched())
            return film.path;
    }
    return std::nullopt;
}

void note(const QString &cacheRoot, const QString &key, const QString &film)
{
    // The new film goes first, with its identity as it stands now.
    QList<Film> films{{film, fileIdentity::of(film)}};
    for (const Film &before : noted(cacheRoot, key)) {
        // Skips the new film's own path and films changed since delivery. With a cap of 4, at most
        // three older films stay.
        if (films.size() < filmsNoted && before.path != film && before.untouched())
            films.append(before);
    }
    try {
        const QString path = notePath(cacheRoot, key);
        // The folder is created first so the write succeeds in a fresh cache.
        createFolderWithin(cacheRoot, QFileInfo(path).absolutePath());
        QJsonObject o;
        putArray(o, QStringLiteral("films"), films, [](const Film &f) { return f.toJson(); });
        writeObjectFile(path, o);
    } catch (const FileError &) {
        // Only the next export's join is lost.
    }
}

} // namespace kinoloom::joinedFilms
