#include "session/StudioModel.h"

#include "engine/process/ProcessRunner.h"
#include "model/FileOperations.h"
#include "session/jobs/CancellationToken.h"
#include "session/jobs/EngineCall.h"
#include "session/jobs/FailureDescription.h"
#include "session/preview/PlaybackProxy.h"
#include "session/preview/PreviewPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kinoloom {

void StudioModel::setPreview(const QUrl &url, bool image)
{
    endPreview();
    setPreviewURL(url);
    setPreviewLoading(false);
    if (image) {
        replacePlayer(nullptr);
        return;
    }
    const bool matroska = QFileInfo(url.path()).suffix().toLower() == QStringLiteral("mkv");
    if (matroska) {
        // A lossless Matroska movie does not play smoothly (or at all): an H.264 copy plays instead.
        replacePlayer(nullptr);
        setPreviewLoading(true);
    } else {
        // Most movies play as they are; the probe behind tells the few that need a converted copy.
        installPreviewPlayer(url);
    }
    const auto token = std::make_shared<CancellationToken>();
    m_preview.proxyTask = token;
    preparePlayback(token, url.toLocalFile(), matroska);
}

void StudioModel::showPreviewSubject()
{
    std::optional<QUrl> subject;
    bool image = false;
    if (m_window.workspace == Workspace::export_ || m_window.workspace == Workspace::publish) {
        if (const std::optional<ExportRecord> record = selectedExport())
            subject = QUrl::fromLocalFile(record->path);
    }
    if (!subject) {
        const std::optional<MediaAsset> clip = asset();
        if (clip && !clip->missing()) {
            subject = QUrl::fromLocalFile(clip->path);
            image = clip->isImage;
        }
    }
    if (!subject) {
        if (m_preview.url || m_preview.player || m_preview.loading)
            clearPreview();
        return;
    }
    if (m_preview.url == subject)
        return;
    setPreview(*subject, image);
}

void StudioModel::refreshPreviewGrade()
{
    if (!m_preview.player)
        return;
    const std::optional<MediaAsset> selected = asset();
    if (!selected || selected->isImage || !m_preview.url || m_preview.url->toLocalFile() != selected->path)
        return;
    // The proxy of a Matroska clip stands for the clip's file but is shown as made, as when it
    // was installed.
    if (!gradesLive(m_preview.player->source()))
        return;
    applyLiveGrade(*m_preview.player);
}

bool StudioModel::gradesLive(const QUrl &played) const
{
    const std::optional<MediaAsset> selected = asset();
    if (!selected)
        return false;
    if (played.toLocalFile() == selected->path)
        return true;
    // A converted copy shows the clip's picture as a render starts from it, so the grade goes on
    // top of it as on the clip's own file.
    return m_preview.proxyGraded && m_preview.proxy && played.toLocalFile() == *m_preview.proxy && m_preview.url
        && m_preview.url->toLocalFile() == selected->path;
}

void StudioModel::clearPreview()
{
    endPreview();
    setPreviewLoading(false);
    replacePlayer(nullptr);
    setPreviewURL(std::nullopt);
}

void StudioModel::endPreview()
{
    if (m_preview.proxyTask) {
        m_preview.proxyTask->cancel();
        m_preview.proxyTask.reset();
    }
    if (m_preview.proxy) {
        QFile::remove(*m_preview.proxy);
        m_preview.proxy.reset();
        m_preview.proxyGraded = false;
    }
    if (m_preview.player)
        m_preview.player->pause();
}

void StudioModel::installPreviewPlayer(const QUrl &url)
{
    auto *player = new PreviewPlayer(url, PreviewPlayer::Sound::whenAvailable, this);
    if (gradesLive(url))
        applyLiveGrade(*player);
    replacePlayer(player);
}

void StudioModel::applyLiveGrade(PreviewPlayer &player)
{
    const std::optional<MediaAsset> selected = asset();
    player.setGrade(selected ? LiveGrade::forClip(*selected, m_projects.project.settings) : LiveGrade());
}

void StudioModel::replacePlayer(PreviewPlayer *player)
{
    PreviewPlayer *const previous = m_preview.player;
    if (previous == player)
        return;
    setPlayer(player);
    if (previous) {
        previous->pause();
        // A view may still be inside a call from the old player.
        previous->deleteLater();
    }
}

QCoro::Task<> StudioModel::preparePlayback(std::shared_ptr<CancellationToken> token, QString source, bool matroska)
{
    const std::shared_ptr<SessionLink> link = m_link;
    const std::shared_ptr<ProcessRunner> runner = makeRunner();
    token->onCancel([runner] { runner->cancel(); });

    // An HDR picture would play grey and washed out, an interlaced one combed, an anamorphic one
    // squeezed: each plays through a copy converted as a render converts it.
    const std::shared_ptr<MediaEngine> media = m_environment.makeMediaEngine(m_settings.tools, runner);
    auto probe = [media, source]() -> std::optional<ProbeResult> {
        try {
            return media->probe(source);
        } catch (const std::exception &) {
            // Unreadable (or cancelled): the player or the copy's FFmpeg run tells why.
            return std::nullopt;
        }
    };
    const std::optional<ProbeResult> probed = co_await engineCall(&m_pool, std::move(probe));
    if (!link->session || token->isCancelled())
        co_return;
    // The player reads every other picture as a render does, tagged or not; it shows anamorphic
    // pixels square, though, squeezing the picture.
    const bool converted = probed && (probed->isHDR() || probed->isInterlaced() || !probed->squarePixels());
    const PlaybackProxy::Picture picture = probed ? PlaybackProxy::Picture::of(*probed) : PlaybackProxy::Picture();
    if (!matroska) {
        if (!converted || !m_preview.url || m_preview.url->toLocalFile() != source) {
            if (m_preview.proxyTask == token)
                m_preview.proxyTask.reset();
            co_return;
        }
        replacePlayer(nullptr);
        setPreviewLoading(true);
    }

    const QString folder = PlaybackProxy::folder(m_projects.root);
    // Below the project folder, never the folder itself: one moved or deleted is not made again.
    // A failure shows as FFmpeg's.
    try {
        if (m_projects.root)
            createFolderWithin(*m_projects.root, folder);
        else
            createFolder(folder);
    } catch (const std::exception &) {
    }
    const QString proxy = QDir(folder).filePath(PlaybackProxy::newFileName());
    auto work = [runner, device = m_environment.hardwareH264Device, source, proxy, picture] {
        PlaybackProxy::make(*runner, source, proxy, device ? device() : std::nullopt, picture);
    };
    std::exception_ptr failure;
    try {
        co_await engineCall(&m_pool, std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelled (by the next preview, or the session's end), or the preview moved on: a copy made
    // for it is of no use to anyone. Nothing else is touched.
    if (!link->session || token->isCancelled()) {
        QFile::remove(proxy);
        co_return;
    }
    if (m_preview.proxyTask == token)
        m_preview.proxyTask.reset();
    if (!m_preview.url || m_preview.url->toLocalFile() != source) {
        QFile::remove(proxy);
        co_return;
    }
    setPreviewLoading(false);
    if (failure) {
        const bool squeezed = probed && !probed->isHDR() && !probed->isInterlaced();
        const QString what = matroska ? QStringLiteral("This lossless movie")
            : squeezed                ? QStringLiteral("This anamorphic movie")
                                      : QStringLiteral("This HDR or interlaced movie");
        setError(what + QStringLiteral(" could not be prepared for playback: ") + describeFailure(failure));
        co_return;
    }
    m_preview.proxy = proxy;
    m_preview.proxyGraded = !matroska;
    installPreviewPlayer(QUrl::fromLocalFile(proxy));
}

} // namespace kinoloom
