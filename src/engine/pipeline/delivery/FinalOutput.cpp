/*
 * Decides where the film's final output goes and whether something standing there blocks an
 * export; a resumed export accepts the movie its own delivery note shows it moved there.
 */
#include "engine/pipeline/delivery/FinalOutput.h"

#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/delivery/DeliveryNote.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom::FinalOutput {

std::optional<QString> path(const ProcessingSettings &settings)
{
    if (!settings.finalOutputPath || settings.finalOutputPath->isEmpty())
        return std::nullopt;
    // A relative path resolves against the working directory, then is cleaned, the form
    // deliveredAt compares with.
    return QDir::cleanPath(QFileInfo(*settings.finalOutputPath).absoluteFilePath());
}

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<QString> obstacle(const StudioProject &project, const QString &root, bool resuming)
{
    const std::optional<QString> film = path(project.settings);
    if (!film || !taken(*film))
        return std::nullopt;
    if (resuming) {
        const std::optional<QString> fingerprint = deliveryFingerprint(project, RenderOutput::film);
        const QString folder = QDir(root).absolutePath();
        // Without a fingerprint nothing can match, so the path stays an obstacle.
        if (fingerprint
            && DeliveryNote::deliveredAt(folder, renderJobOwner(outputName(RenderOutput::film), folder), *fingerprint,
                                         *film))
            return std::nullopt;
    }
    return film;
}

} // namespace kinoloom::FinalOutput
