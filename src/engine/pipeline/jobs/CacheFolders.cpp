#include "engine/pipeline/Pipeline.h"

#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"
#include "model/Removal.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

QString Pipeline::cacheRoot(const QString &root)
{
    // Absolute, as every path the engine hands to FFmpeg.
    const QString folder = QDir(root).absoluteFilePath(QStringLiteral("Cache/Render"));
    createFolderWithin(root, folder);
    return folder;
}

QString Pipeline::jobFolder(const QString &root)
{
    const QString cache = cacheRoot(root);
    const QString folder = QDir(cache).filePath(QStringLiteral("Jobs/") + newJobFolderName());
    createFolderWithin(cache, folder);
    return folder;
}

QString Pipeline::renderJobFolder(const QString &root, const std::optional<QString> &destination)
{
    // An empty output path means none; taken as a file name it would put the folder wherever
    // the program happens to run.
    const QString base = destination && !destination->isEmpty() ? QFileInfo(*destination).absolutePath() : root;
    const QString renders = QDir(base).absoluteFilePath(QStringLiteral(".KinoloomRender"));
    // The program removes what it leaves there, so it works only in a folder it made itself; one
    // put there as a link to another place is neither used nor ever followed by a cleanup.
    const EntryKind existing = entryKind(renders);
    if (existing != EntryKind::none && existing != EntryKind::folder) {
        const bool link = existing == EntryKind::link;
        throw StudioError(QStringLiteral("“%1” is %2. Kinoloom renders only into a folder of its own there: %3, then "
                                         "try again.")
                              .arg(messageValue(renders),
                                   link ? QStringLiteral("a link to another place") : QStringLiteral("not a folder"),
                                   link ? QStringLiteral("remove the link") : QStringLiteral("move it away")));
    }
    const QString folder = QDir(renders).filePath(newJobFolderName());
    // A render that just finished removes ".KinoloomRender" when it is left empty; should that
    // happen between making it and making the job folder inside, making them again succeeds.
    for (int attempt = 1;; ++attempt) {
        try {
            createFolderWithin(root, folder);
            return folder;
        } catch (const FileError &) {
            if (attempt == 3)
                throw;
        }
    }
}

QStringList Pipeline::renderJobBases(const QString &root, const std::optional<QString> &destination)
{
    QStringList bases{QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral(".KinoloomRender")))};
    if (destination && !destination->isEmpty())
        bases.append(QDir::cleanPath(QFileInfo(*destination).absolutePath() + QStringLiteral("/.KinoloomRender")));
    bases.removeDuplicates();
    return bases;
}

void Pipeline::removeLeftoverPreparations(const QString &root)
{
    // A preparation never takes anything up from an earlier one's folder: what one that no job
    // holds any more made of a clip is of no use. The rest (small) stays for inspection until a
    // preparation has readied every clip, or the cache is cleared.
    const QDir jobs(QDir(root).absoluteFilePath(QStringLiteral("Cache/Render/Jobs")));
    const QStringList made = preparationResults();
    for (const QString &name : jobs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QString job = jobs.filePath(name);
        // Only an interrupted preparation's folder, which no job holds now.
        const std::optional<RenderJobLock> held = RenderJobLock::claimLeftover(job, isPreparationOwner);
        if (!held)
            continue;
        try {
            removeOwnEntries(
                job,
                [&made](const QString &file, EntryKind kind) { return kind == EntryKind::file && made.contains(file); },
                FolderLink::passedOver);
        } catch (const FileError &) {
            // Taken again by the next preparation, or by the cache's eviction.
        }
    }
}

QStringList Pipeline::preparationResults()
{
    return {QStringLiteral("prepared.mkv"), QStringLiteral("prepared.png"), QStringLiteral("gyro.mov")};
}

void Pipeline::clearCache(const QString &root, const std::optional<QString> &destination)
{
    // Render job folders lie outside the render cache: those of this project that no render holds
    // go too. Beside the output they may belong to other projects, whose own they stay.
    const QString project = QDir::cleanPath(QDir(root).absolutePath());
    const QString inProject = renderJobBases(root, std::nullopt).constFirst();
    RenderJob::removeLeftovers(renderJobBases(root, destination), [&](const QString &base, const QString &owner) {
        const QString made = renderJobRoot(owner);
        return !made.isEmpty() && (base == inProject || made == project);
    });
    renderCache::clear(root);
}

} // namespace kinoloom
