/*
 * Builds the RenderPlan for one export. It picks the clips (the hooks when isShort, else the
 * project's sequence, only the first of them for a preview), adds the hooks as a film's opening
 * when the settings include them, and sets the frame and working sizes. Each clip's and hook's
 * frame count, and the timeline made from them, follow from that.
 */
#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/delivery/FinalOutput.h"
#include "model/FileOperations.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

namespace {

// A failed or cancelled export never leaves a partial movie at the final path, and never
// replaces what stands there.
std::optional<QString> finalOutputPath(const ProcessingSettings &settings, RenderOutput output, const QString &root)
{
    const std::optional<QString> film = FinalOutput::path(settings);
    // Only a film export with a path in its settings gets one; a preview or Short returns none
    // even when a path is set.
    if (output != RenderOutput::film || !film)
        return std::nullopt;
    const QString path = *film;
    // Checked before any folder is made, so a taken path throws without creating anything.
    if (FinalOutput::taken(path))
        throw StudioError(QStringLiteral("Final output already exists. Choose a different path."));
    createFolderWithin(root, QFileInfo(path).absolutePath());
    return path;
}

} // namespace

QString outputName(RenderOutput output)
{
    switch (output) {
    case RenderOutput::preview: return QStringLiteral("preview");
    case RenderOutput::vertical: return QStringLiteral("short");
    // The film case breaks to the return below, which also answers any value no case names.
    case RenderOutput::film: break;
    }
    return QStringLiteral("film");
}

RenderPlan RenderPlan::make(const StudioProject &project, const QString &root, RenderOutput output,
                            std::optional<QSize> testSize)
{
    RenderPlan plan;
    plan.output = output;
    plan.root = root;
    plan.settings = project.settings;
    const ProcessingSettings &settings = plan.settings;

    for (const MediaAsset &asset : project.assets) {
        if (asset.role == ClipRole::hook)
            plan.hooks.append(asset);
    }
    plan.clips = plan.isShort() ? plan.hooks : project.sequence();
    if (plan.clips.isEmpty()) {
        throw StudioError(plan.isShort() ? QStringLiteral("Assign at least one hook to create a Short.")
                                         : QStringLiteral("Add at least one main or intro clip to the sequence."));
    }
    // Claimed only after the empty check, so an empty sequence throws before any output folder is
    // created.
    plan.finalPath = finalOutputPath(settings, output, root);

    if (output == RenderOutput::preview)
        plan.clips = {plan.clips.first()};
    else if (output == RenderOutput::film && settings.includeHooks)
        plan.openingHooks = plan.hooks;

    if (testSize) {
        plan.frame = plan.working = *testSize;
    } else if (output == RenderOutput::vertical) {
        plan.frame = plan.working = QSize(1080, 1920);
    } else {
        const QList<MediaAsset> all = plan.clips + plan.openingHooks;
        plan.frame = Pipeline::exportSize(settings.selectedExportResolution(), all, settings);
        // Only a film works at a size of its own; other outputs work at the delivered frame.
        plan.working = output == RenderOutput::film
            ? Pipeline::workingSize(all, settings, plan.frame.width(), plan.frame.height())
            : plan.frame;
    }

    const FrameRate rate(settings.fps);
    const qint64 shortLength = AssemblyTimeline::shortHookLength(plan.hooks, settings);
    plan.clipFrames = AssemblyTimeline::clipLengths(plan.clips, settings, output, shortLength);
    plan.hookFrames = AssemblyTimeline::openingHookLengths(plan.openingHooks, rate);
    // True only for a film whose last clip has the outro role.
    plan.timeline = AssemblyTimeline::make(plan.clipFrames, plan.hookFrames, rate,
                                           output == RenderOutput::film && plan.clips.last().role == ClipRole::outro);
    return plan;
}

} // namespace kinoloom
