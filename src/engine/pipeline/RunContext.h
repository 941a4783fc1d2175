#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kinoloom {

class ProcessRunner;

// Who stops one FFmpeg run of a job and who hears it: its runner and its callbacks. A run made on
// its own has the job's own (Pipeline::own); the runs of a render that go side by side each have
// the render's group of runners, so that a failing run stops the others, and the callbacks of
// their place in the render's report (SegmentReports). Passed down with the call, never kept.
struct RunContext
{
    using Update = std::function<void(const QString &stage, std::optional<double> fraction)>;
    using Log = std::function<void(const QString &line)>;

    std::shared_ptr<ProcessRunner> runner;
    Update update = [](const QString &, std::optional<double>) {};
    Log log = [](const QString &) {};
    std::function<void(double fraction)> overallUpdate = [](double) {};

    // The same, its runs stopped with `group`'s.
    RunContext stoppedBy(std::shared_ptr<ProcessRunner> group) const
    {
        RunContext run = *this;
        run.runner = std::move(group);
        return run;
    }
    // The same without its stages and overall progress: for work whose progress another run
    // reports. Its log lines are kept.
    RunContext unheard() const
    {
        RunContext run = *this;
        run.update = [](const QString &, std::optional<double>) {};
        run.overallUpdate = [](double) {};
        return run;
    }
};

} // namespace kinoloom
