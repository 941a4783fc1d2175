/*
 * Makes and compares a file's identity text from lstat's device, inode, size and nanosecond
 * modification time.
 */
#include "model/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace kinoloom::fileIdentity {

// Nanoseconds are zero-padded to nine digits, so 5 ns gives ".000000005"; an empty path, a failed
// lstat or a non-regular file gives an empty string.
QString of(const QString &path)
{
    struct stat attributes = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &attributes) != 0
        || !S_ISREG(attributes.st_mode))
        return {};
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(attributes.st_dev))
        .arg(quint64(attributes.st_ino))
        .arg(qint64(attributes.st_size))
        .arg(qint64(attributes.st_mtim.tv_sec))
        .arg(qint64(attributes.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

bool unchanged(const QString &path, const QString &recorded)
{
    return !recorded.isEmpty() && of(path) == recorded;
}

} // namespace kinoloom::fileIdentity
