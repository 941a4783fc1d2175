/*
 * Declares the production MediaEngine: a final class that holds one MediaService by value and
 * overrides each interface member with a plain forward.
 */
#pragma once

#include "engine/media/MediaService.h"
#include "session/platform/MediaEngine.h"

namespace kinoloom {

// The engine's media service itself.
class LiveMediaEngine final : public MediaEngine
{
public:
    LiveMediaEngine(const ToolPaths &tools, std::shared_ptr<ProcessRunner> runner);

    ProbeResult probe(const QString &path) const override;
    MediaAsset importAsset(const QString &source, const QString &root, bool copy,
                           bool middleFrameThumbnail) const override;
    QString importIdentity(const QString &path) const override;
    void generateThumbnail(const QString &source, const QString &destination, double duration, bool image,
                           bool middle) const override;
    QStringList dependencies() const override;
    ProbeResult validateMovie(const QString &path, int width, int height, bool lossless) const override;
    void requireUsableLUT(const QString &path) const override;

    // Matches MediaEngineFactory, so a session can be given this factory or a fake one.
    static MediaEngineFactory factory();

private:
    // Built once in the constructor and used by every call on this engine.
    MediaService m_service;
};

} // namespace kinoloom
