#pragma once

#include <QFuture>
#include <QPromise>
#include <QSettings>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kinoloom {

// The files the session writes (the project file, the software settings, the workflows, the user
// defaults), written one after another on a thread of their own, so that the main thread never
// waits for the disk: a document is written whole and synced to the disk before it replaces the
// old one, and on a disk that another program, or our own render, keeps busy that sync alone takes
// seconds.
//
// A write of a file that is asked for while an earlier one of the same file still waits its turn
// takes that one's place: only the newest content of each file is written, and both requests come
// to the outcome of that one write. Writes of different files keep the order they were asked in.
class DocumentWrites
{
public:
    DocumentWrites();
    // Waits for the writes that were asked for: what the user was told is saved, is.
    ~DocumentWrites();
    DocumentWrites(const DocumentWrites &) = delete;
    DocumentWrites &operator=(const DocumentWrites &) = delete;

    // Has `write` (which writes `file`, or throws why it could not) run on the writing thread in
    // its turn. The future ends once the write that covers this request has ended, with what it
    // threw, or with a null pointer.
    QFuture<std::exception_ptr> write(const QString &file, std::function<void()> write);
    // Has `change` made to the user defaults of `defaults`' file and synced, on the writing thread
    // with user defaults of its own on the same file: the caller's are read, never written, so the
    // main thread never waits on them while the file is synced. `key` names what is changed; a
    // newer change of it that comes before it is written takes its place.
    QFuture<std::exception_ptr> writeDefaults(const QSettings &defaults, const QString &key,
                                              std::function<void(QSettings &defaults)> change);

    // Whether a write is asked for and not yet over.
    bool busy() const;
    // Resumes once every write asked for before this call has ended and its outcome has reached
    // the thread that asked (on the caller's thread, never at once).
    QCoro::Task<> written();
    // The same, blocking: for teardown.
    void waitForAll();

private:
    struct Waiting
    {
        std::function<void()> write;
        std::shared_ptr<QPromise<std::exception_ptr>> promise;
    };

    void writeNext(const QString &file);

    mutable std::mutex m_lock; // guards m_waiting
    std::map<QString, Waiting> m_waiting;
    // Writes asked for and not yet over, each counted once however many requests it covers.
    std::atomic<int> m_open{0};
    QThreadPool m_thread;
};

} // namespace kinoloom
