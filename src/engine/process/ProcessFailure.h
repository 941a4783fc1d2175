#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace kinoloom {

// A tool run that ended unsuccessfully: which tool, how it ended, and what it printed.
// The user sees `userMessage()`; the job log receives `diagnosticDescription()`.
class ProcessFailure : public std::exception
{
public:
    // `written`: the files the run was writing, as far as its arguments tell (FFmpeg's outputs);
    // a full disk is the disk of one of them.
    ProcessFailure(QString executable, int status, QString output, QStringList written = {});

    // "FFmpeg library", "ffprobe library", or the path of a child process.
    const QString &executable() const noexcept { return m_executable; }
    int status() const noexcept { return m_status; }
    const QString &output() const noexcept { return m_output; }
    const QStringList &written() const noexcept { return m_written; }

    QString userMessage() const;
    QString diagnosticDescription() const;

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_executable;
    int m_status;
    QString m_output;
    QStringList m_written;
    std::string m_what;
};

} // namespace kinoloom
