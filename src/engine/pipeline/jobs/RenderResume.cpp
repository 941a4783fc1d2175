#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/delivery/DeliveryNote.h"
#include "engine/pipeline/delivery/FinalOutput.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "model/Fingerprint.h"
#include "model/StudioProject.h"

namespace kinoloom {

std::optional<QString> deliveryFingerprint(const StudioProject &project, RenderOutput output)
{
    try {
        // A Short carries its film's fingerprint, as the session stores it.
        return Fingerprint::render(project, output == RenderOutput::preview);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<ExportRecord> takeUpDelivery(const StudioProject &project, const QString &root, RenderOutput output,
                                           const std::optional<QString> &fingerprint, bool resuming)
{
    DeliveryNote::prune(root, project.exports);
    if (!resuming || !fingerprint)
        return std::nullopt;
    const QString owner = renderJobOwner(outputName(output), root);
    std::optional<ExportRecord> delivered = DeliveryNote::takeUp(root, owner, *fingerprint, project.exports);
    if (!delivered)
        return std::nullopt;
    // The render is complete as surely as one that ran to its end, which its session never saw: the
    // folders that it and the renders before it left are of no use any more.
    const std::optional<QString> destination = output == RenderOutput::film ? FinalOutput::path(project.settings)
                                                                            : std::nullopt;
    RenderJob::removeLeftovers(Pipeline::renderJobBases(root, destination),
                               [&owner](const QString &, const QString &made) { return made == owner; });
    return delivered;
}

} // namespace kinoloom
