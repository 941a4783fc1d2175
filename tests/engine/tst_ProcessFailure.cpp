/*
 * Tests ProcessFailure, the exception raised when a tool run fails. The tests check how it picks a
 * user message from the executable label and the captured output, and that what() returns the same
 * text. They check that its diagnostic description puts the tool's name and exit status above the
 * raw output. A real ProcessRunner run against a fake ffmpeg checks that the failure records only
 * the paths the arguments write. Each test slot is fed row by row by its matching _data slot.
 */
#include "engine/media/OutputColour.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "support/FakeFFmpegOnPath.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

class tst_ProcessFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows expect the disk-full phrase to win over any executable label, to match in any
    // letter case, and to be looked for in the output. ffmpeg is recognised from either its
    // library label or a path ending in ffmpeg. Any other tool gets a generic message naming it as
    // Gyroflow.
    void userMessage_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        const QString disk = QStringLiteral(
            "There is not enough free disk space to finish this render. Free some space, then try again.");
        const QString ffmpeg = QStringLiteral(
            "FFmpeg could not finish processing this video. Check the source file and available disk space, then try again.");
        const QString ffprobe = QStringLiteral(
            "The video details could not be read. Check that the file is available and complete, then try again.");
        // The FFmpeg label would otherwise give the ffmpeg message, so this row shows the disk
        // phrase is checked first.
        QTest::newRow("full disk, any case, before the tool")
            << QStringLiteral("FFmpeg library")
            << QStringLiteral("av_interleaved_write_frame(): No space left on device") << disk;
        QTest::newRow("full disk of a child process")
            << QStringLiteral("/opt/Gyroflow/Gyroflow") << QStringLiteral("write: NO SPACE LEFT ON DEVICE") << disk;
        // Output without the disk phrase falls through to the message for the tool.
        QTest::newRow("ffmpeg") << QStringLiteral("FFmpeg library") << QStringLiteral("Invalid argument") << ffmpeg;
        // Empty output still gives the ffmpeg message, so the tool is told from its path alone.
        QTest::newRow("ffmpeg path") << QStringLiteral("/usr/bin/ffmpeg") << QString() << ffmpeg;
        QTest::newRow("ffprobe") << QStringLiteral("ffprobe library") << QString() << ffprobe;
        QTest::newRow("other tool")
            << QStringLiteral("/opt/Gyroflow/Gyroflow") << QStringLiteral("crashed")
            << QStringLiteral("Gyroflow could not complete the operation. Open Details for the technical log.");
    }
    void userMessage()
    {
        QFETCH(QString, executable);
        QFETCH(QString, output);
        QFETCH(QString, message);
        // The status is fixed at 1 because none of these rows depends on it.
        const ProcessFailure failure(executable, 1, output);
        QCOMPARE(failure.userMessage(), message);
        // what() must carry the same text as UTF-8, so a handler that sees only std::exception
        // shows the user message.
        QCOMPARE(QString::fromUtf8(failure.what()), message);
    }

    void diagnosticDescription_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("description");
        // The path is cut down to Gyroflow, and the output follows after a newline.
        QTest::newRow("child process") << QStringLiteral("/opt/Gyroflow/Gyroflow") << 2 << QStringLiteral("x")
                                       << QStringLiteral("Gyroflow exited with status 2.\nx");
        // The library label is kept whole, and empty output still leaves the trailing newline.
        QTest::newRow("library label kept") << QStringLiteral("FFmpeg library") << 1 << QString()
                                            << QStringLiteral("FFmpeg library exited with status 1.\n");
        // The output must come through literally, with no QString::arg substitution applied to its
        // placeholders or percent sign.
        QTest::newRow("output with placeholders stays as printed")
            << QStringLiteral("ffprobe library") << 183 << QStringLiteral("%1 %2 50%")
            << QStringLiteral("ffprobe library exited with status 183.\n%1 %2 50%");
    }
    void diagnosticDescription()
    {
        QFETCH(QString, executable);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, description);
        QCOMPARE(ProcessFailure(executable, status, output).diagnosticDescription(), description);
    }

    // A failed FFmpeg run names the files it was writing, and only those, so that a full disk can
    // be told by the disk of the write that failed: never an input, nor a file a filter reads.
    void aFailedRunNamesTheFilesItWrote_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("written");
        // Both thumbnail commands need a colour coding; 1920x1080 is only a size to build one
        // from.
        const ColourCoding coding = OutputColour::videoCoding(QSize(1920, 1080));
        const QStringList quality{QStringLiteral("-q:v"), QStringLiteral("3")};
        // The chunks read here lie in two different folders, one beside the outputs, yet only the
        // two JPEGs count as written.
        QTest::newRow("seeks into two chunks")
            << thumbnailSeeksCommand(QString(),
                                     {{1.5, QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-1.jpg"),
                                       QStringLiteral("/Trip/Cache/Render/Chunks/a.mkv")},
                                      {7.5, QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-2.jpg"),
                                       QStringLiteral("/Films/.KinoloomRender/J/chunk-1.mkv")}},
                                     QStringLiteral("1280:-2"), coding, quality)
            << QStringList{QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-1.jpg"),
                           QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-2.jpg")};
        QTest::newRow("one pass over a chunk")
            << thumbnailsCommand(QStringLiteral("/Trip/Cache/Render/Chunks/a.mkv"),
                                 {{0.5, QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-3.jpg")},
                                  {0.9, QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-4.jpg")}},
                                 QStringLiteral("1280:-2"), coding, quality)
            << QStringList{QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-3.jpg"),
                           QStringLiteral("/Films/.KinoloomRender/J/Thumbnail-4.jpg")};
        // The join reads the chunk list and the sound file, but only the partial MP4 is its
        // output.
        QTest::newRow("the join") << ChunkArguments::join(
            QStringLiteral("/Films/.KinoloomRender/J/chunks.txt"), QStringLiteral("/Trip/Cache/Render/Sounds/s.mp4"),
            {}, 30, 9.0, QStringLiteral("/Films/.KinoloomRender/J/film.partial.mp4"))
                                  << QStringList{QStringLiteral("/Films/.KinoloomRender/J/film.partial.mp4")};
        // The LUT path sits inside a filter argument that is read, so it must not count as
        // written.
        QTest::newRow("a look read by a filter")
            << QStringList{QStringLiteral("-i"),
                           QStringLiteral("/Trip/Media/clip.mov"),
                           QStringLiteral("-vf"),
                           QStringLiteral("lut3d=file=/Trip/look.cube"),
                           QStringLiteral("-f"),
                           QStringLiteral("matroska"),
                           QStringLiteral("/Trip/Cache/Render/Jobs/J/prepared.mkv")}
            << QStringList{QStringLiteral("/Trip/Cache/Render/Jobs/J/prepared.mkv")};
        // The null muxer with "-" as output writes no file, so the list is empty.
        QTest::newRow("nothing written to a file")
            << QStringList{QStringLiteral("-i"), QStringLiteral("/Trip/Media/clip.mov"), QStringLiteral("-f"),
                           QStringLiteral("null"), QStringLiteral("-")}
            << QStringList();
    }
    void aFailedRunNamesTheFilesItWrote()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, written);
        QTemporaryDir tools;
        // The fake prints the disk-full line on standard error and exits with status 1, so every
        // row fails the same way whatever its arguments.
        const test::FakeFFmpegOnPath fake(tools.path(),
                                          "echo 'av_interleaved_write_frame(): No space left on device' >&2\nexit 1\n");
        ProcessRunner runner;
        try {
            runner.runFFmpeg(arguments);
            // Reaching this line means the runner did not pick up the fake ffmpeg.
            QFAIL("the run succeeded");
        } catch (const ProcessFailure &failure) {
            // The list of written paths comes from the arguments alone; the fake writes nothing.
            QCOMPARE(failure.written(), written);
            // The captured output must survive into the failure, so the disk-full check can still
            // read it.
            QVERIFY(failure.output().contains(QStringLiteral("No space left on device")));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ProcessFailure)
#include "tst_ProcessFailure.moc"
