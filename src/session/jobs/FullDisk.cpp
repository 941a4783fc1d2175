/*
 * Finds the disk that a failed write ran out of space on, and phrases the message for it.
 * failedWrites pulls the target paths out of the failure. FullDisk::of runs diskOf on each path
 * and keeps the one with the least known free space. message turns that FullDisk into the user's
 * sentence, adding a render's size estimate only when it concerns the same mount.
 */
#include "session/jobs/FullDisk.h"

#include "engine/disk/Volumes.h"
#include "engine/process/ProcessFailure.h"
#include "model/FileError.h"
#include "model/MessageValue.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

namespace {

bool within(const QString &path, const QString &folder)
{
    // A folder contains itself and the paths beneath it. The appended slash keeps /a/bc from
    // counting as inside /a/b, and the root folder is left as it is because it already ends in
    // one.
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

FullDisk diskOf(const QString &file, const QString &root, const std::optional<QString> &finalOutputPath,
                const std::optional<QStringList> &mounts)
{
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    FullDisk disk;
    disk.folder = QFileInfo(path).absolutePath();
    // The folder the user knows it by: of the project's two, the one nearer the file (either may
    // lie inside the other).
    const QString project = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // Holds the output folder's length when it matched, so the project wins only if its cleaned
    // path is longer, that is deeper and nearer the file. With output /a and project /a/p, a file
    // in /a/p/x goes to the project, because 4 > 2.
    qsizetype nearest = -1;
    if (finalOutputPath && !finalOutputPath->isEmpty()) {
        const QString output = QDir::cleanPath(QFileInfo(*finalOutputPath).absolutePath());
        if (within(path, output)) {
            disk.holds = FullDisk::Holds::finalOutputFolder;
            disk.folder = output;
            nearest = output.size();
        }
    }
    if (within(path, project) && project.size() > nearest) {
        disk.holds = FullDisk::Holds::project;
        disk.folder = project;
    }
    disk.name = volumes::volumeName(path);
    // Without a mount list the mount stays unset, and message then names the disk by its label
    // alone.
    if (mounts)
        disk.mount = volumes::mountPointHolding(path, *mounts);
    disk.available = volumes::freeBytes(path);
    return disk;
}

} // namespace

QStringList failedWrites(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileError &error) {
        return error.path().isEmpty() ? QStringList() : QStringList{error.path()};
    } catch (const ProcessFailure &error) {
        return error.written();
    } catch (...) {
    }
    return {};
}

std::optional<FullDisk> FullDisk::of(const std::exception_ptr &failure, const QString &root,
                                     const std::optional<QString> &finalOutputPath)
{
    const std::optional<QStringList> mounts = volumes::mountPoints();
    std::optional<FullDisk> fullest;
    for (const QString &file : failedWrites(failure)) {
        FullDisk disk = diskOf(file, root, finalOutputPath, mounts);
        // A disk with known free space beats one without. Between two known ones the smaller free
        // space wins, for example 2 GB over 5 GB. Ties keep the earlier file, since the comparison
        // is strict.
        if (!fullest || (disk.available && (!fullest->available || *disk.available < *fullest->available)))
            fullest = std::move(disk);
    }
    return fullest;
}

QString FullDisk::message(const std::optional<DiskSpaceCheck> &estimate) const
{
    QString text = QStringLiteral("No space left while rendering on ");
    if (!name.isEmpty())
        text += QStringLiteral("disk \"%1\"").arg(name) + (mount ? QStringLiteral(" (%1)").arg(*mount) : QString());
    else if (mount)
        text += QStringLiteral("the disk mounted at %1").arg(*mount);
    else
        text += QStringLiteral("the disk");
    const QString shown = messageValue(folder);
    switch (holds) {
    case Holds::finalOutputFolder:
        text += QStringLiteral(", which holds the final output folder \"%1\".").arg(shown);
        break;
    case Holds::project: text += QStringLiteral(", which holds the project \"%1\".").arg(shown); break;
    case Holds::folder: text += QStringLiteral(", which holds \"%1\".").arg(shown); break;
    }
    if (available)
        text += QStringLiteral(" It currently has %1 free.").arg(DiskSpaceCheck::formattedBytes(*available));
    // The estimate is of the disk the render was checked against, which may be the other one.
    if (estimate && available && mount && estimate->diskPath == mount && estimate->requiredBytes > *available)
        text += QStringLiteral(" An export of this film may need about %1 on it.")
                    .arg(DiskSpaceCheck::formattedBytes(estimate->requiredBytes));
    // For the final output folder the advice adds choosing another path; every other case gets the
    // shorter advice.
    if (holds == Holds::finalOutputFolder)
        return text
            + QStringLiteral(" Free space on that disk, or choose a final output path on another disk, then retry.");
    return text + QStringLiteral(" Free space on that disk, then retry.");
}

} // namespace kinoloom
