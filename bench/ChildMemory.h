#pragma once

// Watches the FFmpeg children of this process while a render runs: the kernel's high-water mark
// of each one's resident memory (VmHWM, which no sampling can miss as long as the run is seen
// once near its end) and, sampled every few milliseconds, the sum of their resident memory at
// once. The render benchmark's memory mode compares them with the render's plan.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace kinoloom::bench {

class ChildMemory
{
public:
    struct Run
    {
        QStringList arguments;
        qint64 peak = 0; // bytes, the highest VmHWM seen
    };

    ChildMemory()
        : m_thread([this] { watch(); })
    {
    }
    ~ChildMemory()
    {
        m_stop = true;
        m_thread.join();
    }
    ChildMemory(const ChildMemory &) = delete;
    ChildMemory &operator=(const ChildMemory &) = delete;

    // The runs seen so far, by process id and start time, and the highest sum of their resident memory at once.
    std::map<QByteArray, Run> runs() const
    {
        const std::lock_guard guard(m_lock);
        return m_runs;
    }
    qint64 peakTogether() const { return m_peakTogether; }
    int mostAtOnce() const { return m_mostAtOnce; }

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file of /proc reports no size: read it whole by readAll.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // "VmHWM:" or "VmRSS:" of a status file, in bytes.
    static qint64 field(const QByteArray &status, const char *name)
    {
        const qsizetype at = status.indexOf(name);
        if (at < 0)
            return 0;
        const qsizetype end = status.indexOf('\n', at);
        const QList<QByteArray> words = status.mid(at, end - at).simplified().split(' ');
        return words.size() >= 2 ? words.at(1).toLongLong() * 1024 : 0;
    }

    void sample()
    {
        const QString self = QString::number(::getpid());
        qint64 together = 0;
        int atOnce = 0;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const int pid = entry.toInt(&number);
            if (!number)
                continue;
            const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(pid));
            // pid (comm) state ppid …; comm may hold spaces, so read after its closing bracket.
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0 || !stat.mid(1, close).contains("(ffmpeg"))
                continue;
            const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
            // A pid may come again for a later run: its start time (the 22nd field) tells them apart.
            if (rest.size() < 20 || rest.at(1) != self.toLatin1())
                continue;
            const QByteArray status = read(QStringLiteral("/proc/%1/status").arg(pid));
            const qint64 peak = field(status, "VmHWM:");
            together += field(status, "VmRSS:");
            ++atOnce;
            const std::lock_guard guard(m_lock);
            Run &run = m_runs[entry.toLatin1() + ':' + rest.at(19)];
            // Read until it is there: a run seen while it is replaced by FFmpeg or while it ends
            // has no command line yet, or none any more.
            if (run.arguments.isEmpty()) {
                const QByteArray line = read(QStringLiteral("/proc/%1/cmdline").arg(pid));
                for (const QByteArray &argument : line.split('\0')) {
                    if (!line.isEmpty())
                        run.arguments.append(QString::fromLocal8Bit(argument));
                }
            }
            run.peak = std::max(run.peak, peak);
        }
        m_peakTogether = std::max<qint64>(m_peakTogether, together);
        m_mostAtOnce = std::max(m_mostAtOnce.load(), atOnce);
    }

    void watch()
    {
        while (!m_stop) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    mutable std::mutex m_lock;
    std::map<QByteArray, Run> m_runs;
    std::atomic<qint64> m_peakTogether = 0;
    std::atomic<int> m_mostAtOnce = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace kinoloom::bench
