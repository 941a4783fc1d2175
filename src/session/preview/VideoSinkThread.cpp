#include "session/preview/VideoSinkThread.h"

#include <QObject>
#include <QThread>
#include <QVideoSink>

namespace kinoloom::VideoSinkThread {

namespace {

// An object on the sinks' thread, through which work is handed to it. The thread runs until the
// process ends: stopping it at exit would stop sinks that a player being torn down still uses.
QObject *sinkThread()
{
    static QObject *const anchor = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("Video sinks"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return anchor;
}

} // namespace

QVideoSink *make()
{
    QVideoSink *sink = nullptr;
    // The thread does nothing but hand frames over: this wait is its turn, well under a
    // millisecond.
    QMetaObject::invokeMethod(
        sinkThread(), [&sink] { sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    return sink;
}

void release(QVideoSink *sink)
{
    if (!sink)
        return;
    QMetaObject::invokeMethod(
        sinkThread(), [sink] { delete sink; }, Qt::BlockingQueuedConnection);
}

} // namespace kinoloom::VideoSinkThread
