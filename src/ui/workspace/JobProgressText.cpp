/*
 * Turns one job's progress record into the numbers, text and symbol name that the job drawer
 * shows. shownFraction picks and clamps the fraction, percentage turns it into whole percent, and
 * progressAccessibleName builds its spoken text on both. stepsText and progressAccessibleName
 * share currentStep, so the visible step text and the spoken text always agree on whether a step
 * is under way.
 */
#include "ui/workspace/JobProgressText.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

std::optional<double> shownFraction(const JobProgress &job)
{
    // The overall fraction wins whenever it is set, even if it is not finite: an overall NaN with
    // a stage fraction of 0.5 gives none, not 0.5.
    const std::optional<double> shown = job.overallFraction ? job.overallFraction : job.fraction;
    if (!shown || !std::isfinite(*shown))
        return std::nullopt;
    // Out-of-range values are pinned, so 1.2 shows as 1.0 and -0.1 as 0.0.
    return std::clamp(*shown, 0.0, 1.0);
}

int percentage(double fraction)
{
    // NaN and infinities read as 0 percent rather than reaching the clamp and the conversion to
    // int.
    if (!std::isfinite(fraction))
        return 0;
    // 0.57 × 100 is 56.99999999999999 in binary: without the nudge it would truncate to 56.
    return int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100 + 1e-9));
}

namespace {

// The step under way, counted from 1; none when the job is not at work or has finished them all.
std::optional<int> currentStep(const JobProgress &job)
{
    // A queued job counts as at work, so a queued job with 0 of 3 steps done reads "Step 1 of 3".
    const bool atWork = job.phase == JobPhase::queued || job.phase == JobPhase::running
        || job.phase == JobPhase::cancelling;
    // With every step done (completedSteps equal to the step count), or a negative count, no step
    // is under way, so the callers fall back to the finished-steps wording.
    if (!atWork || job.completedSteps < 0 || job.completedSteps >= job.steps.size())
        return std::nullopt;
    return job.completedSteps + 1;
}

} // namespace

QString stepsText(const JobProgress &job)
{
    if (job.steps.isEmpty())
        return {};
    if (const std::optional<int> step = currentStep(job))
        return QStringLiteral("Step %1 of %2").arg(*step).arg(job.steps.size());
    // For example, a job that failed after 1 of 3 steps reads "1/3 steps", and a running job with
    // all 3 done reads "3/3 steps".
    return QStringLiteral("%1/%2 steps").arg(job.completedSteps).arg(job.steps.size());
}

QString elapsedText(qint64 seconds)
{
    // Negative input is clamped and reads "0:00". For 3725 seconds: hours 1, minutes 2, rest "05",
    // giving "1:02:05". For 65 seconds the result is "1:05", because minutes are padded only after
    // an hour.
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest);
}

QString progressAccessibleName(const JobProgress &job)
{
    // This follows the same priority as shownFraction, so the label names the fraction the bar
    // actually uses.
    QString name = job.overallFraction ? QStringLiteral("Overall process progress")
                                       : QStringLiteral("Current stage progress");
    name += QStringLiteral(", ");
    const std::optional<double> fraction = shownFraction(job);
    name += fraction ? QStringLiteral("%1 percent").arg(percentage(*fraction)) : QStringLiteral("in progress");
    if (const std::optional<int> step = currentStep(job))
        name += QStringLiteral(", step %1 of %2").arg(*step).arg(job.steps.size());
    else if (!job.steps.isEmpty())
        name += QStringLiteral(", %1 of %2 steps completed").arg(job.completedSteps).arg(job.steps.size());
    // Only the phrase is added, not the value, and only once the job has started.
    if (job.started)
        name += QStringLiteral(", total elapsed time");
    return name;
}

QString statusSymbol(JobPhase phase)
{
    switch (phase) {
    case JobPhase::idle: return QStringLiteral("circle");
    case JobPhase::queued: return QStringLiteral("hourglass");
    case JobPhase::running:
    case JobPhase::cancelling: return QStringLiteral("gearshape.2");
    case JobPhase::cancelled: return QStringLiteral("stop.circle");
    case JobPhase::failed: return QStringLiteral("exclamationmark.octagon");
    case JobPhase::completed: return QStringLiteral("checkmark.circle");
    }
    // Reached only for a value outside the listed phases.
    return QStringLiteral("circle");
}

} // namespace kinoloom
