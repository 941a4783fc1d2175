#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

namespace kinoloom {

// One Kinoloom per user. The first start holds an exclusive lock on "Kinoloom.lock" in the
// runtime folder and listens on the local socket "Kinoloom.socket" beside it; a later start
// finds the lock taken, hands its request over through the socket ("activate", or "open " and
// the project folder's file URL) and must then exit without making a session or a window.
//
// The lock, not the socket, decides who is first: the kernel drops it when its holder dies, so
// a crashed Kinoloom leaves no one locked out, and the next first start removes the socket it
// left behind.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `folder`: where the lock and the socket live; the user's runtime folder by default.
    explicit SingleInstance(QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it now holds the lock and listens. False when
    // another one runs; it has been asked to come forward and, with a `project` folder
    // (absolute), to open that project. A runtime folder that cannot be used lets this process
    // run on its own (true), with a warning.
    bool claim(const std::optional<QString> &project = std::nullopt);

    QString lockPath() const;
    QString socketPath() const;

    static constexpr auto activateMessage = "activate";
    static constexpr auto openMessage = "open ";

Q_SIGNALS:
    // Another start asked this one to show its windows.
    void activationRequested();
    // Another start, named on its command line with "--project", asked this one to open the
    // project in `folder` (absolute).
    void openRequested(const QString &folder);

private:
    void listen();
    void receive();
    void notifyFirst(const QByteArray &message);

    QString m_folder;
    int m_lockFD = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace kinoloom
