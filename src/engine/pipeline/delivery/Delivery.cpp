#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/delivery/DeliveryNote.h"
#include "engine/pipeline/delivery/FinalOutput.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "model/FileError.h"
#include "model/FileIdentity.h"
#include "model/FileOperations.h"
#include "model/StudioError.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kinoloom {

namespace {

QString newUuidText()
{
    return json::uuidText(QUuid::createUuid());
}

void moveFile(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw FileError(QStringLiteral("move"), from, file.errorString());
}

// Beside the final output, or in the project's "Exports"; always a new folder.
QString exportFolder(const RenderPlan &plan)
{
    if (!plan.finalPath)
        return QDir(plan.root).filePath(QStringLiteral("Exports/") + newUuidText());
    const QFileInfo final(*plan.finalPath);
    return final.absolutePath() + QLatin1Char('/') + final.completeBaseName() + QStringLiteral("-thumbnails-")
        + newUuidText();
}

QString kind(const RenderPlan &plan)
{
    switch (plan.output) {
    case RenderOutput::preview: return QStringLiteral("Preview");
    case RenderOutput::vertical: return QStringLiteral("Short");
    case RenderOutput::film: break;
    }
    return shortTitle(plan.settings.selectedExportResolution()) + QStringLiteral(" movie");
}

} // namespace

ExportRecord deliver(const RenderPlan &plan, const QString &movie, const QStringList &thumbnails,
                     const std::optional<QString> &fingerprint, const std::function<void(double)> &progress)
{
    const QString folder = exportFolder(plan);
    const QString moviePath = plan.finalPath ? *plan.finalPath : QDir(folder).filePath(QFileInfo(movie).fileName());
    if (plan.finalPath && FinalOutput::taken(moviePath))
        throw StudioError(QStringLiteral("Final output already exists. Choose a different path."));
    QStringList delivered;
    for (const QString &thumbnail : thumbnails)
        delivered.append(QDir(folder).filePath(QFileInfo(thumbnail).fileName()));
    ExportRecord record = ExportRecord::create(kind(plan), moviePath, plan.timeline.total(), delivered);
    // The move keeps it: what stands at the path later is this film only while it is unchanged.
    record.deliveredIdentity = fileIdentity::of(movie);

    // Before anything moves: from here a resume finds what this render delivered.
    if (fingerprint) {
        DeliveryNote note;
        note.owner = renderJobOwner(plan.outputName(), plan.root);
        note.fingerprint = *fingerprint;
        note.record = record;
        note.movie = movie;
        note.identity = *record.deliveredIdentity;
        note.thumbnails = thumbnails;
        note.write(plan.root);
    }
    createFolderWithin(plan.root, folder);
    const double steps = double(thumbnails.size() + 1);
    for (qsizetype i = 0; i < thumbnails.size(); ++i) {
        moveFile(thumbnails.at(i), delivered.at(i));
        progress(double(i + 1) / steps);
    }
    // The movie goes last: once it stands at its final path the render is complete.
    moveFile(movie, moviePath);
    // As it stands there: a move that had to copy (another file system) made another file.
    record.deliveredIdentity = fileIdentity::of(moviePath);
    progress(1.0);
    return record;
}

} // namespace kinoloom
