#pragma once

#include "engine/disk/DiskSpaceCheck.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace kinoloom {

// The disk that a write ran out of space on, and the sentence that tells the user: that disk,
// what of theirs it holds, its free space and what to do.
struct FullDisk
{
    enum class Holds { finalOutputFolder, project, folder };

    Holds holds = Holds::folder;
    // The final output folder, the project folder, or else the folder the write went to.
    QString folder;
    QString name; // the volume's label; empty when it has none
    std::optional<QString> mount;
    std::optional<qint64> available;

    // The disk of the write that `failure` says ran out of space (failedWrites): of several, the
    // one with the least free space. None when the failure names no file.
    static std::optional<FullDisk> of(const std::exception_ptr &failure, const QString &root,
                                      const std::optional<QString> &finalOutputPath);
    // `estimate` (of an export of the film) is told only where it is of this disk and asks for
    // more than it has.
    QString message(const std::optional<DiskSpaceCheck> &estimate) const;
};

// The files a failed write was going to: a FileError's file, or those a tool's run was writing
// (ProcessFailure::written). Empty when the failure names none.
QStringList failedWrites(const std::exception_ptr &failure);

} // namespace kinoloom
