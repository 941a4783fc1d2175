/*
 * Checks whether a file can serve as a lut3d LUT. problem runs the checks that need no FFmpeg in a
 * fixed order: the name bytes, existence, folder, extension, then readability. For .cube files it
 * hands the opened file to CubeLUT. Other formats need an FFmpeg run built by readArguments, whose
 * failure output ffmpegProblem turns into words. refusal wraps either wording into the full
 * sentence.
 */
#include "engine/media/LUTFile.h"

#include "engine/media/CubeLUT.h"
#include "engine/media/FFmpegText.h"
#include "engine/media/FileNameBytes.h"
#include "model/MessageValue.h"
#include "model/PathText.h"

#include <QFile>
#include <QFileInfo>

namespace kinoloom::LUTFile {

namespace {

QString cube()
{
    return QStringLiteral("cube");
}

QString formatList()
{
    QStringList extensions;
    for (const QString &format : formats())
        extensions.append(QLatin1Char('.') + format);
    // With the five known formats this gives ".cube, .3dl, .dat, .m3d or .csp": all but the last
    // are joined by commas, and the last follows "or".
    return extensions.mid(0, extensions.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ")
        + extensions.constLast();
}

} // namespace

const QStringList &formats()
{
    static const QStringList known{cube(), QStringLiteral("3dl"), QStringLiteral("dat"), QStringLiteral("m3d"),
                                   QStringLiteral("csp")};
    return known;
}

std::optional<QString> problem(const QString &path)
{
    // Runs first, so a path lost to a non-UTF-8 name throws its own message instead of reporting
    // "no such file".
    FileNameBytes::requireHeld(path);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file in “%1” (it may have been moved, renamed or deleted)")
            .arg(messageValue(info.absolutePath()));
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file");
    // Compared in lower case, so "GRADE.CUBE" counts as .cube. The message quotes the extension as
    // written.
    const QString extension = path::extension(path).toLower();
    if (extension.isEmpty())
        return QStringLiteral("its name has no extension, by which FFmpeg tells a LUT's format (%1)").arg(formatList());
    if (!formats().contains(extension))
        return QStringLiteral("FFmpeg tells a LUT's format by its extension, and “.%1” is none of %2")
            .arg(messageValue(path::extension(path)), formatList());
    QFile file(path);
    // Opened for every format, so an unreadable file is reported before any FFmpeg run is
    // attempted.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
    if (extension != cube())
        return std::nullopt;
    // The file was just opened, so CubeLUT reads it from its start.
    return CubeLUT::problem(file);
}

bool readableByFFmpegOnly(const QString &path)
{
    return path::extension(path).toLower() != cube();
}

QStringList readArguments(const QString &lut)
{
    // Feeds a generated 8 × 8 grey frame through lut3d and writes one frame to the null muxer.
    // Only errors are logged, so a failure's output holds lut3d's complaint.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("color=c=gray:s=8x8"),
            QStringLiteral("-vf"),
            QStringLiteral("lut3d=file=") + filterOptionPath(lut),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

QString ffmpegProblem(const QString &output)
{
    // "[Parsed_lut3d_0 @ 0x55…] Unexpected EOF"
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const qsizetype end = line.indexOf(QStringLiteral("] "));
        // Takes the text after the first "] " on the first line from a lut3d filter instance. end
        // > 0 ensures the tag is closed.
        if (line.startsWith(QStringLiteral("[Parsed_lut3d")) && end > 0)
            return QStringLiteral("FFmpeg reads no 3D LUT in it (“%1”)").arg(messageValue(line.mid(end + 2).trimmed()));
    }
    // Without such a line, the wording quotes nothing.
    return QStringLiteral("FFmpeg reads no 3D LUT in it");
}

QString refusal(const QString &path, const QString &problem, const QString &consequence)
{
    // Only the last path component is named. The optional consequence comes before the colon, and
    // the problem after it.
    QString sentence = QStringLiteral("“%1” cannot be used as a LUT").arg(messageValue(path::lastComponent(path)));
    if (!consequence.isEmpty())
        sentence += QStringLiteral(", ") + consequence;
    return sentence + QStringLiteral(": ") + problem + QLatin1Char('.');
}

} // namespace kinoloom::LUTFile
