#pragma once

#include "model/JobProgress.h"

#include <QString>

#include <optional>

namespace kinoloom {

// What the job drawer says about the one job, worked out from its progress.

// The overall fraction when there is one, else the stage's; none (an indeterminate bar) when
// neither is set or the one that applies is not a finite number. Within 0...1.
std::optional<double> shownFraction(const JobProgress &job);
// Whole percent, never rounded up: 0.999 is 99, so 100 means done.
int percentage(double fraction);
// While a step is under way, the step the job is at: "Step 1 of 3", the stage text telling what
// within it ("Preparing 2 of 7 · beach.mov" is step 1 of 3, not 0 of 3). Otherwise the steps
// finished: "1/3 steps". Empty without steps.
QString stepsText(const JobProgress &job);
// "m:ss", or "h:mm:ss" from one hour on.
QString elapsedText(qint64 seconds);
// The progress row read aloud: "Overall process progress, 42 percent, step 2 of 3, total elapsed
// time" (or "1 of 3 steps completed" when no step is under way).
QString progressAccessibleName(const JobProgress &job);
// The symbol beside the stage text.
QString statusSymbol(JobPhase phase);

} // namespace kinoloom
