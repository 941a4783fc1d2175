#pragma once

#include "model/StoredDate.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kinoloom {

// One rendered output of a project (film, preview or Short) with its upload bookkeeping.
struct ExportRecord
{
    QUuid id = QUuid::createUuid();
    StoredDate created = StoredDate::now();
    // "Preview", "Short", or the resolution's short title followed by " movie".
    QString kind;
    QString path;
    double duration = 0;
    QStringList thumbnails;
    std::optional<QString> videoID;
    std::optional<QString> uploadState;
    std::optional<QString> uploadSession;
    std::optional<QString> uploadFingerprint;
    std::optional<QString> renderFingerprint;
    // The identity of the file the render delivered to `path` (fileIdentity::of). A record of
    // before it was noted has none: its file can be found there, but not proved to be the one.
    std::optional<QString> deliveredIdentity;

    bool operator==(const ExportRecord &) const = default;

    // A fresh record as a render makes it: new id, created now, no upload bookkeeping.
    static ExportRecord create(const QString &kind, const QString &path, double duration,
                               const QStringList &thumbnails = {});

    // Whether the file at `path` is provably the one the render delivered there: not moved away,
    // replaced, edited or swapped for a link since. Asks the file system on every call.
    bool stillDelivered() const;
    // What became of the file since the render delivered it, in a sentence: it is not at `path`
    // any more, or another file (or link) stands there; none while it is the one delivered, or
    // while a record without its identity finds a file there. Asks the file system.
    std::optional<QString> fileProblem() const;

    static ExportRecord fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
