#include "session/StudioModel.h"

#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/GoogleCredential.h"
#include "services/LoopbackLogin.h"
#include "services/ServiceRefusal.h"
#include "services/YouTubeService.h"
#include "session/OAuthClientFile.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"

#include <QStringDecoder>

#include <algorithm>

namespace kinoloom {

namespace {

const QString googleKey = QStringLiteral("google");
const QString openAIKey = QStringLiteral("openai");
const QString uploadTitle = QStringLiteral("Uploading to YouTube");

// A sign-in may end inside its own signal: it is deleted from the event loop.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The upload's change callback: the record is in the project file before the upload goes on.
// The upload runs on the main thread, so this runs there too, but the session may have gone
// while the upload waited.
QCoro::Task<> persistInSession(std::shared_ptr<SessionLink> link, ExportRecord record)
{
    if (!link->session)
        throw SessionEnded();
    link->session->persistUpload(record);
    co_return;
}

// Revocation is a courtesy to the user's account: whatever becomes of it, the keyring item is
// gone already.
QCoro::Task<> revokeQuietly(YouTubeService service, QString token)
{
    try {
        co_await service.revoke(std::move(token));
    } catch (...) {
    }
}

const QString clientImported = QStringLiteral("Client imported · connect account");

} // namespace

void StudioModel::importOAuthClient()
{
    if (busy())
        return;
    OpenPanel panel;
    panel.prompt = QStringLiteral("Import");
    panel.message = QStringLiteral(
        "Select the Desktop OAuth client JSON downloaded from Google Cloud. It will be stored in the keyring.");
    panel.nameFilters = panelFilters::json();
    const QStringList chosen = m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    try {
        // Replaces whatever was stored: an account connected with another client is forgotten.
        m_environment.vault->save(readOAuthClientFile(chosen.constFirst()).data(), googleKey);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return;
    }
    setAccount(clientImported);
    noteGoogleStored(true, false);
}

GoogleCredential StudioModel::loadCredential()
{
    const std::optional<QByteArray> stored = m_environment.vault->read(googleKey);
    if (!stored)
        throw StudioError(QStringLiteral("Import a Google Desktop OAuth client and connect your account in Settings."));
    return GoogleCredential::fromData(*stored);
}

void StudioModel::connectAccount()
{
    if (busy())
        return;
    // Without a client there is nothing to sign in with: one sentence, and no job that fails.
    GoogleCredential client;
    try {
        client = loadCredential();
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return;
    }
    start(QStringLiteral("Waiting for browser sign-in"), {}, {}, false, {},
          [this, client](Job job) { return connectJob(std::move(job), client); });
}

QCoro::Task<> StudioModel::connectJob(Job job, GoogleCredential client)
{
    const std::unique_ptr<LoopbackLogin, DeleteLater> login(new LoopbackLogin(youtube(job), m_environment.openBrowser));
    m_publishing.login = login.get();
    // The job's cancel reaches the wait for the browser; the code exchange runs on the job's
    // transport, which the same cancel stops.
    job.cancellation().onCancel([running = QPointer<LoopbackLogin>(login.get())] {
        if (running)
            running->cancel();
    });
    GoogleCredential connected;
    try {
        connected = co_await job.await(login->authorize(client));
    } catch (const SessionEnded &) {
        throw;
    } catch (const AccountExpired &refused) {
        // A token granted a moment ago and refused: this sign-in failed, and the account stored
        // before it, if any, is not the one to forget.
        m_publishing.login = nullptr;
        throw ServiceRefusal(QStringLiteral("Google did not take the new sign-in; try connecting again."),
                             refused.details());
    } catch (...) {
        m_publishing.login = nullptr;
        throw;
    }
    m_publishing.login = nullptr;
    m_environment.vault->save(connected.data(), googleKey);
    setAccount(connected.channel);
    noteGoogleStored(true, true);
}

void StudioModel::disconnect()
{
    if (busy())
        return;
    QString refreshToken;
    try {
        if (const std::optional<QByteArray> stored = m_environment.vault->read(googleKey))
            refreshToken = GoogleCredential::fromData(*stored).refreshToken;
    } catch (...) {
        // An item that cannot be read or decoded has no token to revoke; it is removed all the same.
    }
    // The client goes with the account; only a removal that happened may say so.
    try {
        m_environment.vault->remove(googleKey);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return;
    }
    setAccount(QStringLiteral("Not connected"));
    noteGoogleStored(false, false);
    // An upload run needs a destination checked again.
    setAutomationChannelID(QString());
    setAutomationChannelName(QString());
    if (refreshToken.isEmpty())
        return;
    // Not a job: nothing waits for it, and its failure (offline, say) changes nothing here.
    if (m_publishing.revocation)
        m_publishing.revocation->cancel();
    m_publishing.revocation = m_environment.makeTransport();
    revokeQuietly(YouTubeService(m_publishing.revocation, m_environment.endpoints, m_environment.serviceTiming),
                  refreshToken);
}

void StudioModel::refreshStoredAccounts()
{
    StoredAccounts accounts;
    QString channel;
    try {
        if (const std::optional<QByteArray> stored = m_environment.vault->read(googleKey)) {
            // An item that does not decode is still something Disconnect can remove.
            accounts.client = true;
            try {
                const GoogleCredential credential = GoogleCredential::fromData(*stored);
                accounts.connected = !credential.refreshToken.isEmpty();
                channel = credential.channel;
            } catch (const std::exception &) {
            }
        }
        accounts.textKey = m_environment.vault->read(openAIKey).has_value();
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return;
    }
    setStoredAccounts(accounts);
    if (accounts.connected)
        setAccount(channel.isEmpty() ? QStringLiteral("Connected") : channel);
    else
        setAccount(accounts.client ? clientImported : QStringLiteral("Not connected"));
}

bool StudioModel::saveTextKey(const QString &key)
{
    return changeTextKey([this, &key] { m_environment.vault->save(key.toUtf8(), openAIKey); }, true);
}

bool StudioModel::removeTextKey()
{
    return changeTextKey([this] { m_environment.vault->remove(openAIKey); }, false);
}

bool StudioModel::changeTextKey(const std::function<void()> &write, bool stored)
{
    try {
        write();
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return false;
    }
    editStoredAccounts([stored](StoredAccounts &accounts) { accounts.textKey = stored; });
    return true;
}

void StudioModel::noteGoogleStored(bool client, bool connected)
{
    editStoredAccounts([client, connected](StoredAccounts &accounts) {
        accounts.client = client;
        accounts.connected = connected;
    });
}

void StudioModel::forgetSignIn()
{
    try {
        const std::optional<QByteArray> stored = m_environment.vault->read(googleKey);
        if (!stored)
            return;
        GoogleCredential client = GoogleCredential::fromData(*stored);
        client.refreshToken.clear();
        client.channel.clear();
        client.channelID.clear();
        m_environment.vault->save(client.data(), googleKey);
    } catch (...) {
        // The failure that brought us here is what the user must read; the next sign-in
        // replaces the item anyway.
        return;
    }
    setAccount(clientImported);
    noteGoogleStored(true, false);
    setAutomationChannelID(QString());
    setAutomationChannelName(QString());
}

QCoro::Task<SignedIn> StudioModel::signedInAccount(Job job, GoogleCredential credential, QString channelID)
{
    const YouTubeService service = youtube(job);
    const SignedIn account = co_await job.await(service.signIn(std::move(credential)));
    if (!channelID.isEmpty() && account.channel.id != channelID)
        throw StudioError(
            QStringLiteral("The connected channel changed. Review the completed export in Publish before uploading."));
    co_return account;
}

void StudioModel::reviewUpload()
{
    const std::optional<ExportRecord> record = selectedExport();
    // Previews are never uploaded.
    if (!record || record->kind == QLatin1String("Preview") || busy())
        return;
    const PublishSettings settings = m_projects.project.publish;
    start(QStringLiteral("Checking upload details"), {}, {}, false, {},
          [this, record = *record, settings](Job job) { return reviewJob(std::move(job), record, settings); });
}

QCoro::Task<> StudioModel::reviewJob(Job job, ExportRecord record, PublishSettings settings)
{
    YouTubeService::metadata(settings);
    if (record.videoID)
        throw StudioError(QStringLiteral("This export is already uploaded. Open its YouTube link."));
    // A thumbnail the platform would refuse is refused now, not after the whole film went up.
    if (!settings.thumbnail.isEmpty())
        YouTubeService::thumbnailType(settings.thumbnail);
    const SignedIn account = co_await signedInAccount(job, loadCredential(), QString());
    setAccount(account.channel.title);
    presentUploadReview(record, settings, account.grant, account.channel.id);
}

void StudioModel::presentUploadReview(const ExportRecord &record, const PublishSettings &settings, AccessGrant grant,
                                      const QString &channelID)
{
    m_publishing.holdGrant(std::move(grant));
    setReviewedPublish(settings);
    setReviewedExport(record);
    setReviewedChannelID(channelID);
    setShowUploadReview(true);
}

void StudioModel::dismissUploadReview()
{
    setShowUploadReview(false);
    m_publishing.forgetGrant();
    setReviewedPublish(std::nullopt);
    setReviewedExport(std::nullopt);
}

void StudioModel::confirmUpload()
{
    if (!m_publishing.grant() || !m_publishing.reviewedPublish || !m_publishing.reviewedExport)
        return;
    const AccessGrant reviewed = *m_publishing.grant();
    const PublishSettings settings = *m_publishing.reviewedPublish;
    const ExportRecord record = *m_publishing.reviewedExport;
    const QString channelID = m_publishing.reviewedChannelID;
    dismissUploadReview();
    start(uploadTitle, {}, {}, false, {}, [this, record, settings, reviewed, channelID](Job job) {
        // The review's token goes first; the stored account renews it when the upload outlasts it.
        auto tokens = std::make_shared<AccessTokens>(youtube(job), loadCredential(), reviewed);
        return uploadJob(std::move(job), record, settings, std::move(tokens), channelID, uploadTitle);
    });
}

QCoro::Task<> StudioModel::uploadJob(Job job, ExportRecord record, PublishSettings settings,
                                     std::shared_ptr<AccessTokens> tokens, QString channelID, QString stage)
{
    const YouTubeService service = youtube(job);
    YouTubeService::UploadCallbacks callbacks;
    callbacks.changed = [link = m_link](ExportRecord changedRecord) {
        return persistInSession(link, std::move(changedRecord));
    };
    // A post that arrives after the next upload began is not this upload's any more.
    callbacks.progress = [job, stage](double fraction) {
        job.writeBack([serial = job.serial(), stage, fraction](StudioModel &session) {
            if (session.m_jobs.job.stage == stage)
                session.postedStage(serial, stage, fraction);
        });
    };
    // Called by the upload on the main thread, between its awaits.
    callbacks.retrying = [link = m_link, job, stage](std::optional<UploadRetry> retry) {
        StudioModel *session = link->session;
        if (!session)
            return;
        if (!retry) {
            session->showStage(job, stage);
            return;
        }
        const QString waiting = QStringLiteral("Waiting to retry (%1 of %2) after %3")
                                    .arg(retry->attempt)
                                    .arg(retry->tries)
                                    .arg(retry->cause);
        session->showStage(job, waiting);
        session->appendLog(
            QStringLiteral("%1: trying again in %2 s.").arg(waiting).arg((retry->wait.count() + 999) / 1000));
    };
    // Every change of the record has gone through `changed` already; the result needs no saving.
    const YouTubeService::UploadResult result = co_await job.await(
        service.upload(record, settings, std::move(tokens), channelID, true, std::move(callbacks)));
    // The video is up, but not as asked: that is for the user to hear, not only the record.
    if (result.notice) {
        appendLog(*result.notice);
        setError(*result.notice);
    }
}

void StudioModel::persistUpload(const ExportRecord &record)
{
    const auto found = std::find_if(m_projects.project.exports.cbegin(), m_projects.project.exports.cend(),
                                    [&record](const ExportRecord &candidate) { return candidate.id == record.id; });
    if (!m_projects.root || found == m_projects.project.exports.cend())
        throw StudioError(QStringLiteral("Could not save upload history."));
    const qsizetype index = found - m_projects.project.exports.cbegin();
    editProject([&record, index](StudioProject &project) { project.exports[index] = record; });
    ProjectStore::save(m_projects.project, *m_projects.root);
}

void StudioModel::updatePublishedVideo(bool thumbnail)
{
    const std::optional<ExportRecord> record = selectedExport();
    if (!record || !record->videoID)
        return;
    const QString thumbnailPath = m_projects.project.publish.thumbnail;
    const QString title = thumbnail ? QStringLiteral("Setting thumbnail")
                                    : QStringLiteral("Checking YouTube processing");
    if (busy())
        return;
    start(title, {}, {}, false, {}, [this, record = *record, thumbnailPath, thumbnail](Job job) {
        return publishedVideoJob(std::move(job), record, thumbnailPath, thumbnail);
    });
}

QCoro::Task<> StudioModel::publishedVideoJob(Job job, ExportRecord record, QString thumbnailPath, bool thumbnail)
{
    const GoogleCredential credential = loadCredential();
    const YouTubeService service = youtube(job);
    if (thumbnail)
        YouTubeService::thumbnailType(thumbnailPath);
    const QString token = co_await job.await(service.accessToken(credential));
    const QString videoID = record.videoID.value_or(QString());
    if (thumbnail) {
        co_await job.await(service.setThumbnail(thumbnailPath, videoID, token));
        record.uploadState = QStringLiteral("Thumbnail set · processing not checked");
    } else {
        record.uploadState = co_await job.await(service.processingState(videoID, token));
    }
    persistUpload(record);
}

void StudioModel::generateMetadata()
{
    const QString title = m_projects.project.publish.title;
    if (busy())
        return;
    start(QStringLiteral("Generating metadata draft"), {}, {}, false, {},
          [this, title](Job job) { return metadataDraftJob(std::move(job), title); });
}

QCoro::Task<> StudioModel::metadataDraftJob(Job job, QString title)
{
    const std::optional<QByteArray> stored = m_environment.vault->read(openAIKey);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString key;
    if (stored)
        key = decoder.decode(*stored);
    if (!stored || decoder.hasError())
        throw StudioError(QStringLiteral("Save an OpenAI API key in Settings first."));
    const YouTubeService service = youtube(job);
    const PublishSettings draft = co_await job.await(service.generateMetadata(title, key));
    // Only a draft: the review sheet decides what the project takes over.
    setMetadataDraft(draft);
    setShowMetadataDraft(true);
}

YouTubeService StudioModel::youtube(const Job &job) const
{
    return YouTubeService(job.transport(), m_environment.endpoints, m_environment.serviceTiming);
}

} // namespace kinoloom
