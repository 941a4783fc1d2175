#include "session/preview/PreviewPlayer.h"

#include "session/preview/VideoFrameImage.h"
#include "session/preview/VideoSinkThread.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>

#include <cmath>
#include <mutex>

namespace kinoloom {

namespace {

// Qt picks its media backend when the first player is made. GStreamer it must be: Qt 6.4's
// FFmpeg backend crashes on a machine without a sound device.
void chooseGStreamer()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

} // namespace

PreviewPlayer::PreviewPlayer(const QUrl &source, Sound sound, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_sound(sound)
{
    chooseGStreamer();
    m_worker.setMaxThreadCount(1);
    m_stallWatch.setSingleShot(true);
    connect(&m_stallWatch, &QTimer::timeout, this, &PreviewPlayer::restartIfStalled);
    load();
}

void PreviewPlayer::load()
{
    ++m_loads;
    m_player = new QMediaPlayer(this);
    m_sink = VideoSinkThread::make();
    m_player->setVideoSink(m_sink);
    if (m_sound == Sound::whenAvailable && !QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(QMediaDevices::defaultAudioOutput(), this);
        m_player->setAudioOutput(m_audio);
    }

    // The sink's thread keeps the newest frame; the main thread takes it on its turn. Frames that
    // come while the main thread is busy replace one another instead of queueing up, each
    // holding a decoded picture.
    auto newest = std::make_shared<NewestFrame>();
    m_newest = newest;
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [newest](const QVideoFrame &frame) {
            const std::lock_guard guard(newest->lock);
            newest->frame = frame;
        },
        Qt::DirectConnection);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this, newest] {
        QVideoFrame frame;
        {
            const std::lock_guard guard(newest->lock);
            if (newest->closed)
                return;
            std::swap(frame, newest->frame);
        }
        receive(frame);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PreviewPlayer::mediaStatusChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &PreviewPlayer::announcePlaying);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 milliseconds) {
        // A stalled player may go on saying where it stands: only a step counts.
        if (milliseconds != m_lastPosition) {
            m_lastPosition = milliseconds;
            watch();
        }
        Q_EMIT positionChanged(milliseconds / 1000.0);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 milliseconds) { Q_EMIT durationChanged(milliseconds / 1000.0); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        if (m_reloadQueued)
            return;
        // The same fault shows as "Internal data stream error." from a player that had loaded its
        // file: that file is tried again before it is called unplayable. Not from this emission:
        // the player is deleted on reload.
        if (m_loaded && m_errorReloads < errorReloads) {
            ++m_errorReloads;
            m_reloadQueued = true;
            QMetaObject::invokeMethod(this, &PreviewPlayer::reload, Qt::QueuedConnection);
            return;
        }
        m_priming = false;
        m_errorString = text.isEmpty() ? QStringLiteral("This file cannot be played.") : text;
        watch();
        Q_EMIT errorChanged(m_errorString);
        announcePlaying();
    });
    m_player->setSource(m_source);
    watch();
}

void PreviewPlayer::unload()
{
    disconnect(m_sink, nullptr, this, nullptr);
    disconnect(m_player, nullptr, this, nullptr);
    {
        // A frame of this sink already on its way to the main thread is not this player's.
        const std::lock_guard guard(m_newest->lock);
        m_newest->closed = true;
        m_newest->frame = QVideoFrame();
    }
    m_player->stop();
    delete m_player;
    m_player = nullptr;
    VideoSinkThread::release(m_sink);
    m_sink = nullptr;
    delete m_audio;
    m_audio = nullptr;
}

void PreviewPlayer::setStallPatience(std::chrono::milliseconds patience)
{
    m_patience = std::max(patience, std::chrono::milliseconds(1));
    watch();
}

bool PreviewPlayer::awaitsProgress() const
{
    if (!m_errorString.isEmpty())
        return false;
    if (!m_primed)
        return true;
    return m_wantsPlaying && m_player->mediaStatus() != QMediaPlayer::EndOfMedia;
}

void PreviewPlayer::watch()
{
    if (awaitsProgress())
        m_stallWatch.start(m_patience);
    else
        m_stallWatch.stop();
}

void PreviewPlayer::restartIfStalled()
{
    // A reload already on its way after an error is enough.
    if (awaitsProgress() && !m_reloadQueued)
        reload();
}

void PreviewPlayer::reload()
{
    // A new player of its own: the stalled one's pipeline is not to be trusted again. It primes
    // as a new one does, and priming ends where this one was, playing if it was asked to.
    const qint64 at = m_primed ? m_player->position() : m_pendingSeek.value_or(0);
    unload();
    m_primed = false;
    m_priming = false;
    m_pendingSeek = at;
    // The frame on screen stays until the new player's first; it is not graded again meanwhile.
    m_lastFrame = QVideoFrame();
    m_loaded = false;
    m_reloadQueued = false;
    ++m_restarts;
    // Capped: a timer's interval is an int of milliseconds, and a player that stalls again and
    // again would double past it.
    m_patience = std::min(m_patience * 2, std::chrono::milliseconds(std::chrono::minutes(2)));
    load();
    announcePlaying();
}

void PreviewPlayer::loadMediaBackend()
{
    chooseGStreamer();
    const QMediaPlayer loaded;
}

PreviewPlayer::~PreviewPlayer()
{
    m_stallWatch.stop();
    unload();
    // A frame still in the worker posts its result to this object; the post dies with it.
    m_worker.waitForDone();
}

void PreviewPlayer::setGrade(std::optional<LiveGrade> grade)
{
    m_grade = std::move(grade);
    ++m_generation;
    if (m_lastFrame.isValid())
        PreviewPlayer::grade(m_lastFrame);
}

double PreviewPlayer::position() const
{
    // Qt's player stops reading the position when the file ends and keeps the last it read: a
    // moment before the end, or on a busy machine as far back as the start.
    if (m_primed && m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return duration();
    return m_player->position() / 1000.0;
}

double PreviewPlayer::duration() const
{
    return m_player->duration() / 1000.0;
}

bool PreviewPlayer::playing() const
{
    return !m_priming && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void PreviewPlayer::play()
{
    m_wantsPlaying = true;
    if (m_primed)
        m_player->play();
    watch();
    announcePlaying();
}

void PreviewPlayer::pause()
{
    m_wantsPlaying = false;
    if (m_primed)
        m_player->pause();
    watch();
    announcePlaying();
}

void PreviewPlayer::seek(double seconds)
{
    if (std::isnan(seconds))
        return;
    Q_EMIT seeked(seconds);
    const qint64 milliseconds = std::llround(std::clamp(seconds, 0.0, 1e12) * 1000);
    if (m_primed)
        m_player->setPosition(milliseconds);
    else
        m_pendingSeek = milliseconds;
}

void PreviewPlayer::mediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        m_loaded = true;
        if (!m_primed && !m_priming) {
            m_priming = true;
            if (m_audio)
                m_audio->setMuted(true);
            m_player->play();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // A file without a picture never sends the frame priming waits for.
        if (m_priming)
            finishPriming();
        else if (m_primed)
            Q_EMIT positionChanged(position());
        break;
    default: break;
    }
    watch();
}

void PreviewPlayer::receive(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    watch();
    if (m_priming && !m_lastFrame.isValid()) {
        // On the next turn, once this frame is shown, and only for this player, not one loaded
        // meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, load = m_loads] {
                if (load == m_loads)
                    finishPriming();
            },
            Qt::QueuedConnection);
    }
    m_lastFrame = frame;
    grade(frame);
}

void PreviewPlayer::finishPriming()
{
    if (!m_priming)
        return;
    m_priming = false;
    m_primed = true;
    if (!m_wantsPlaying)
        m_player->pause();
    // The pause takes effect a frame or two later, so only a flushing seek makes the target the
    // frame on screen. Qt 6.4's GStreamer backend skips a seek to where the pipeline says it is,
    // and a pipeline that has just shown its first frame says 0, then shows the next one: one
    // millisecond further still lands on the target's frame, and cannot be skipped.
    const qint64 target = m_pendingSeek.value_or(0);
    m_player->setPosition(m_player->position() == target ? target + 1 : target);
    m_pendingSeek.reset();
    if (m_audio)
        m_audio->setMuted(false);
    watch();
    announcePlaying();
}

void PreviewPlayer::grade(const QVideoFrame &frame)
{
    if (m_working) {
        m_waiting = frame;
        return;
    }
    m_working = true;
    const std::optional<LiveGrade> grade = m_grade;
    const quint64 generation = m_generation;
    m_worker.start([this, frame, grade, generation] {
        QImage image;
        if (grade && !grade->changesNothing())
            image = grade->apply(videoFrameImage(frame, true), videoFrameMatrix(frame));
        else
            image = videoFrameImage(frame, false);
        QMetaObject::invokeMethod(
            this, [this, image, generation] { deliver(image, generation); }, Qt::QueuedConnection);
    });
}

void PreviewPlayer::deliver(const QImage &image, quint64 generation)
{
    m_working = false;
    // Made with a grade that has been replaced since: the frame is graded again below.
    if (generation == m_generation && !image.isNull()) {
        m_frame = image;
        Q_EMIT frameChanged(m_frame);
    } else if (generation != m_generation && !m_waiting && m_lastFrame.isValid()) {
        m_waiting = m_lastFrame;
    }
    if (m_waiting) {
        const QVideoFrame next = *m_waiting;
        m_waiting.reset();
        grade(next);
    }
}

void PreviewPlayer::announcePlaying()
{
    const bool now = playing();
    if (now == m_announcedPlaying)
        return;
    m_announcedPlaying = now;
    Q_EMIT playingChanged(now);
}

} // namespace kinoloom
