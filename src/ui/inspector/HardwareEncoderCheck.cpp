/*
 * Runs the probe once on a thread-pool worker for the two VAAPI encoder names and stores the pair
 * of answers when the watcher finishes. Until then works() reports false for every codec.
 * answeredChanged then tells listeners that the flags have changed.
 */
#include "ui/inspector/HardwareEncoderCheck.h"

#include "engine/pipeline/delivery/HardwareEncoder.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace kinoloom {

HardwareEncoderCheck::HardwareEncoderCheck(Probe probe, QObject *parent)
    : QObject(parent)
{
    using Answer = std::pair<bool, bool>;
    auto *watcher = new QFutureWatcher<Answer>(this);
    // The watcher belongs to this object, so finished is handled on this object's thread. The
    // flags are set before answered, and the watcher deletes itself once it has delivered the
    // result.
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher] {
        const Answer answer = watcher->result();
        m_h264 = answer.first;
        m_hevc = answer.second;
        m_answered = true;
        watcher->deleteLater();
        Q_EMIT answeredChanged();
    });
    // The probe is copied into the task, which may outlive this object.
    watcher->setFuture(QtConcurrent::run([probe = std::move(probe)] {
        // H.264 is probed first and HEVC second, each call blocking the worker for as long as its
        // test takes.
        return Answer(probe(QStringLiteral("h264_vaapi")), probe(QStringLiteral("hevc_vaapi")));
    }));
}

bool HardwareEncoderCheck::works(ExportCodec codec) const
{
    switch (codec) {
    case ExportCodec::h264: return m_h264;
    case ExportCodec::hevc: return m_hevc;
    case ExportCodec::av1:
    case ExportCodec::prores:
    // These codecs have no hardware path, so they never count as working, whatever the probe
    // answered.
    case ExportCodec::ffv1: return false;
    }
    return false;
}

HardwareEncoderCheck::Probe HardwareEncoderCheck::live()
{
    return [](const QString &encoder) { return hardwareEncoder::available(encoder); };
}

} // namespace kinoloom
