#include "session/DocumentWrites.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kinoloom {

DocumentWrites::DocumentWrites()
{
    // One at a time, in the order asked: a later write of a file never lands before an earlier one.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_thread.setObjectName(QStringLiteral("Document writes"));
}

DocumentWrites::~DocumentWrites()
{
    waitForAll();
}

QFuture<std::exception_ptr> DocumentWrites::write(const QString &file, std::function<void()> write)
{
    const std::lock_guard guard(m_lock);
    const auto waiting = m_waiting.find(file);
    if (waiting != m_waiting.end()) {
        // Not begun yet: the newer content goes instead, and both requests learn its outcome.
        waiting->second.write = std::move(write);
        return waiting->second.promise->future();
    }
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    promise->start();
    m_waiting.emplace(file, Waiting{std::move(write), promise});
    ++m_open;
    m_thread.start([this, file] { writeNext(file); });
    return promise->future();
}

QFuture<std::exception_ptr> DocumentWrites::writeDefaults(const QSettings &defaults, const QString &key,
                                                          std::function<void(QSettings &defaults)> change)
{
    const QString file = defaults.fileName();
    auto write = [file, format = defaults.format(), change = std::move(change)] {
        QSettings own(file, format);
        change(own);
        own.sync();
    };
    return this->write(file + QLatin1Char('\n') + key, std::move(write));
}

void DocumentWrites::writeNext(const QString &file)
{
    Waiting taken;
    {
        const std::lock_guard guard(m_lock);
        const auto waiting = m_waiting.find(file);
        if (waiting == m_waiting.end())
            return;
        taken = std::move(waiting->second);
        m_waiting.erase(waiting);
    }
    std::exception_ptr failure;
    try {
        taken.write();
    } catch (...) {
        failure = std::current_exception();
    }
    taken.promise->addResult(failure);
    taken.promise->finish();
    // Over once its outcome is on its way to those who asked.
    --m_open;
}

bool DocumentWrites::busy() const
{
    return m_open > 0;
}

QCoro::Task<> DocumentWrites::written()
{
    // Behind every write asked for so far, on the one thread that writes them in order; its end
    // reaches the caller after the outcomes of those writes.
    QFuture<void> barrier = QtConcurrent::run(&m_thread, [] {});
    co_await barrier;
}

void DocumentWrites::waitForAll()
{
    m_thread.waitForDone();
}

} // namespace kinoloom
