/*
 * Reads a file under a size cap, rejects empty or malformed content, and returns the parsed
 * document, or its object for readObjectFile. It also writes objects as indented text through
 * writeFileAtomically and turns a JsonError into a sentence that names the file. Every failure is
 * thrown as a StudioError.
 */
#include "model/json/JsonFile.h"

#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/json/Json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

namespace kinoloom::json {

namespace {

QString fileName(const QString &path)
{
    return messageValue(QFileInfo(path).fileName());
}

QString megabytes(qint64 bytes)
{
    // SI units with one decimal in the C locale, so the 4194304-byte documentLimit shows as "4.2
    // MB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

QJsonDocument readDocumentFile(const QString &path, qint64 limit)
{
    // No more than one byte past the limit is read, whatever the file claims to be: a link to a
    // device or a pipe has no size until it is read.
    const QByteArray bytes = readFileBytes(path, limit + 1);
    // Getting back more than `limit` bytes proves the file is too large, without reading the rest
    // of it.
    if (bytes.size() > limit)
        throw StudioError(QStringLiteral("“%1” was not read: it is larger than %2, which no such file of Kinoloom's "
                                         "comes near, so it is damaged or not one of them.")
                              .arg(fileName(path), megabytes(limit)));
    // Whitespace-only content counts as empty, so it gets this message rather than a parse error.
    if (bytes.trimmed().isEmpty())
        throw StudioError(QStringLiteral("“%1” is empty.").arg(fileName(path)));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw StudioError(QStringLiteral("“%1” is not valid JSON: %2 at byte %3.")
                              .arg(fileName(path), parseError.errorString())
                              .arg(parseError.offset));
    return document;
}

QJsonObject readObjectFile(const QString &path, qint64 limit)
{
    const QJsonDocument document = readDocumentFile(path, limit);
    if (!document.isObject())
        throw StudioError(QStringLiteral("“%1” does not hold a JSON object.").arg(fileName(path)));
    // Arrays and other top-level values were rejected just above, so this is always the document's
    // object.
    return document.object();
}

void writeObjectFile(const QString &path, const QJsonObject &object)
{
    writeFileAtomically(path, prettyText(object), QStringLiteral("save"));
}

StudioError documentError(const QString &path, const JsonError &error)
{
    return StudioError(QStringLiteral("“%1” could not be read: %2").arg(fileName(path), error.message()));
}

} // namespace kinoloom::json
