#include "session/jobs/JobLog.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kinoloom {

QString appendedLog(const QString &log, const QString &line, int limit)
{
    QString text = log + line + QLatin1Char('\n');
    // A cluster has at least one UTF-16 unit, so a text this short has no more clusters.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (int kept = 0; kept < limit; ++kept) {
        if (finder.toPreviousBoundary() <= 0)
            return text;
    }
    return text.mid(finder.position());
}

QString stageLogLine(qint64 seconds, const QString &stage)
{
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2 ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')) + stage;
}

} // namespace kinoloom
