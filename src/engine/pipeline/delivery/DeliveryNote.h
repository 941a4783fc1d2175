#pragma once

// What a render delivers, noted in the project's render cache before its movie and thumbnails move
// into place. A session that ends between that move and storing the render's record (killed,
// crashed) leaves a delivered, or half delivered, render that the project does not know of; a
// resumed render takes it up from its note instead of refusing the path its own movie stands at.
// Only the very movie the note names is taken (its device, inode, size and modification time,
// which the move keeps), never another file that took its name.

#include "model/ExportRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

struct DeliveryNote
{
    QString owner; // renderJobOwner of the render
    QString fingerprint; // Fingerprint::render of the project it rendered
    ExportRecord record; // what the render returns, its paths where the files end up
    QString movie; // where the movie waits before it moves to the record's path
    QString identity; // of the movie file (fileIdentity::of)
    QStringList thumbnails; // where each of the record's thumbnails waits, in the same order

    // "Cache/Render/Deliveries" of the project folder `root`.
    static QString folder(const QString &root);

    // Writes this note, named after its record, atomically. Throws FileError.
    void write(const QString &root) const;

    // The render of `owner` and `fingerprint` that a note records and `records` (the project's)
    // do not: its files moved the rest of the way where the session ended midway, its record
    // returned. None when no note fits, or its movie is neither in place nor where it waited
    // (with nothing else at its path). Throws FileError when a file that is there cannot move.
    static std::optional<ExportRecord> takeUp(const QString &root, const QString &owner, const QString &fingerprint,
                                              const QList<ExportRecord> &records);

    // Whether the movie that stands at `path` is the very one a note of `owner` and `fingerprint`
    // moved there (its identity unchanged), so that a resume takes it up.
    static bool deliveredAt(const QString &root, const QString &owner, const QString &fingerprint, const QString &path);

    // Removes the notes whose record is among `records`, or whose movie is nowhere any more.
    // Never throws.
    static void prune(const QString &root, const QList<ExportRecord> &records);

    static DeliveryNote fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
