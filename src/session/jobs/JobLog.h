#pragma once

#include <QString>
#include <QtGlobal>

namespace kinoloom {

// The job log keeps this many user-perceived characters (grapheme clusters), the newest.
inline constexpr int jobLogLimit = 30000;

// `log`, then `line` and one line feed, cut at the front to the last `limit` grapheme
// clusters. A combining mark at the start of `line` joins the log's last character, as it
// would on screen, and a cluster is never split.
QString appendedLog(const QString &log, const QString &line, int limit = jobLogLimit);

// The log's line for a stage the job reached `seconds` after it started: "1:05 Encoding the hook
// opening". Every stage goes into the log as it begins, so that Details tells what the job did and
// how long each step took.
QString stageLogLine(qint64 seconds, const QString &stage);

} // namespace kinoloom
