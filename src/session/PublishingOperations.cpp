#include "session/PublishingOperations.h"

#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/GoogleCredential.h"
#include "services/LoopbackLogin.h"
#include "services/ServiceRefusal.h"
#include "services/YouTubeService.h"
#include "session/OAuthClientFile.h"
#include "session/StudioModel.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"

#include <QStringDecoder>

#include <algorithm>

namespace kinoloom {

namespace {

const QString googleKey = QStringLiteral("google");
const QString openAIKey = QStringLiteral("openai");
const QString uploadTitle = QStringLiteral("Uploading to YouTube");
const QString thumbnailTitle = QStringLiteral("Setting thumbnail");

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

// Why the export's file cannot go up as this export: it is gone, or it is not the file the render
// made (the platform would get another film under this one's name); none when it may.
std::optional<QString> fileRefusal(const ExportRecord &record)
{
    const std::optional<QString> problem = record.fileProblem();
    if (!problem)
        return std::nullopt;
    return *problem + QStringLiteral(" Export the film again to upload it.");
}

} // namespace

void PublishingOperations::importOAuthClient()
{
    if (m_session.busy())
        return;
    OpenPanel panel;
    panel.prompt = QStringLiteral("Import");
    panel.message = QStringLiteral(
        "Select the Desktop OAuth client JSON downloaded from Google Cloud. It will be stored in the keyring.");
    panel.nameFilters = panelFilters::json();
    const QStringList chosen = environment().panels->open(panel);
    if (chosen.isEmpty())
        return;
    try {
        // Replaces whatever was stored: an account connected with another client is forgotten.
        environment().vault->save(readOAuthClientFile(chosen.constFirst()).data(), googleKey);
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    m_session.setAccount(clientImported);
    noteGoogleStored(true, false);
}

GoogleCredential PublishingOperations::loadCredential()
{
    const std::optional<QByteArray> stored = environment().vault->read(googleKey);
    if (!stored)
        throw StudioError(QStringLiteral("Import a Google Desktop OAuth client and connect your account in Settings."));
    return GoogleCredential::fromData(*stored);
}

void PublishingOperations::connectAccount()
{
    if (m_session.busy())
        return;
    // Without a client there is nothing to sign in with: one sentence, and no job that fails.
    GoogleCredential client;
    try {
        client = loadCredential();
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    m_session.start(QStringLiteral("Waiting for browser sign-in"), {}, {}, false, {},
                    [this, client](Job job) { return connectJob(std::move(job), client); });
}

QCoro::Task<> PublishingOperations::connectJob(Job job, GoogleCredential client)
{
    const std::unique_ptr<LoopbackLogin, DeleteLater> login(new LoopbackLogin(youtube(job), environment().openBrowser));
    m_state.login = login.get();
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
        m_state.login = nullptr;
        throw ServiceRefusal(QStringLiteral("Google did not take the new sign-in; try connecting again."),
                             refused.details());
    } catch (...) {
        m_state.login = nullptr;
        throw;
    }
    m_state.login = nullptr;
    environment().vault->save(connected.data(), googleKey);
    m_session.setAccount(connected.channel);
    noteGoogleStored(true, true);
}

void PublishingOperations::disconnect()
{
    if (m_session.busy())
        return;
    QString refreshToken;
    try {
        if (const std::optional<QByteArray> stored = environment().vault->read(googleKey))
            refreshToken = GoogleCredential::fromData(*stored).refreshToken;
    } catch (...) {
        // An item that cannot be read or decoded has no token to revoke; it is removed all the same.
    }
    // The client goes with the account; only a removal that happened may say so.
    try {
        environment().vault->remove(googleKey);
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    m_session.setAccount(QStringLiteral("Not connected"));
    noteGoogleStored(false, false);
    // An upload run needs a destination checked again.
    m_session.setAutomationChannelID(QString());
    m_session.setAutomationChannelName(QString());
    if (refreshToken.isEmpty())
        return;
    // Not a job: nothing waits for it, and its failure (offline, say) changes nothing here.
    if (m_state.revocation)
        m_state.revocation->cancel();
    m_state.revocation = environment().makeTransport();
    revokeQuietly(YouTubeService(m_state.revocation, environment().endpoints, environment().serviceTiming),
                  refreshToken);
}

void PublishingOperations::refreshStoredAccounts()
{
    StoredAccounts accounts;
    QString channel;
    try {
        if (const std::optional<QByteArray> stored = environment().vault->read(googleKey)) {
            // An item that does not decode is still something Disconnect can remove.
            accounts.client = true;
            try {
                const GoogleCredential credential = GoogleCredential::fromData(*stored);
                accounts.connected = !credential.refreshToken.isEmpty();
                channel = credential.channel;
            } catch (const std::exception &) {
            }
        }
        accounts.textKey = environment().vault->read(openAIKey).has_value();
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    m_session.setStoredAccounts(accounts);
    if (accounts.connected)
        m_session.setAccount(channel.isEmpty() ? QStringLiteral("Connected") : channel);
    else
        m_session.setAccount(accounts.client ? clientImported : QStringLiteral("Not connected"));
}

bool PublishingOperations::saveTextKey(const QString &key)
{
    return changeTextKey([this, &key] { environment().vault->save(key.toUtf8(), openAIKey); }, true);
}

bool PublishingOperations::removeTextKey()
{
    return changeTextKey([this] { environment().vault->remove(openAIKey); }, false);
}

bool PublishingOperations::changeTextKey(const std::function<void()> &write, bool stored)
{
    try {
        write();
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return false;
    }
    StoredAccounts accounts = m_state.storedAccounts;
    accounts.textKey = stored;
    m_session.setStoredAccounts(accounts);
    return true;
}

void PublishingOperations::noteGoogleStored(bool client, bool connected)
{
    StoredAccounts accounts = m_state.storedAccounts;
    accounts.client = client;
    accounts.connected = connected;
    m_session.setStoredAccounts(accounts);
}

void PublishingOperations::forgetSignIn()
{
    try {
        const std::optional<QByteArray> stored = environment().vault->read(googleKey);
        if (!stored)
            return;
        GoogleCredential client = GoogleCredential::fromData(*stored);
        client.refreshToken.clear();
        client.channel.clear();
        client.channelID.clear();
        environment().vault->save(client.data(), googleKey);
    } catch (...) {
        // The failure that brought us here is what the user must read; the next sign-in
        // replaces the item anyway.
        return;
    }
    m_session.setAccount(clientImported);
    noteGoogleStored(true, false);
    m_session.setAutomationChannelID(QString());
    m_session.setAutomationChannelName(QString());
}

QCoro::Task<SignedIn> PublishingOperations::signedInAccount(Job job, GoogleCredential credential, QString channelID)
{
    const YouTubeService service = youtube(job);
    const SignedIn account = co_await job.await(service.signIn(std::move(credential)));
    if (!channelID.isEmpty() && account.channel.id != channelID)
        throw StudioError(
            QStringLiteral("The connected channel changed. Review the completed export in Publish before uploading."));
    co_return account;
}

void PublishingOperations::reviewUpload()
{
    const std::optional<ExportRecord> record = m_session.selectedExport();
    // Previews are never uploaded.
    if (!record || record->kind == QLatin1String("Preview") || m_session.busy())
        return;
    if (const std::optional<QString> refusal = record->videoID ? std::nullopt : fileRefusal(*record)) {
        m_session.setError(*refusal);
        return;
    }
    const PublishSettings settings = m_session.project().publish;
    m_session.start(
        QStringLiteral("Checking upload details"), {}, {}, false, {},
        [this, record = *record, settings](Job job) { return reviewJob(std::move(job), record, settings); });
}

QCoro::Task<> PublishingOperations::reviewJob(Job job, ExportRecord record, PublishSettings settings)
{
    YouTubeService::metadata(settings);
    if (record.videoID)
        throw StudioError(QStringLiteral("This export is already uploaded. Open its YouTube link."));
    // A thumbnail the platform would refuse is refused now, not after the whole film went up;
    // decoding it may take a moment, which the window does not wait for.
    if (!settings.thumbnail.isEmpty()) {
        auto check = [path = settings.thumbnail] { return YouTubeService::checkThumbnail(path); };
        co_await job.engine(std::move(check));
    }
    const SignedIn account = co_await signedInAccount(job, loadCredential(), QString());
    m_session.setAccount(account.channel.title);
    presentUploadReview(record, settings, account.grant, account.channel.id);
}

void PublishingOperations::presentUploadReview(const ExportRecord &record, const PublishSettings &settings,
                                               AccessGrant grant, const QString &channelID)
{
    m_state.holdGrant(std::move(grant));
    m_session.setReviewedPublish(settings);
    m_session.setReviewedExport(record);
    m_session.setReviewedChannelID(channelID);
    m_session.setShowUploadReview(true);
}

void PublishingOperations::dismissUploadReview()
{
    m_session.setShowUploadReview(false);
    m_state.forgetGrant();
    m_session.setReviewedPublish(std::nullopt);
    m_session.setReviewedExport(std::nullopt);
}

void PublishingOperations::confirmUpload()
{
    if (!m_state.grant() || !m_state.reviewedPublish || !m_state.reviewedExport)
        return;
    const AccessGrant reviewed = *m_state.grant();
    const PublishSettings settings = *m_state.reviewedPublish;
    const ExportRecord record = *m_state.reviewedExport;
    const QString channelID = m_state.reviewedChannelID;
    dismissUploadReview();
    m_session.start(uploadTitle, {}, {}, false, {}, [this, record, settings, reviewed, channelID](Job job) {
        // The review's token goes first; the stored account renews it when the upload outlasts it.
        auto tokens = std::make_shared<AccessTokens>(youtube(job), loadCredential(), reviewed);
        return uploadJob(std::move(job), record, settings, std::move(tokens), channelID, uploadTitle);
    });
}

QCoro::Task<> PublishingOperations::uploadJob(Job job, ExportRecord record, PublishSettings settings,
                                              std::shared_ptr<AccessTokens> tokens, QString channelID, QString stage)
{
    // Checked again: the file may have gone or been replaced since the review.
    if (const std::optional<QString> refusal = fileRefusal(record))
        throw StudioError(*refusal);
    const YouTubeService service = youtube(job);
    YouTubeService::UploadCallbacks callbacks;
    callbacks.changed = [link = m_session.m_link](ExportRecord changedRecord) {
        return persistInSession(link, std::move(changedRecord));
    };
    // A post that arrives after the next upload began is not this upload's any more.
    callbacks.progress = [job, stage](double fraction) {
        job.writeBack([serial = job.serial(), stage, fraction](StudioModel &session) {
            if (session.m_jobs.job.stage == stage)
                session.postedStage(serial, stage, fraction);
        });
    };
    callbacks.retrying = retryStage(job, stage);
    // Every change of the record has gone through `changed` already; the result needs no saving.
    const YouTubeService::UploadResult result = co_await job.await(
        service.upload(record, settings, std::move(tokens), channelID, true, std::move(callbacks)));
    // The video is up, but not as asked: that is for the user to hear, not only the record.
    if (result.notice) {
        m_session.reportError(*result.notice, *result.notice);
    }
}

void PublishingOperations::persistUpload(const ExportRecord &record)
{
    const auto found = std::find_if(m_session.project().exports.cbegin(), m_session.project().exports.cend(),
                                    [&record](const ExportRecord &candidate) { return candidate.id == record.id; });
    if (!m_session.root() || found == m_session.project().exports.cend())
        throw StudioError(QStringLiteral("Could not save upload history."));
    const qsizetype index = found - m_session.project().exports.cbegin();
    // The upload's copy of the record is as old as the review: the rest of the record is the
    // project's as it stands now.
    m_session.editProject([&record, index](StudioProject &project) {
        ExportRecord &stored = project.exports[index];
        stored.videoID = record.videoID;
        stored.uploadState = record.uploadState;
        stored.uploadSession = record.uploadSession;
        stored.uploadFingerprint = record.uploadFingerprint;
    });
    ProjectStore::save(m_session.project(), *m_session.root());
}

void PublishingOperations::updatePublishedVideo(bool thumbnail)
{
    const std::optional<ExportRecord> record = m_session.selectedExport();
    if (!record || !record->videoID)
        return;
    const QString thumbnailPath = m_session.project().publish.thumbnail;
    const QString title = thumbnail ? thumbnailTitle : QStringLiteral("Checking YouTube processing");
    if (m_session.busy())
        return;
    m_session.start(title, {}, {}, false, {}, [this, record = *record, thumbnailPath, thumbnail](Job job) {
        return publishedVideoJob(std::move(job), record, thumbnailPath, thumbnail);
    });
}

QCoro::Task<> PublishingOperations::publishedVideoJob(Job job, ExportRecord record, QString thumbnailPath,
                                                      bool thumbnail)
{
    const GoogleCredential credential = loadCredential();
    const YouTubeService service = youtube(job);
    if (thumbnail) {
        auto check = [thumbnailPath] { return YouTubeService::checkThumbnail(thumbnailPath); };
        co_await job.engine(std::move(check));
    }
    const QString token = co_await job.await(service.accessToken(credential));
    const QString videoID = record.videoID.value_or(QString());
    if (thumbnail) {
        RetryNotice retrying = retryStage(job, thumbnailTitle);
        co_await job.await(service.setThumbnail(thumbnailPath, videoID, token, std::move(retrying)));
        record.uploadState = QStringLiteral("Thumbnail set · processing not checked");
    } else {
        record.uploadState = co_await job.await(service.processingState(videoID, token));
    }
    persistUpload(record);
}

void PublishingOperations::generateMetadata()
{
    const QString title = m_session.project().publish.title;
    if (m_session.busy())
        return;
    m_session.start(QStringLiteral("Generating metadata draft"), {}, {}, false, {},
                    [this, title](Job job) { return metadataDraftJob(std::move(job), title); });
}

QCoro::Task<> PublishingOperations::metadataDraftJob(Job job, QString title)
{
    const std::optional<QByteArray> stored = environment().vault->read(openAIKey);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString key;
    if (stored)
        key = decoder.decode(*stored);
    if (!stored || decoder.hasError())
        throw StudioError(QStringLiteral("Save an OpenAI API key in Settings first."));
    const YouTubeService service = youtube(job);
    const PublishSettings draft = co_await job.await(service.generateMetadata(title, key));
    // Only a draft: the review sheet decides what the project takes over.
    m_session.setMetadataDraft(draft);
    m_session.setShowMetadataDraft(true);
}

PublishingOperations::PublishingOperations(StudioModel &session)
    : m_session(session)
{
}

StudioEnvironment &PublishingOperations::environment() const
{
    return m_session.m_environment;
}

RetryNotice PublishingOperations::retryStage(const Job &job, const QString &stage) const
{
    return [link = m_session.m_link, job, stage](std::optional<UploadRetry> retry) {
        StudioModel *session = link->session;
        if (!session)
            return;
        if (!retry) {
            session->showStage(job, stage);
            return;
        }
        // A wait may be minutes long: the time it ends tells the user more than its length.
        const QString waiting = QStringLiteral("Waiting to retry (%1 of %2) after %3, until %4")
                                    .arg(retry->attempt)
                                    .arg(retry->tries)
                                    .arg(retry->cause, retry->until.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
        session->showStage(job, waiting);
        session->appendLog(
            QStringLiteral("%1: trying again in %2 s.").arg(waiting).arg((retry->wait.count() + 999) / 1000));
    };
}

YouTubeService PublishingOperations::youtube(const Job &job) const
{
    return YouTubeService(job.transport(), environment().endpoints, environment().serviceTiming);
}

} // namespace kinoloom
