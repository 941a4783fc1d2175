#pragma once

#include "session/preview/LiveGrade.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace kinoloom {

// The preview's player: one media file played into our own video sink, each frame turned into
// an upright image (and graded, while a grade is set) off the main thread. Views paint frame()
// and refresh on frameChanged(); the frame analysis reads frame() too, so it sees the grade.
//
// - A new player shows its first frame while paused: Qt 6.4 delivers no frame before play(),
//   so the player plays silently until the first frame arrives, then pauses at the start (or
//   where a seek asked for meanwhile). Nothing else starts playback.
// - Sound goes to the system's audio output when there is one (and the player is not silent).
// - Frames that arrive while the previous one is still being graded are skipped, except the
//   newest, so a slow grade lowers the frame rate instead of falling behind.
// - A player that stalls starts again by itself. Qt 6.4's GStreamer backend gives up starting its
//   video output when the main thread is busy for a second, and the player then shows no frame
//   or stops moving for good. While the player loads, or plays, and neither a frame nor a step
//   forward comes for stallPatience(), it loads its file again where it was, playing if it was;
//   the patience doubles each time (up to two minutes), so a merely slow machine is not thrashed. The same
//   fault can end in an error from a file that had loaded: such a file is loaded again, twice at
//   most, before its error is reported.
// - Main thread; the grading worker touches only the frame and the grade it was handed, and the
//   sink lives on a thread of its own (VideoSinkThread) so that the player's pauses and seeks
//   never wait for the main thread.
class PreviewPlayer : public QObject
{
    Q_OBJECT

public:
    enum class Sound { whenAvailable, silent };

    // Starts loading `source` at once. A view that shows the clip ungraded beside the preview
    // (the "Original" side) makes its own silent player on the preview's source().
    explicit PreviewPlayer(const QUrl &source, Sound sound = Sound::whenAvailable, QObject *parent = nullptr);
    // Loads Qt's media backend now. The first player loads it otherwise, and GStreamer then
    // reads its plugin registry (on a user's first start it scans every plugin): up to a second
    // with the window frozen in the middle of the user's work. The application calls this at
    // start-up, before its window shows.
    static void loadMediaBackend();
    // Stops playback and waits for a frame being graded.
    ~PreviewPlayer() override;

    const QUrl &source() const { return m_source; }

    // The newest picture, graded while a grade is set; null until the first frame.
    const QImage &frame() const { return m_frame; }
    // The grade every frame is shown with; none: frames as the file holds them.
    const std::optional<LiveGrade> &grade() const { return m_grade; }
    // Later frames use `grade`, and the frame on screen is graded again at once (a paused
    // preview shows an edit too).
    void setGrade(std::optional<LiveGrade> grade);

    // Seconds; the duration once playback has reached the end.
    double position() const;
    double duration() const;
    bool playing() const;
    // Why the file cannot be played; empty while nothing went wrong.
    const QString &errorString() const { return m_errorString; }

    void play();
    void pause();
    // Moves to `seconds` (not below 0), exactly, with playback paused or not. A position that
    // is not a number is ignored.
    void seek(double seconds);

    std::chrono::milliseconds stallPatience() const { return m_patience; }
    void setStallPatience(std::chrono::milliseconds patience);
    // How often the player loaded its file again, after a stall or such an error.
    int restarts() const { return m_restarts; }

Q_SIGNALS:
    void frameChanged(const QImage &frame);
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playingChanged(bool playing);
    void errorChanged(const QString &errorString);
    // Each seek asked of the player, with the position asked for.
    void seeked(double seconds);

private:
    void load();
    void unload();
    // Loading, priming or asked to play, with nothing gone wrong: a frame or a step is due.
    bool awaitsProgress() const;
    // Restarts the stall watch while progress is due, stops it otherwise.
    void watch();
    void restartIfStalled();
    void reload();
    void mediaStatusChanged();
    void receive(const QVideoFrame &frame);
    void finishPriming();
    void grade(const QVideoFrame &frame);
    void deliver(const QImage &image, quint64 generation);
    void announcePlaying();

    // The newest frame of the sink, handed from its thread (VideoSinkThread) to the main thread.
    struct NewestFrame
    {
        std::mutex lock;
        QVideoFrame frame;
        bool closed = false; // the sink is no longer this player's
    };

    QUrl m_source;
    Sound m_sound;
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr; // on the sinks' thread
    std::shared_ptr<NewestFrame> m_newest;
    QAudioOutput *m_audio = nullptr;

    // Priming: playing silently until the first frame has arrived.
    bool m_primed = false;
    bool m_priming = false;
    bool m_wantsPlaying = false;
    std::optional<qint64> m_pendingSeek; // milliseconds, asked for before priming ended
    bool m_announcedPlaying = false;

    std::optional<LiveGrade> m_grade;
    quint64 m_generation = 0; // counts grade changes, so a frame graded the old way is dropped
    QVideoFrame m_lastFrame; // graded again when the grade changes
    bool m_working = false;
    std::optional<QVideoFrame> m_waiting;
    QImage m_frame;
    QString m_errorString;

    QTimer m_stallWatch;
    std::chrono::milliseconds m_patience{5000};
    int m_restarts = 0;
    quint64 m_loads = 0; // counts the players made
    qint64 m_lastPosition = -1; // milliseconds
    static constexpr int errorReloads = 2;
    bool m_loaded = false; // this player's file reached LoadedMedia
    int m_errorReloads = 0;
    bool m_reloadQueued = false;

    // One worker: frames are graded in the order they come.
    QThreadPool m_worker;
};

} // namespace kinoloom
