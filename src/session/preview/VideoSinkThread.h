#pragma once

class QVideoSink;

namespace kinoloom::VideoSinkThread {

// Video sinks made on a thread of their own, which does nothing but take their frames.
//
// Qt 6.4's GStreamer video output hands each frame to the thread its sink was made on, and waits
// up to 300 ms for that thread to take it while GStreamer's lock on the sink is held. A sink made
// on the main thread turns every pause, seek or stop asked there while a frame is on its way into
// a wait for the frame the main thread cannot take meanwhile: 300 ms of a frozen window at each
// preview's first pause. Made here, the sink's frames are taken while the main thread waits, and
// come to it through the sink's videoFrameChanged as queued calls.
//
// Main thread only.

// A new sink, on the sinks' thread (started with the first).
QVideoSink *make();
// Deletes `sink`, which no player uses any more, on its thread; returns once it is gone.
void release(QVideoSink *sink);

} // namespace kinoloom::VideoSinkThread
