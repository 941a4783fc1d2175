/*
 * Builds, checks and serialises one export record. create fills in the render's fields and leaves
 * id and created to their member defaults. stillDelivered and fileProblem compare the file now at
 * path against deliveredIdentity through fileIdentity. fromJson and toJson map all twelve members
 * to keys of the same names, with the upload and identity fields optional.
 */
#include "model/ExportRecord.h"

#include "model/FileIdentity.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/json/Json.h"

#include <QFileInfo>
#include <QJsonArray>

namespace kinoloom {

using namespace json;

ExportRecord ExportRecord::create(const QString &kind, const QString &path, double duration,
                                  const QStringList &thumbnails)
{
    ExportRecord record;
    record.kind = kind;
    record.path = path;
    record.duration = duration;
    record.thumbnails = thumbnails;
    return record;
}

// False for a record without deliveredIdentity; otherwise fileIdentity::unchanged decides, and
// that also fails when path holds no regular file.
bool ExportRecord::stillDelivered() const
{
    return deliveredIdentity && fileIdentity::unchanged(path, *deliveredIdentity);
}

// Checks in order: first nothing at path, then another file there. A dangling link still counts as
// present, because exists() follows the link and fails while isSymLink() does not; it then falls
// to the identity test, which never matches a link. A record without an identity gets nullopt
// whenever something is at path.
std::optional<QString> ExportRecord::fileProblem() const
{
    const QFileInfo file(path);
    const QString name = messageValue(path::lastComponent(path));
    if (!file.exists() && !file.isSymLink())
        return QStringLiteral("“%1” is no longer where this export put it: it was moved, renamed or deleted.")
            .arg(name);
    if (deliveredIdentity && !stillDelivered())
        return QStringLiteral("“%1” is no longer the file this export made: it was replaced or changed since.")
            .arg(name);
    return std::nullopt;
}

ExportRecord ExportRecord::fromJson(const QJsonObject &o)
{
    ExportRecord r;
    r.id = requireUuid(o, QStringLiteral("id"));
    r.created = requireDate(o, QStringLiteral("created"));
    r.kind = requireString(o, QStringLiteral("kind"));
    r.path = requireString(o, QStringLiteral("path"));
    r.duration = requireDouble(o, QStringLiteral("duration"));
    r.thumbnails = requireStringList(o, QStringLiteral("thumbnails"));
    r.videoID = optionalString(o, QStringLiteral("videoID"));
    r.uploadState = optionalString(o, QStringLiteral("uploadState"));
    r.uploadSession = optionalString(o, QStringLiteral("uploadSession"));
    r.uploadFingerprint = optionalString(o, QStringLiteral("uploadFingerprint"));
    r.renderFingerprint = optionalString(o, QStringLiteral("renderFingerprint"));
    r.deliveredIdentity = optionalString(o, QStringLiteral("deliveredIdentity"));
    return r;
}

QJsonObject ExportRecord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    putDate(o, QStringLiteral("created"), created);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("path"), path);
    putDouble(o, QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("thumbnails"), QJsonArray::fromStringList(thumbnails));
    putOptionalString(o, QStringLiteral("videoID"), videoID);
    putOptionalString(o, QStringLiteral("uploadState"), uploadState);
    putOptionalString(o, QStringLiteral("uploadSession"), uploadSession);
    putOptionalString(o, QStringLiteral("uploadFingerprint"), uploadFingerprint);
    putOptionalString(o, QStringLiteral("renderFingerprint"), renderFingerprint);
    putOptionalString(o, QStringLiteral("deliveredIdentity"), deliveredIdentity);
    return o;
}

} // namespace kinoloom
