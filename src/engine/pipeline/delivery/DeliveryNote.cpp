/*
 * Keeps one JSON note per render in the project's render cache, so a delivery that a session left
 * midway can be finished or recognised later. A render writes its note before moving files. takeUp
 * finds the newest fitting note whose record the project lacks, moves what still waits and returns
 * the record. deliveredAt lets a resume accept the movie at its final path, and prune drops spent
 * notes; each rereads the folder through notes().
 */
#include "engine/pipeline/delivery/DeliveryNote.h"

#include "engine/pipeline/jobs/RenderJobLock.h"
#include "model/FileError.h"
#include "model/FileIdentity.h"
#include "model/FileOperations.h"
#include "model/json/Json.h"
#include "model/json/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kinoloom {

using namespace json;

namespace {

// Rereads the folder on each call; a missing folder gives an empty list, and a note that throws
// while decoding is skipped.
QList<DeliveryNote> notes(const QString &root)
{
    QList<DeliveryNote> found;
    const QDir folder(DeliveryNote::folder(root));
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        try {
            found.append(decodeFile(folder.filePath(name), DeliveryNote::fromJson));
        } catch (...) {
            // A note that cannot be read takes nothing up.
        }
    }
    // The newest delivery first: a render resumed twice took up the later one.
    std::stable_sort(found.begin(), found.end(), [](const DeliveryNote &a, const DeliveryNote &b) {
        return a.record.created.secondsSinceReferenceDate > b.record.created.secondsSinceReferenceDate;
    });
    return found;
}

// One file per record id, so a second note for the same record replaces the first, and prune finds
// it by the same name.
QString notePath(const QString &root, const ExportRecord &record)
{
    return QDir(DeliveryNote::folder(root)).filePath(uuidText(record.id) + QStringLiteral(".json"));
}

// Matched by id alone; no other field is compared.
bool recorded(const QList<ExportRecord> &records, const ExportRecord &record)
{
    return std::any_of(records.cbegin(), records.cend(),
                       [&record](const ExportRecord &stored) { return stored.id == record.id; });
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a broken link reports false there; isSymLink makes it count as
    // present too.
    return info.exists() || info.isSymLink();
}

void moveFile(const QString &root, const QString &from, const QString &to)
{
    createFolderWithin(root, QFileInfo(to).absolutePath());
    renameFile(from, to, QStringLiteral("move the delivered file to"));
}

} // namespace

QString DeliveryNote::folder(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("Cache/Render/Deliveries"));
}

void DeliveryNote::write(const QString &root) const
{
    createFolderWithin(root, folder(root));
    writeObjectFile(notePath(root, record), toJson());
}

std::optional<ExportRecord> DeliveryNote::takeUp(const QString &root, const QString &owner, const QString &fingerprint,
                                                 const QList<ExportRecord> &records)
{
    for (const DeliveryNote &note : notes(root)) {
        // Skips notes of another render or project state, notes whose record is already stored,
        // and notes with no identity to compare.
        if (note.owner != owner || note.fingerprint != fingerprint || recorded(records, note.record)
            || note.identity.isEmpty())
            continue;
        const bool inPlace = fileIdentity::unchanged(note.record.path, note.identity);
        // Waiting means the move never happened: the movie sits unchanged where it waited and
        // nothing, not even a broken link, stands at its final path, so moving it replaces
        // nothing.
        const bool waiting = !inPlace && fileIdentity::unchanged(note.movie, note.identity)
            && !present(note.record.path);
        if (!inPlace && !waiting)
            continue;
        // The job folder it waits in stays while its files move out; it is of no use after.
        std::optional<RenderJobLock> job = RenderJobLock::share(QFileInfo(note.movie).absolutePath());
        // The returned record lists only thumbnails that end up in place, paired by index up to
        // the shorter list; e.g. eight listed, five moved before the session ended: five are kept,
        // two still waiting move now, and one missing from both places is dropped.
        ExportRecord record = note.record;
        record.thumbnails.clear();
        for (qsizetype i = 0; i < note.record.thumbnails.size() && i < note.thumbnails.size(); ++i) {
            const QString &destination = note.record.thumbnails.at(i);
            // Checking presence before and after makes this repeatable: if a later move throws,
            // another takeUp skips what already moved.
            if (!present(destination) && present(note.thumbnails.at(i)))
                moveFile(root, note.thumbnails.at(i), destination);
            if (present(destination))
                record.thumbnails.append(destination);
        }
        if (waiting)
            moveFile(root, note.movie, record.path);
        // Reached only when every move succeeded; a throw above leaves both the note and the job
        // folder for another try.
        if (job)
            job->removeIfUnused(owner);
        return record;
    }
    return std::nullopt;
}

bool DeliveryNote::deliveredAt(const QString &root, const QString &owner, const QString &fingerprint,
                               const QString &path)
{
    const QList<DeliveryNote> found = notes(root);
    return std::any_of(found.cbegin(), found.cend(), [&](const DeliveryNote &note) {
        // Only the note's path is cleaned here, so `path` must already be clean and absolute, as
        // FinalOutput::path gives it.
        return note.owner == owner && note.fingerprint == fingerprint && QDir::cleanPath(note.record.path) == path
            && fileIdentity::unchanged(path, note.identity);
    });
}

void DeliveryNote::prune(const QString &root, const QList<ExportRecord> &records)
{
    for (const DeliveryNote &note : notes(root)) {
        // A note stays while its unchanged movie is at either place, as takeUp could still use it.
        const bool somewhere = fileIdentity::unchanged(note.record.path, note.identity)
            || fileIdentity::unchanged(note.movie, note.identity);
        if (recorded(records, note.record) || !somewhere)
            QFile::remove(notePath(root, note.record));
    }
}

DeliveryNote DeliveryNote::fromJson(const QJsonObject &o)
{
    DeliveryNote note;
    // Whatever these readers throw for a bad field is caught in notes(), which skips the note.
    note.owner = requireString(o, QStringLiteral("owner"));
    note.fingerprint = requireString(o, QStringLiteral("fingerprint"));
    note.record = decodeObject(o, QStringLiteral("record"), ExportRecord::fromJson);
    note.movie = requireString(o, QStringLiteral("movie"));
    note.identity = requireString(o, QStringLiteral("identity"));
    note.thumbnails = requireStringList(o, QStringLiteral("thumbnails"));
    return note;
}

QJsonObject DeliveryNote::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("owner"), owner);
    o.insert(QStringLiteral("fingerprint"), fingerprint);
    putObject(o, QStringLiteral("record"), [this] { return record.toJson(); });
    o.insert(QStringLiteral("movie"), movie);
    o.insert(QStringLiteral("identity"), identity);
    o.insert(QStringLiteral("thumbnails"), QJsonArray::fromStringList(thumbnails));
    return o;
}

} // namespace kinoloom
