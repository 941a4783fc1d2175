#pragma once

// MediaOperations: the media family's operations and jobs, and the state they hold. The import
// of movies and images, the thumbnails, the relink of a clip to another file, the removal of a
// clip, the choice of a resource file for a processing setting, and the check, off the main
// thread, that FFmpeg can read a LUT.
//
// StudioModel owns one and forwards the views' intent to it; the views read the family's state
// through the session's published properties alone. Every change of published state goes through
// the session's setters or its editProject, so it is announced as any other. Lives and dies with
// its session, on the main thread; a job body of its own is a member coroutine here, under the
// rules of Job.h. None of these moves, changes or deletes a source file.

#include "model/MediaAsset.h"
#include "model/settings/ProcessingSettings.h"
#include "session/MediaState.h"
#include "session/jobs/Job.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kinoloom {

class MediaEngine;
class StudioModel;

class MediaOperations
{
public:
    explicit MediaOperations(StudioModel &session);
    MediaOperations(const MediaOperations &) = delete;
    MediaOperations &operator=(const MediaOperations &) = delete;

    MediaState &state() { return m_state; }
    const MediaState &state() const { return m_state; }

    // Except chooseResource, each does nothing while a job is busy.
    //
    // Asks for movies and images, then imports them.
    void pickFiles();
    // Imports the files in this order, as one job: each is referenced where it lies, or copied
    // into "Media" when `copyImports` is on, and saved with the project before the next one
    // starts; a file whose path is already an asset's is skipped. The job fails with one line
    // per failing file; Resume imports just the files that failed or were not reached.
    void importURLs(const QStringList &paths);
    // Stores the choice, saves, and rewrites every thumbnail.
    void setMiddleFrameThumbnails(bool middle);
    // Rewrites the thumbnail file of every asset that has one, as one job; the first failure
    // fails the job.
    void regenerateThumbnails();
    // Asks for a file and points the selected clip at it, referenced where it lies: the clip
    // keeps its identifier, role and place (as they stand when the new file is in), and a grade
    // chosen while the new file was read; everything else comes from the new file.
    void relink();
    // Removes the selected clip's record and selects the first remaining one. A clip the user
    // made something of (MediaAsset::edits) is not removed yet: `showRemoveClipPrompt` asks first,
    // and its answer calls removeSelectedClip().
    void removeSelection();
    void removeSelectedClip();
    // The question's text: the clip and what goes with it.
    QString removeClipMessage() const;
    // Asks for one file of those types, under `message` (what is chosen), and stores its path in
    // that processing setting; a LUT through the session's setProcessingLUT.
    void chooseResource(QString ProcessingSettings::*setting, const QString &message, const QStringList &nameFilters);

    // For the session's LUT choices. A LUT is taken only once FFmpeg's lut3d can read it as a 3D
    // LUT (MediaEngine::requireUsableLUT, off the main thread). `take` receives one sentence per
    // path checked, empty for a usable LUT; it is not called once the session is gone or a later
    // check of the same `slot` has begun.
    using LUTVerdict = std::function<void(const QStringList &refusals)>;
    void checkLUTs(const QString &slot, const QStringList &paths, LUTVerdict take);

private:
    // `pending` is what a Resume of the import imports.
    QCoro::Task<> importJob(Job job, QStringList paths, QString root, bool copy, std::shared_ptr<QStringList> pending);
    QCoro::Task<> thumbnailJob(Job job, QList<MediaAsset> assets, bool middle);
    // `before`: the clip as the relink began.
    QCoro::Task<> relinkJob(Job job, QString path, QString root, MediaAsset before);
    QCoro::Task<> lutCheck(std::shared_ptr<MediaEngine> media, QString slot, quint64 serial, QStringList paths,
                           LUTVerdict take);

    StudioModel &m_session;
    MediaState m_state;
};

} // namespace kinoloom
