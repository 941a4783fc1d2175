/*
 * Wraps the real engine's pipeline so that an export stops for good at a chosen point. Each call
 * is passed on to a LivePipeline built from the same setup, after the setup's overall-progress
 * callback has been swapped for one that watches the fraction together with the render under way.
 * render notes in a shared atomic whether the film or the Short is rendering, and the progress
 * callback reads it. At the chosen point, stop reports the point's name and puts its thread to
 * sleep.
 */
#include "helper/StoppingPipeline.h"

#include "model/StudioError.h"
#include "session/platform/LivePipeline.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace kinoloom::test {

namespace {

// Same order as StopPoint: stopPointNamed turns a name's index into the enum, and stop reads a
// name back by the enum's value, so a new point needs its name at the same place.
const QStringList names{QStringLiteral("before-film-move"), QStringLiteral("during-film-move"),
                        QStringLiteral("after-film-move"),  QStringLiteral("film-in-place"),
                        QStringLiteral("during-short"),     QStringLiteral("short-fails")};

// Set by render before the live engine is called; it stays nothing until the first render starts.
enum class Rendering { nothing, film, vertical };

// A render's own overall fraction: the thumbnails end at 0.99, the delivery fills the last percent.
constexpr double thumbnailsEnd = 0.99;
// Tolerance for comparing double fractions, so a reported 0.99 still matches thumbnailsEnd.
constexpr double closeEnough = 1e-6;

class StoppingPipeline final : public RenderPipeline
{
public:
    StoppingPipeline(PipelineSetup setup, StopPoint point, std::function<void(const QString &)> say)
        : m_point(point)
        , m_say(std::move(say))
        , m_rendering(std::make_shared<std::atomic<Rendering>>(Rendering::nothing))
    {
        std::function<void(double)> overall = std::move(setup.overallUpdate);
        // The film's points split the last percent: a fraction of 0.99 is before the move,
        // strictly between 0.99 and 1 is during it, and 1 is the film in place. For example, 0.995
        // during the film's render stops at duringFilmMove.
        setup.overallUpdate = [this, rendering = m_rendering, overall](double fraction) {
            const Rendering now = *rendering;
            if (now == Rendering::film && m_point == StopPoint::beforeFilmMove
                && std::abs(fraction - thumbnailsEnd) < closeEnough)
                stop();
            if (now == Rendering::film && m_point == StopPoint::duringFilmMove && fraction > thumbnailsEnd + closeEnough
                && fraction < 1 - closeEnough)
                stop();
            // The delivery reaches 1 once the movie stands at its path, before the render ends.
            if (now == Rendering::film && m_point == StopPoint::filmInPlace && fraction > 1 - closeEnough)
                stop();
            // The Short stops only while its fraction lies between 0.01 and 0.96, past its start
            // and short of its end.
            if (now == Rendering::vertical && m_point == StopPoint::duringShort && fraction > 0.01 && fraction < 0.96)
                stop();
            // Every fraction that did not stop the thread still reaches the session's own
            // callback.
            if (overall)
                overall(fraction);
        };
        m_live = std::make_unique<LivePipeline>(std::move(setup));
    }

    StudioProject prepare(const StudioProject &project, const QString &root,
                          const std::function<void(const MediaAsset &)> &completed) const override
    {
        return m_live->prepare(project, root, completed);
    }

    ExportRecord render(const StudioProject &project, const QString &root, bool isShort, bool preview) const override
    {
        *m_rendering = isShort ? Rendering::vertical : Rendering::film;
        // Throws before the live engine is called, so nothing of the Short is rendered and the
        // error reaches the job.
        if (isShort && m_point == StopPoint::shortFails)
            throw StudioError(QStringLiteral("The Short could not be rendered."));
        const ExportRecord record = m_live->render(project, root, isShort, preview);
        // Stops only after the live render has returned, so the film is at its path but its record
        // never gets back to be stored.
        if (!isShort && m_point == StopPoint::afterFilmMove)
            stop();
        return record;
    }

    std::optional<DiskSpaceCheck> diskSpaceCheck(const StudioProject &project, const QString &root,
                                                 bool preview) const override
    {
        return m_live->diskSpaceCheck(project, root, preview);
    }

    void clearCache(const QString &root, const std::optional<QString> &finalOutputPath) const override
    {
        m_live->clearCache(root, finalOutputPath);
    }

private:
    // Never returns: the thread that reached the point sleeps in one-hour spans until the process
    // is killed.
    [[noreturn]] void stop() const
    {
        m_say(QStringLiteral("reached ") + names.at(int(m_point)));
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }

    StopPoint m_point;
    std::function<void(const QString &)> m_say;
    std::shared_ptr<std::atomic<Rendering>> m_rendering;
    std::unique_ptr<LivePipeline> m_live;
};

} // namespace

std::optional<StopPoint> stopPointNamed(const QString &name)
{
    const qsizetype index = names.indexOf(name);
    if (index < 0)
        return std::nullopt;
    return StopPoint(index);
}

PipelineFactory stoppingPipelines(StopPoint point, std::function<void(const QString &line)> say)
{
    return [point, say = std::move(say)](PipelineSetup setup) -> std::unique_ptr<RenderPipeline> {
        return std::make_unique<StoppingPipeline>(std::move(setup), point, say);
    };
}

} // namespace kinoloom::test
