#include "session/PreviewOperations.h"

#include "engine/process/ProcessRunner.h"
#include "model/FileOperations.h"
#include "session/StudioModel.h"
#include "session/jobs/CancellationToken.h"
#include "session/jobs/EngineCall.h"
#include "session/jobs/FailureDescription.h"
#include "session/preview/PlaybackProxy.h"
#include "session/preview/PreviewPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kinoloom {

PreviewOperations::PreviewOperations(StudioModel &session)
    : m_session(session)
{
}

void PreviewOperations::setPreview(const QUrl &url, bool image)
{
    endPreview();
    m_session.setPreviewURL(url);
    m_session.setPreviewLoading(false);
    if (image) {
        replacePlayer(nullptr);
        return;
    }
    const bool matroska = QFileInfo(url.path()).suffix().toLower() == QStringLiteral("mkv");
    if (matroska) {
        // A lossless Matroska movie does not play smoothly (or at all): an H.264 copy plays instead.
        replacePlayer(nullptr);
        m_session.setPreviewLoading(true);
    } else {
        // Most movies play as they are; the probe behind tells the few that need a converted copy.
        installPreviewPlayer(url);
    }
    const auto token = std::make_shared<CancellationToken>();
    m_state.proxyTask = token;
    preparePlayback(token, url.toLocalFile(), matroska);
}

void PreviewOperations::showPreviewSubject()
{
    std::optional<QUrl> subject;
    bool image = false;
    bool exportNamed = false;
    if (m_session.workspace() == Workspace::export_ || m_session.workspace() == Workspace::publish) {
        const std::optional<ExportRecord> record = m_session.selectedExport();
        exportNamed = record.has_value();
        // A file that is gone, or is not the one the export made, does not play as the export:
        // the stage says what became of it instead.
        if (record && !record->fileProblem())
            subject = QUrl::fromLocalFile(record->path);
    }
    if (!subject && !exportNamed) {
        const std::optional<MediaAsset> clip = m_session.asset();
        if (clip && !clip->missing()) {
            subject = QUrl::fromLocalFile(clip->path);
            image = clip->isImage;
        }
    }
    if (!subject) {
        if (m_state.url || m_state.player || m_state.loading)
            clearPreview();
        return;
    }
    if (m_state.url == subject)
        return;
    setPreview(*subject, image);
}

void PreviewOperations::refreshPreviewGrade()
{
    if (!m_state.player)
        return;
    const std::optional<MediaAsset> selected = m_session.asset();
    if (!selected || selected->isImage || !m_state.url || m_state.url->toLocalFile() != selected->path)
        return;
    // The proxy of a Matroska clip stands for the clip's file but is shown as made, as when it
    // was installed.
    if (!gradesLive(m_state.player->source()))
        return;
    applyLiveGrade(*m_state.player);
}

bool PreviewOperations::gradesLive(const QUrl &played) const
{
    const std::optional<MediaAsset> selected = m_session.asset();
    if (!selected)
        return false;
    if (played.toLocalFile() == selected->path)
        return true;
    // A converted copy shows the clip's picture as a render starts from it, so the grade goes on
    // top of it as on the clip's own file.
    return m_state.proxyGraded && m_state.proxy && played.toLocalFile() == *m_state.proxy && m_state.url
        && m_state.url->toLocalFile() == selected->path;
}

void PreviewOperations::clearPreview()
{
    endPreview();
    m_session.setPreviewLoading(false);
    replacePlayer(nullptr);
    m_session.setPreviewURL(std::nullopt);
}

void PreviewOperations::endPreview()
{
    if (m_state.proxyTask) {
        m_state.proxyTask->cancel();
        m_state.proxyTask.reset();
    }
    if (m_state.proxy) {
        // Off the main thread: removing a file waits for the disk's journal, which a render keeps
        // busy.
        m_session.m_pool.start([proxy = *m_state.proxy] { QFile::remove(proxy); });
        m_state.proxy.reset();
        m_state.proxyGraded = false;
    }
    if (m_state.player)
        m_state.player->pause();
}

void PreviewOperations::installPreviewPlayer(const QUrl &url)
{
    auto *player = new PreviewPlayer(url, PreviewPlayer::Sound::whenAvailable, &m_session);
    if (gradesLive(url))
        applyLiveGrade(*player);
    replacePlayer(player);
}

void PreviewOperations::applyLiveGrade(PreviewPlayer &player)
{
    const std::optional<MediaAsset> selected = m_session.asset();
    player.setGrade(selected ? LiveGrade::forClip(*selected, m_session.project().settings) : LiveGrade());
}

void PreviewOperations::replacePlayer(PreviewPlayer *player)
{
    PreviewPlayer *const previous = m_state.player;
    if (previous == player)
        return;
    m_session.setPlayer(player);
    if (previous) {
        previous->pause();
        // A view may still be inside a call from the old player.
        previous->deleteLater();
    }
}

QCoro::Task<> PreviewOperations::preparePlayback(std::shared_ptr<CancellationToken> token, QString source,
                                                 bool matroska)
{
    const std::shared_ptr<SessionLink> link = m_session.m_link;
    const std::shared_ptr<ProcessRunner> runner = m_session.makeRunner();
    token->onCancel([runner] { runner->cancel(); });

    // An HDR picture would play grey and washed out, an interlaced one combed, an anamorphic one
    // squeezed: each plays through a copy converted as a render converts it.
    const std::shared_ptr<MediaEngine> media = m_session.m_environment.makeMediaEngine(m_session.tools(), runner);
    auto probe = [media, source]() -> std::optional<ProbeResult> {
        try {
            return media->probe(source);
        } catch (const std::exception &) {
            // Unreadable (or cancelled): the player or the copy's FFmpeg run tells why.
            return std::nullopt;
        }
    };
    const std::optional<ProbeResult> probed = co_await engineCall(&m_session.m_pool, std::move(probe));
    if (!link->session || token->isCancelled())
        co_return;
    // The player reads every other picture as a render does, tagged or not; it shows anamorphic
    // pixels square, though, squeezing the picture.
    const bool converted = probed && (probed->isHDR() || probed->isInterlaced() || !probed->squarePixels());
    const PlaybackProxy::Picture picture = probed ? PlaybackProxy::Picture::of(*probed) : PlaybackProxy::Picture();
    if (!matroska) {
        if (!converted || !m_state.url || m_state.url->toLocalFile() != source) {
            if (m_state.proxyTask == token)
                m_state.proxyTask.reset();
            co_return;
        }
        replacePlayer(nullptr);
        m_session.setPreviewLoading(true);
    }

    const QString folder = PlaybackProxy::folder(m_session.root());
    // Below the project folder, never the folder itself: one moved or deleted is not made again.
    // A failure shows as FFmpeg's.
    try {
        if (m_session.root())
            createFolderWithin(*m_session.root(), folder);
        else
            createFolder(folder);
    } catch (const std::exception &) {
    }
    const QString proxy = QDir(folder).filePath(PlaybackProxy::newFileName());
    auto work = [runner, device = m_session.m_environment.hardwareH264Device, source, proxy, picture] {
        PlaybackProxy::make(*runner, source, proxy, device ? device() : std::nullopt, picture);
    };
    std::exception_ptr failure;
    try {
        co_await engineCall(&m_session.m_pool, std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelled (by the next preview, or the session's end), or the preview moved on: a copy made
    // for it is of no use to anyone. Nothing else is touched.
    if (!link->session || token->isCancelled()) {
        QFile::remove(proxy);
        co_return;
    }
    if (m_state.proxyTask == token)
        m_state.proxyTask.reset();
    if (!m_state.url || m_state.url->toLocalFile() != source) {
        QFile::remove(proxy);
        co_return;
    }
    m_session.setPreviewLoading(false);
    if (failure) {
        const bool squeezed = probed && !probed->isHDR() && !probed->isInterlaced();
        const QString what = matroska ? QStringLiteral("This lossless movie")
            : squeezed                ? QStringLiteral("This anamorphic movie")
                                      : QStringLiteral("This HDR or interlaced movie");
        m_session.setError(what + QStringLiteral(" could not be prepared for playback: ") + describeFailure(failure));
        co_return;
    }
    m_state.proxy = proxy;
    m_state.proxyGraded = !matroska;
    installPreviewPlayer(QUrl::fromLocalFile(proxy));
}

} // namespace kinoloom
