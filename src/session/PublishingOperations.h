#pragma once

// PublishingOperations: the publishing family's operations and jobs, and the state they hold.
// The Google account (client file, browser sign-in, disconnect with the token's revocation, what
// the keyring holds for the accounts pane, forgetting a sign-in Google ended), the text-generation
// key, the upload review and the resumable upload, the published video's thumbnail and processing
// state, and the metadata draft.
//
// StudioModel owns one and forwards the views' intent to it; the views read the family's state
// through the session's published properties alone. Every change of published state goes through
// the session's setters, so it is announced as any other. Lives and dies with its session, on the
// main thread; a job body of its own is a member coroutine here, under the rules of Job.h.

#include "model/ExportRecord.h"
#include "model/settings/PublishSettings.h"
#include "services/AccessGrant.h"
#include "services/GoogleCredential.h"
#include "services/UploadRetries.h"
#include "session/PublishingState.h"
#include "session/jobs/Job.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kinoloom {

class AccessTokens;
class StudioModel;
class YouTubeService;
struct SignedIn;
struct StudioEnvironment;

class PublishingOperations
{
public:
    explicit PublishingOperations(StudioModel &session);
    PublishingOperations(const PublishingOperations &) = delete;
    PublishingOperations &operator=(const PublishingOperations &) = delete;

    PublishingState &state() { return m_state; }
    const PublishingState &state() const { return m_state; }

    // Asks for the Google OAuth desktop client file and stores its client in the keyring in place
    // of what was there, so that an account connected before is forgotten.
    void importOAuthClient();
    // Job: signs in through the browser with the stored client, then stores the connected account.
    // Without a stored client it starts no job and says what to do first.
    void connectAccount();
    // Removes the client and its account from the keyring, then asks Google to revoke the
    // account's refresh token in the background (best effort: offline, the keyring item is gone
    // all the same). A removal that fails changes nothing but `error`.
    void disconnect();
    // Reads what the keyring holds for the accounts into `storedAccounts`, and the account line
    // with it: the connected channel, a client waiting to be connected, or "Not connected".
    // A keyring that refuses leaves both as they were and says why in `error`.
    void refreshStoredAccounts();
    // Stores or removes the text-generation key; false, with `error` set, when the keyring refused.
    bool saveTextKey(const QString &key);
    bool removeTextKey();
    // The stored client and account; throws when none is stored or the keyring refuses.
    GoogleCredential loadCredential();
    // Job: checks the selected film or Short, its metadata and the channel, then shows the review.
    // A preview is never uploaded: it is passed over without a word.
    void reviewUpload();
    // Shows the review of `record` with `settings`, bound for the channel `channelID`. `grant`, the
    // access token the review obtained, stays in this family's state for the upload that confirms it.
    void presentUploadReview(const ExportRecord &record, const PublishSettings &settings, AccessGrant grant,
                             const QString &channelID);
    void dismissUploadReview();
    // Job: uploads the reviewed export through a resumable session, resuming the one its record
    // holds; each change of the record is in the project file before the upload goes on.
    void confirmUpload();
    // Job: sets the thumbnail of the selected uploaded export (true), or checks its processing.
    void updatePublishedVideo(bool thumbnail);
    // Job: drafts a description and tags from the title for review; the project is not changed.
    void generateMetadata();
    // Writes the upload's share of `record` (its video id, upload state, resumable session and
    // that session's fingerprint) into the project's export of the same id, as the project holds
    // it now, and saves the project file (not `saveStatus`); throws "Could not save upload
    // history." when no project is open or the export is gone.
    void persistUpload(const ExportRecord &record);

    // For the session's other families: the automated run's uploads and the job engine's end of
    // a job that Google signed out.
    //
    // The services on the job's transport.
    YouTubeService youtube(const Job &job) const;
    // After Google signed the stored account out (AccountExpired): its refresh token and channel
    // go from the keyring, the client stays, and the account line says to connect again.
    void forgetSignIn();
    // The stored account's channel with a fresh token; throws the channel-changed sentence when
    // `channelID` is given and the account now belongs to another channel.
    QCoro::Task<SignedIn> signedInAccount(Job job, GoogleCredential credential, QString channelID);
    // Progress shows as the fraction of `stage`.
    QCoro::Task<> uploadJob(Job job, ExportRecord record, PublishSettings settings,
                            std::shared_ptr<AccessTokens> tokens, QString channelID, QString stage);

private:
    StudioEnvironment &environment() const;
    // Shows a retry's wait as the job's stage (why, which try, until when) and logs it; once the
    // work goes on, `stage` again. Called by the services on the main thread, between their awaits.
    RetryNotice retryStage(const Job &job, const QString &stage) const;
    // Runs the keyring write of the text-generation key; `stored` is what it leaves.
    bool changeTextKey(const std::function<void()> &write, bool stored);
    // What the keyring now holds for the Google account.
    void noteGoogleStored(bool client, bool connected);
    QCoro::Task<> connectJob(Job job, GoogleCredential client);
    QCoro::Task<> reviewJob(Job job, ExportRecord record, PublishSettings settings);
    QCoro::Task<> publishedVideoJob(Job job, ExportRecord record, QString thumbnailPath, bool thumbnail);
    QCoro::Task<> metadataDraftJob(Job job, QString title);

    StudioModel &m_session;
    PublishingState m_state;
};

} // namespace kinoloom
