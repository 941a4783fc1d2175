#include "model/DiskFull.h"

#include "model/FileOperations.h"

#include <cerrno>

namespace kinoloom {

bool reportsFullDisk(const QString &text)
{
    // The tools run in the C locale and write English; this process's own reasons come in the
    // user's language.
    for (const QString &words : {QStringLiteral("No space left on device"), QStringLiteral("Disk quota exceeded"),
                                 systemReason(ENOSPC), systemReason(EDQUOT)}) {
        if (text.contains(words, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString fullDiskSentence()
{
    return QStringLiteral(
        "There is not enough free disk space to finish this render. Free some space, then try again.");
}

} // namespace kinoloom
