#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/delivery/DeliveryNote.h"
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
    return DeliveryNote::takeUp(root, renderJobOwner(outputName(output), root), *fingerprint, project.exports);
}

} // namespace kinoloom
