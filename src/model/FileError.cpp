/*
 * Builds a FileError's sentence from the action, path and reason, and tests that reason for a full
 * disk.
 */
#include "model/FileError.h"

#include "model/DiskFull.h"
#include "model/MessageValue.h"

namespace kinoloom {

namespace {
// An empty reason ends the sentence after the quoted path; a full stop is added only when the text
// lacks one.
QString sentence(const QString &action, const QString &path, const QString &reason)
{
    QString text = QStringLiteral("Could not %1 “%2”").arg(action, messageValue(path));
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
} // namespace

bool FileError::diskFull() const
{
    return reportsFullDisk(m_reason);
}

FileError::FileError(QString action, QString path, QString reason)
    : StudioError(sentence(action, path, reason))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

} // namespace kinoloom
