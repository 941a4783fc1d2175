/*
 * Backs RenderPipeline with the engine's Pipeline, hidden behind a private Engine struct. The
 * constructor copies the setup into that Pipeline, installing only the callbacks that are set and
 * adding a plan logger on top of the log. The members then forward: two of them to static Pipeline
 * functions, and trimCache to renderCache::trim with the stored budget.
 */
#include "session/platform/LivePipeline.h"

#include "engine/disk/DiskSpaceCheck.h"
#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/Pipeline.h"

namespace kinoloom {

struct LivePipeline::Engine
{
    Pipeline pipeline;
};

LivePipeline::LivePipeline(PipelineSetup setup)
    : m_engine(std::make_unique<Engine>())
{
    Pipeline &pipeline = m_engine->pipeline;
    pipeline.tools = std::move(setup.tools);
    pipeline.runner = std::move(setup.runner);
    pipeline.reuseInterruptedJobCache = setup.reuseInterruptedJobCache;
    pipeline.cacheBudget = setup.cacheBudget;
    // The pipeline's own defaults do nothing; an empty callback must not replace them.
    if (setup.update)
        pipeline.update = std::move(setup.update);
    if (setup.log) {
        pipeline.log = std::move(setup.log);
        // The job's Details tell what a render will make and what it takes as it lies.
        pipeline.planned = [log = pipeline.log](const PartsPlan &plan) {
            log(QStringLiteral("Render plan:"));
            for (const QString &line : plan.describe().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                log(QStringLiteral("  ") + line);
        };
    }
    if (setup.overallUpdate)
        pipeline.overallUpdate = std::move(setup.overallUpdate);
}

LivePipeline::~LivePipeline() = default;

StudioProject LivePipeline::prepare(const StudioProject &project, const QString &root,
                                    const std::function<void(const MediaAsset &)> &completed) const
{
    return m_engine->pipeline.prepare(project, root, completed);
}

ExportRecord LivePipeline::render(const StudioProject &project, const QString &root, bool isShort, bool preview) const
{
    return m_engine->pipeline.render(project, root, isShort, preview);
}

std::optional<DiskSpaceCheck> LivePipeline::diskSpaceCheck(const StudioProject &project, const QString &root,
                                                           bool preview) const
{
    // Static, so the setup's callbacks and runner play no part in the estimate.
    return Pipeline::diskSpaceCheck(project, root, preview);
}

void LivePipeline::clearCache(const QString &root, const std::optional<QString> &finalOutputPath) const
{
    Pipeline::clearCache(root, finalOutputPath);
}

void LivePipeline::trimCache(const QString &root, const QStringList &kept) const
{
    // Uses the budget copied from the setup, not the default.
    renderCache::trim(root, m_engine->pipeline.cacheBudget, kept);
}

PipelineFactory LivePipeline::factory()
{
    return [](PipelineSetup setup) { return std::make_unique<LivePipeline>(std::move(setup)); };
}

} // namespace kinoloom
