/*
 * Builds the two texts of a failed tool run: a sentence for the user, picked from the output and
 * the tool's name, and a diagnostic with the exit status and the full output. The user sentence is
 * also computed once into the string that what() returns.
 */
#include "engine/process/ProcessFailure.h"

#include "model/DiskFull.h"

#include <QFileInfo>

namespace kinoloom {

namespace {
QString toolName(const QString &executable)
{
    return QFileInfo(executable).fileName();
}
} // namespace

ProcessFailure::ProcessFailure(QString executable, int status, QString output, QStringList written)
    : m_executable(std::move(executable))
    , m_status(status)
    , m_output(std::move(output))
    , m_written(std::move(written))
    , m_what(userMessage().toStdString())
{
}

QString ProcessFailure::userMessage() const
{
    // A full disk is reported the same way whichever tool hit it, so the output is tested first.
    if (reportsFullDisk(m_output))
        return fullDiskSentence();
    // A case-insensitive substring test on the whole name, so "FFmpeg library" or any path
    // containing "ffmpeg" matches, and is checked before "ffprobe".
    if (m_executable.contains(QLatin1String("ffmpeg"), Qt::CaseInsensitive))
        return QStringLiteral(
            "FFmpeg could not finish processing this video. Check the source file and available disk space, then try again.");
    if (m_executable.contains(QLatin1String("ffprobe"), Qt::CaseInsensitive))
        return QStringLiteral(
            "The video details could not be read. Check that the file is available and complete, then try again.");
    return toolName(m_executable)
        + QStringLiteral(" could not complete the operation. Open Details for the technical log.");
}

QString ProcessFailure::diagnosticDescription() const
{
    // For "/usr/bin/tool" with status 2 the first line is "tool exited with status 2." followed by
    // the output.
    return QStringLiteral("%1 exited with status %2.\n").arg(toolName(m_executable), QString::number(m_status))
        + m_output;
}

} // namespace kinoloom
