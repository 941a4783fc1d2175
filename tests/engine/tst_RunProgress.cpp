#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/process/ProcessRunner.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>

using namespace kinoloom;

// A long run says how far it has got as it goes, so that the bar of a render moves while it runs.
class tst_RunProgress : public QObject
{
    Q_OBJECT

    // Kept in the class: the unity build compiles this file with other tests.
    static constexpr int fps = 30;
    static constexpr double seconds = 6;
    static constexpr qint64 frames = 180;

    // Six seconds of test pictures, kept losslessly.
    static bool writeSource(const QString &path)
    {
        ProcessRunner runner;
        runner.runFFmpeg(
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(fps).arg(seconds), QStringLiteral("-vf"),
             QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"), QStringLiteral("-colorspace"),
             QStringLiteral("bt709"), QStringLiteral("-c:v"), QStringLiteral("ffv1"), path});
        return QFileInfo(path).size() > 0;
    }

private Q_SLOTS:
    // A chunk's encode says how far it has got as its frames go by, not only at its end, so that the
    // bar of a long chunk (the hook opening's, minutes at 4K) moves while it is encoded.
    void aChunksEncodeReportsAsItGoes()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("source.mkv"));
        QVERIFY(writeSource(source));
        const QString chunk = folder.filePath(QStringLiteral("chunk-0.partial.mkv"));
        // Read at its own pace: the encode takes its six seconds, and FFmpeg reports twice a second.
        const QStringList inputs{QStringLiteral("-re"), QStringLiteral("-i"), source};
        const QStringList encoder{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast")};
        const QStringList arguments = ChunkArguments::fromSegments(inputs, QStringLiteral("[0:v]null[v]"),
                                                                   ChunkArguments::noSound, encoder, seconds, chunk);
        Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
        std::mutex lock;
        QList<double> reported;
        const qint64 written = pipeline.ffmpeg(arguments, folder.path(), QStringLiteral("Encoding the hook opening"),
                                               seconds, [&](double fraction) {
                                                   const std::lock_guard guard(lock);
                                                   reported.append(fraction);
                                               });
        QCOMPARE(written, frames);

        // Heard well before the end, and more than once.
        const auto midway = std::count_if(reported.cbegin(), reported.cend(),
                                          [](double fraction) { return fraction > 0 && fraction < 0.9; });
        QStringList heard;
        for (double fraction : std::as_const(reported))
            heard.append(QString::number(fraction, 'f', 3));
        QVERIFY2(midway >= 2, qPrintable(QStringLiteral("reported: ") + heard.join(QStringLiteral(", "))));
        QVERIFY(std::is_sorted(reported.cbegin(), reported.cend()));
    }
};

QTEST_GUILESS_MAIN(tst_RunProgress)
#include "tst_RunProgress.moc"
