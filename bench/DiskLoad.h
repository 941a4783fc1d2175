#pragma once

// Another program that keeps a disk writing, as a download, a copy or a backup would: it writes a
// file of `megabytes` in 1 MB blocks through the page cache, removes it and starts again, until it
// is stopped. The kernel flushes what it wrote behind it, so every program that syncs a file on
// that disk waits in line with it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kinoloom::bench {

// Runs in a process of its own (the benchmark started again with its own switch); never returns.
[[noreturn]] inline void keepWriting(const QString &folder, int megabytes = 512)
{
    // Ends with the benchmark, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("disk-load.bin")));
    const QByteArray block(1024 * 1024, 'k');
    for (;;) {
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            ::_exit(1);
        for (int i = 0; i < megabytes; ++i) {
            if (::write(descriptor, block.constData(), size_t(block.size())) < 0)
                break;
        }
        ::close(descriptor);
        ::unlink(path.constData());
    }
}

} // namespace kinoloom::bench
