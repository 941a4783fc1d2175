/*
 * Plays the remote services for tests on a local TCP port. Each connection is buffered until its
 * headers and Content-Length body are in, then recorded and routed through `handle`. Scripted
 * faults are checked first, then the token service, then the resumable upload, then canned replies
 * by method and path, and anything else gets a 404. Upload sessions live in `m_sessions` and are
 * addressed by their index, carried as `upload_id` in the Location handed out on creation. The
 * fault settings are counters and one-shot lists that the request handlers use up as requests
 * arrive, so their effect depends on the order in which the client sends requests.
 */
#include "support/PlatformServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kinoloom::test {

namespace {

const QString uploadPath = QStringLiteral("/upload/youtube/v3/videos");

// Matches names without regard to case, as HTTP header names are, and returns the first match when
// a name repeats.
std::optional<QByteArray> findHeader(const RawHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The phrase only fills out the status line; any status not listed still goes out with the generic
// word "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 308: return "Resume Incomplete";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// "bytes a-b/total" gives {a, total}; "bytes */total" gives {-1, total}.
std::optional<std::pair<qint64, qint64>> contentRange(const QByteArray &value)
{
    if (!value.startsWith("bytes "))
        return std::nullopt;
    const QList<QByteArray> parts = value.mid(6).split('/');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    const qint64 total = parts.at(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (parts.at(0) == "*")
        return std::pair<qint64, qint64>{-1, total};
    const qint64 start = parts.at(0).split('-').value(0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair<qint64, qint64>{start, total};
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QString RecordedRequest::path() const
{
    // `target` holds only the path and query, so a placeholder origin is put in front for QUrl to
    // parse it.
    return QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(target)).path();
}

QUrlQuery RecordedRequest::query() const
{
    return QUrlQuery(QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(target)));
}

QMap<QString, QString> RecordedRequest::form() const
{
    QMap<QString, QString> fields;
    if (body.isEmpty())
        return fields;
    // A pair without "=" becomes a name with an empty value, because left(-1) keeps the whole
    // pair; a repeated name keeps its last value.
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // A form decoder reads "+" as a space; the client must never send one unescaped.
        QByteArray spaced = value;
        spaced.replace('+', ' ');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(spaced)));
    }
    return fields;
}

struct PlatformServer::Connection
{
    QByteArray buffer;
    bool headersRead = false;
    std::optional<bool> cut;
    qint64 contentLength = 0;
    RecordedRequest request;
};

PlatformServer::PlatformServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PlatformServer::onNewConnection);
    // Port 0 lets the system pick a free port, which port() and base() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
}

PlatformServer::~PlatformServer()
{
    // The sockets die with m_server, after the table: they must not report back to it.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // Connection records are held through raw pointers in the table, so they are freed here by
        // hand; the sockets themselves are children of m_server.
        it.key()->disconnect(this);
        delete it.value();
    }
    m_connections.clear();
}

quint16 PlatformServer::port() const
{
    return m_server.serverPort();
}

QUrl PlatformServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void PlatformServer::setReply(const QByteArray &method, const QString &path, const CannedReply &reply)
{
    m_replies.insert({method, path}, reply);
}

void PlatformServer::failNext(const QString &pathPrefix, const CannedReply &reply)
{
    m_failures.append({pathPrefix, reply});
}

void PlatformServer::dropNext(const QString &pathPrefix)
{
    m_drops.append(pathPrefix);
}

void PlatformServer::delayNext(const QString &pathPrefix, int milliseconds, int spared)
{
    m_delays.append(Delay{pathPrefix, milliseconds, spared});
}

void PlatformServer::cutChunksAfter(qint64 bytes, int spared)
{
    m_cutAfter = bytes;
    m_cutSpared = spared;
}

void PlatformServer::cutUploadAt(qint64 offset)
{
    m_cutAt = offset;
}

void PlatformServer::setOmitRange(bool omit)
{
    m_omitRange = omit;
}

void PlatformServer::failUploadStep(UploadStep step, const CannedReply &reply, int spared)
{
    m_stepFaults.append(StepFault{step, reply, spared});
}

void PlatformServer::expireSessionAtChunk(int status, int spared)
{
    m_expireStatus = status;
    m_expireSpared = spared;
}

int PlatformServer::videosCreated() const
{
    // A session whose total was never given (total 0) counts as complete as soon as it exists.
    return int(std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                             [](const Session &session) { return session.data.size() >= session.total; }));
}

void PlatformServer::issueTokens()
{
    m_issueTokens = true;
}

void PlatformServer::revokeRefreshToken()
{
    m_refreshRevoked = true;
}

void PlatformServer::expireTokensAfterChunks(int chunks)
{
    m_expireAfterChunks = chunks;
}

void PlatformServer::setLockedToPrivate(bool locked)
{
    m_lockedToPrivate = locked;
}

CannedReply PlatformServer::googleError(int status, const QString &reason, const QString &message)
{
    QJsonObject item;
    item.insert(QStringLiteral("domain"), QStringLiteral("youtube.video"));
    item.insert(QStringLiteral("reason"), reason);
    item.insert(QStringLiteral("message"), message);
    QJsonObject error;
    error.insert(QStringLiteral("code"), status);
    error.insert(QStringLiteral("message"), message);
    error.insert(QStringLiteral("errors"), QJsonArray{item});
    error.insert(QStringLiteral("status"),
                 status == 401       ? QStringLiteral("UNAUTHENTICATED")
                     : status == 403 ? QStringLiteral("PERMISSION_DENIED")
                                     : QStringLiteral("INVALID_ARGUMENT"));
    QJsonObject body;
    body.insert(QStringLiteral("error"), error);
    return CannedReply{status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

CannedReply PlatformServer::oauthError(int status, const QString &error, const QString &description)
{
    QJsonObject body;
    body.insert(QStringLiteral("error"), error);
    body.insert(QStringLiteral("error_description"), description);
    return CannedReply{status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

CannedReply PlatformServer::openAIError(int status, const QString &code, const QString &message)
{
    QJsonObject error;
    error.insert(QStringLiteral("message"), message);
    error.insert(QStringLiteral("type"),
                 code == QLatin1String("insufficient_quota") ? code : QStringLiteral("requests"));
    error.insert(QStringLiteral("param"), QJsonValue());
    error.insert(QStringLiteral("code"), code);
    QJsonObject body;
    body.insert(QStringLiteral("error"), error);
    return CannedReply{status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

QList<RecordedRequest> PlatformServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests) {
        // Compares the path alone, so requests that differ only in their query all match.
        if (request.path() == path)
            found.append(request);
    }
    return found;
}

QByteArray PlatformServer::uploaded(int session) const
{
    if (m_sessions.isEmpty())
        return {};
    // -1 picks the newest session; any other value is an index in creation order.
    return m_sessions.at(session < 0 ? m_sessions.size() - 1 : session).data;
}

void PlatformServer::onNewConnection()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Removing the record here is why onReadyRead can find no record for a socket.
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

void PlatformServer::onReadyRead(QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection)
        return;
    // Bytes may arrive in any pieces, so everything read is added to the buffer and parsing waits
    // for the blank line that ends the headers.
    connection->buffer += socket->readAll();
    if (!connection->headersRead) {
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splits on "\n" alone and trims each line, which also strips the "\r" of CRLF endings.
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        connection->request.method = requestLine.value(0);
        connection->request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                connection->request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // With no Content-Length the body is taken as empty, so the request is complete once its
        // headers are in.
        connection->contentLength = connection->request.header("Content-Length").value_or("0").toLongLong();
        connection->buffer.remove(0, end + 4);
        connection->headersRead = true;
    }
    // Runs on every read once the headers are known, so a chunk can be cut while its body is still
    // arriving.
    if (handleChunkBody(socket, *connection))
        return;
    if (connection->buffer.size() < connection->contentLength)
        return;
    connection->request.body = connection->buffer.left(connection->contentLength);
    const RecordedRequest request = connection->request;
    *connection = Connection();
    m_requests.append(request);
    handle(socket, request);
}

// An upload chunk cut off on purpose: the bytes read so far are kept, then the line goes dead.
bool PlatformServer::handleChunkBody(QTcpSocket *socket, Connection &connection)
{
    if ((m_cutAfter < 0 && m_cutAt < 0) || connection.request.method != "PUT"
        || connection.request.path() != uploadPath)
        return false;
    const auto range = contentRange(connection.request.header("Content-Range").value_or(QByteArray()));
    if (!range || range->first < 0)
        return false;
    qint64 cutAfter = m_cutAfter;
    if (m_cutAt >= 0) {
        // The line dies at the same byte of the film, whichever chunk carries it.
        cutAfter = m_cutAt - range->first;
        if (cutAfter < 0 || cutAfter >= connection.contentLength)
            return false;
        connection.cut = true;
    } else {
        // Only chunks longer than the limit are affected or use up `m_cutSpared`. The decision is
        // made once per request and kept in `cut`, because this runs on every read.
        if (cutAfter >= connection.contentLength)
            return false;
        if (!connection.cut) {
            connection.cut = m_cutSpared == 0;
            if (m_cutSpared > 0)
                --m_cutSpared;
        }
    }
    // Waits until the full `cutAfter` bytes are in before cutting, so exactly that much is stored.
    if (!*connection.cut || connection.buffer.size() < cutAfter)
        return false;
    RecordedRequest request = connection.request;
    request.body = connection.buffer.left(cutAfter);
    m_requests.append(request);
    // A cut chunk is stored directly: step faults, token expiry and session expiry are not applied
    // to it.
    if (Session *session = sessionFor(request))
        store(*session, range->first, request.body);
    connection = Connection();
    socket->abort();
    return true;
}

PlatformServer::Session *PlatformServer::sessionFor(const RecordedRequest &request)
{
    bool ok = false;
    const int id = request.query().queryItemValue(QStringLiteral("upload_id")).toInt(&ok);
    // `upload_id` is the session's index; a missing, non-numeric or unknown id finds no session.
    if (!ok || id < 0 || id >= m_sessions.size())
        return nullptr;
    return &m_sessions[id];
}

void PlatformServer::store(Session &session, qint64 start, const QByteArray &bytes)
{
    m_chunkBytes += bytes.size();
    const qint64 have = session.data.size();
    // Only bytes beyond what is already stored are appended. Example: 1000 stored and a 500-byte
    // chunk at 600 gives an overlap of 400, so 100 are appended and 400 are counted as duplicates.
    // This relies on callers having already turned away chunks that start past the stored end.
    const qint64 overlap = std::clamp<qint64>(have - start, 0, bytes.size());
    m_duplicateBytes += overlap;
    session.data += bytes.mid(overlap);
}

void PlatformServer::handle(QTcpSocket *socket, const RecordedRequest &request)
{
    const QString path = request.path();
    // Drops are checked before scripted failures, and the first matching entry is used up, closing
    // the connection without any reply.
    for (qsizetype i = 0; i < m_drops.size(); ++i) {
        if (path.startsWith(m_drops.at(i))) {
            m_drops.removeAt(i);
            socket->abort();
            return;
        }
    }
    // Scripted failures come before every other route, the upload included, and each one is
    // removed once used.
    if (const std::optional<CannedReply> fault = takeFault(m_failures, path)) {
        respond(socket, path, *fault);
        return;
    }
    if (m_issueTokens && request.method == "POST" && path == QLatin1String("/token")) {
        respond(socket, path, tokenReply(request));
        return;
    }
    if (path == uploadPath) {
        const CannedReply reply = uploadReply(request);
        // Status 0 comes only from a scripted step fault and means the connection is dropped
        // without a reply.
        if (reply.status == 0)
            socket->abort();
        else
            respond(socket, path, reply);
        return;
    }
    const auto found = m_replies.constFind({request.method, path});
    if (found != m_replies.constEnd()) {
        respond(socket, path, *found);
        return;
    }
    // Anything unmatched gets a 404 rather than silence, so a client waiting on a reply is not
    // left hanging.
    respond(socket, path, CannedReply{404, R"({"error":"not found"})", {}});
}

CannedReply PlatformServer::tokenReply(const RecordedRequest &request)
{
    // Only refresh grants are refused after revocation; other grant types are still honoured.
    if (m_refreshRevoked && request.form().value(QStringLiteral("grant_type")) == QLatin1String("refresh_token"))
        return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Token has been expired or revoked."));
    // Tokens are numbered by how many have been granted, so the first is "ya29.t1". The same
    // refresh token comes back every time.
    m_granted.append(QStringLiteral("ya29.t%1").arg(m_granted.size() + 1));
    QJsonObject body;
    body.insert(QStringLiteral("access_token"), m_granted.constLast());
    body.insert(QStringLiteral("expires_in"), 3599);
    body.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    body.insert(QStringLiteral("refresh_token"), QStringLiteral("1//r+t"));
    return CannedReply{200, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

std::optional<CannedReply> PlatformServer::takeStepFault(UploadStep step)
{
    // Only the first entry for the step is consulted. While it still has requests to spare, it
    // lets this one through and counts down, and any later entry for the same step waits its turn.
    for (qsizetype i = 0; i < m_stepFaults.size(); ++i) {
        if (m_stepFaults.at(i).step != step)
            continue;
        if (m_stepFaults.at(i).spared > 0) {
            --m_stepFaults[i].spared;
            return std::nullopt;
        }
        return m_stepFaults.takeAt(i).reply;
    }
    return std::nullopt;
}

CannedReply PlatformServer::uploadReply(const RecordedRequest &request)
{
    // Drops the seven characters of "Bearer " to leave the token itself.
    const QByteArray bearer = request.header("Authorization").value_or(QByteArray()).mid(7);
    if (m_expired.contains(QString::fromUtf8(bearer)))
        return googleError(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"));
    const auto range = contentRange(request.header("Content-Range").value_or(QByteArray()));
    // A PUT with no readable Content-Range counts as a chunk, so a chunk fault can still claim it
    // before the 404 that follows.
    const UploadStep step = request.method == "POST" ? UploadStep::create
        : range && range->first < 0                  ? UploadStep::query
                                                     : UploadStep::chunk;
    if (const std::optional<CannedReply> fault = takeStepFault(step))
        return *fault;
    if (request.method == "POST") {
        Session session;
        session.total = request.header("X-Upload-Content-Length").value_or("0").toLongLong();
        session.metadata = request.body;
        m_sessions.append(session);
        // The first session gets upload_id=0, so a later PUT to this Location finds it through
        // sessionFor.
        const QByteArray location = base().toEncoded() + uploadPath.toLatin1()
            + "?uploadType=resumable&upload_id=" + QByteArray::number(m_sessions.size() - 1);
        return CannedReply{200, QByteArray(), {{"Location", location}}};
    }
    Session *session = sessionFor(request);
    if (!session || !range)
        return CannedReply{404, R"({"error":"no such upload"})", {}};
    if (range->first >= 0 && m_expireStatus != 0) {
        if (m_expireSpared > 0) {
            --m_expireSpared;
        } else {
            // The exchange resets the setting, so only one session expires, and a query to that
            // session reports it as gone from then on.
            session->goneStatus = std::exchange(m_expireStatus, 0);
        }
    }
    if (session->goneStatus != 0)
        return googleError(session->goneStatus, QStringLiteral("notFound"),
                           QStringLiteral("Upload session not found."));
    if (range->first >= 0) {
        // A chunk starting past the stored end would leave a hole, so it is refused and nothing of
        // it is kept.
        if (range->first > session->data.size())
            return CannedReply{400, R"({"error":"chunk leaves a gap"})", {}};
        store(*session, range->first, request.body);
        // The countdown stops at 0, so the expiry happens once. Tokens granted after it are still
        // accepted.
        if (m_expireAfterChunks > 0 && --m_expireAfterChunks == 0)
            m_expired = m_granted;
    }
    return sessionState(*session);
}

CannedReply PlatformServer::sessionState(const Session &session) const
{
    // The privacy status is read from the creation body's "status" object. An absent or malformed
    // one yields an empty string.
    if (session.data.size() >= session.total) {
        const QString asked = QJsonDocument::fromJson(session.metadata)
                                  .object()
                                  .value(QStringLiteral("status"))
                                  .toObject()
                                  .value(QStringLiteral("privacyStatus"))
                                  .toString();
        QJsonObject status;
        status.insert(QStringLiteral("privacyStatus"), m_lockedToPrivate ? QStringLiteral("private") : asked);
        status.insert(QStringLiteral("uploadStatus"), QStringLiteral("uploaded"));
        QJsonObject video;
        video.insert(QStringLiteral("id"), videoID());
        video.insert(QStringLiteral("kind"), QStringLiteral("youtube#video"));
        video.insert(QStringLiteral("status"), status);
        return CannedReply{200, QJsonDocument(video).toJson(QJsonDocument::Compact), {}};
    }
    CannedReply reply{308, QByteArray(), {}};
    if (!session.data.isEmpty() && !m_omitRange)
        reply.headers.append({"Range", "bytes=0-" + QByteArray::number(session.data.size() - 1)});
    return reply;
}

std::optional<CannedReply> PlatformServer::takeFault(QList<std::pair<QString, CannedReply>> &faults,
                                                     const QString &path)
{
    for (qsizetype i = 0; i < faults.size(); ++i) {
        if (path.startsWith(faults.at(i).first))
            return faults.takeAt(i).second;
    }
    return std::nullopt;
}

void PlatformServer::respond(QTcpSocket *socket, const QString &path, const CannedReply &reply)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    text += "Connection: close\r\n";
    // Bodies default to JSON unless the reply names its own Content-Type; an empty body gets no
    // type.
    if (!reply.body.isEmpty() && !findHeader(reply.headers, "Content-Type"))
        text += "Content-Type: application/json; charset=UTF-8\r\n";
    for (const auto &[name, value] : reply.headers)
        text += name + ": " + value + "\r\n";
    text += "\r\n" + reply.body;

    int delay = 0;
    // Only the first delay entry matching the path is consulted: it either spares this reply and
    // counts down, or is used up and holds the reply back.
    for (qsizetype i = 0; i < m_delays.size(); ++i) {
        if (!path.startsWith(m_delays.at(i).pathPrefix))
            continue;
        if (m_delays.at(i).spared > 0)
            --m_delays[i].spared;
        else
            delay = m_delays.takeAt(i).milliseconds;
        break;
    }
    const QPointer<QTcpSocket> target(socket);
    const auto send = [target, text] {
        // During a delay the client may hang up and the socket may be deleted, so the QPointer and
        // the state check keep a late write from reaching a dead or closed socket.
        if (!target || target->state() != QAbstractSocket::ConnectedState)
            return;
        target->write(text);
        // The connection is closed after every reply, matching the "Connection: close" header.
        target->disconnectFromHost();
    };
    if (delay > 0)
        QTimer::singleShot(delay, this, send);
    else
        send();
}

} // namespace kinoloom::test
