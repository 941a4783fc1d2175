/*
 * Holds job progress reports in the single pending slot until the progress timer's next tick,
 * starting the timer on the first report.
 */
#include "session/JobsState.h"

#include <QTimer>

#include <algorithm>

namespace kinoloom {

void JobsState::holdFraction(quint64 reporter, const QString &stage, double fraction)
{
    PendingProgress &held = pendingOf(reporter);
    held.stage = stage;
    held.fraction = fraction;
}

void JobsState::holdOverall(quint64 reporter, double fraction)
{
    PendingProgress &held = pendingOf(reporter);
    // Overall never falls: with 0.4 held, a report of 0.3 keeps 0.4.
    held.overall = std::max(held.overall.value_or(fraction), fraction);
}

JobsState::PendingProgress &JobsState::pendingOf(quint64 reporter)
{
    if (pending.serial != reporter)
        pending = {reporter, {}, {}, {}};
    if (!progressTimer->isActive())
        progressTimer->start();
    return pending;
}

} // namespace kinoloom
