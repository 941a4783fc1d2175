#pragma once

// PreviewOperations: the preview family's operations, and the state they hold. What the preview
// shows: a still, a player, or a playback proxy made in the background (for a Matroska movie,
// and for an HDR, interlaced or anamorphic one, whose copy is converted as a render converts
// it); the live grade of the selected clip, on its own file or its converted copy.
//
// StudioModel owns one and forwards the views' intent to it; the views read the family's state
// (the player, the file shown, the proxy being made) through the session's published properties
// alone. Every change of published state goes through the session's setters, so it is announced
// as any other. Lives and dies with its session, on the main thread. The preview changes nothing
// in the project.

#include "session/PreviewState.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kinoloom {

class CancellationToken;
class PreviewPlayer;
class StudioModel;

class PreviewOperations
{
public:
    explicit PreviewOperations(StudioModel &session);
    PreviewOperations(const PreviewOperations &) = delete;
    PreviewOperations &operator=(const PreviewOperations &) = delete;

    PreviewState &state() { return m_state; }
    const PreviewState &state() const { return m_state; }

    // Shows `url` in the preview; `image` for a still. The session calls it itself for what the
    // window names (the selected clip, or on the Export and Publish stages the selected export).
    // Ends what the preview showed before (a proxy being made is cancelled, the proxy in use
    // deleted, the player paused), then: a still without a player; a Matroska movie through a
    // playback proxy made in the background (`previewLoading` meanwhile); any other movie in a
    // new player, graded live when it is the selected clip's own file. Starts no playback.
    void setPreview(const QUrl &url, bool image);
    // Applies the grade again after an edit, when the player plays the selected clip's own file.
    void refreshPreviewGrade();
    // Shows what the window names, so that the preview and the inspector never disagree: on the
    // Export and Publish stages the selected export, elsewhere (and there without one) the
    // selected clip; nothing when neither has a file, or the export's file is not the one it
    // made (ExportRecord::fileProblem). A preview that shows it already is left playing as it is.
    void showPreviewSubject();

private:
    // No preview at all (the selection has no file to show).
    void clearPreview();
    // Cancels a proxy being made, deletes the proxy in use and pauses the player.
    void endPreview();
    void installPreviewPlayer(const QUrl &url);
    // Whether a player of `played` takes the selected clip's live grade: the clip's own file, or
    // the converted copy the preview plays in its place.
    bool gradesLive(const QUrl &played) const;
    void applyLiveGrade(PreviewPlayer &player);
    // Makes `player` the published one; the one before goes away.
    void replacePlayer(PreviewPlayer *player);
    // Probes the movie and, for a Matroska file or a picture that needs converting, makes the
    // playback proxy and plays it.
    QCoro::Task<> preparePlayback(std::shared_ptr<CancellationToken> token, QString source, bool matroska);

    StudioModel &m_session;
    PreviewState m_state;
};

} // namespace kinoloom
