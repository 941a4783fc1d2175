#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace kinoloom {

// What the film road holds besides the project: the questions it asks before a run (free space,
// a file at the output path, clearing the cache) and the caches' trim since the project opened.
struct FilmRoadState
{
    bool showCacheClearConfirmation = false;
    bool showLowSpaceWarning = false;
    QString lowSpaceWarningMessage;
    bool showReplaceOutputPrompt = false;
    // The processing run to start again, without the space check, when the user goes on.
    std::function<void()> lowSpaceContinuation;
    // The caches' trim since the project was opened (tidyCaches).
    QFuture<void> cacheTrim;
    // Delete Cache is removing the cache's files.
    bool clearing = false;
};

} // namespace kinoloom
