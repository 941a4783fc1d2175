#pragma once

// A media engine whose import brings a clip in without FFmpeg: the real engine imports the first
// file once, and every later file takes that clip's facts and a copy of its thumbnail. An import of
// hundreds of clips then lasts seconds and costs little but the main thread's own work.

#include "model/PathText.h"
#include "model/json/Json.h"
#include "session/platform/LiveMediaEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <optional>

namespace kinoloom::bench {

class InstantMedia final : public MediaEngine
{
public:
    // The first clip imported, shared by the engines of every job.
    struct First
    {
        std::mutex lock;
        std::optional<MediaAsset> asset;
    };

    InstantMedia(std::unique_ptr<MediaEngine> live, std::shared_ptr<First> first)
        : m_live(std::move(live))
        , m_first(std::move(first))
    {
    }

    static MediaEngineFactory factory()
    {
        auto first = std::make_shared<First>();
        return [first](const ToolPaths &tools, std::shared_ptr<ProcessRunner> runner) -> std::unique_ptr<MediaEngine> {
            return std::make_unique<InstantMedia>(LiveMediaEngine::factory()(tools, std::move(runner)), first);
        };
    }

    MediaAsset importAsset(const QString &source, const QString &root, bool copy,
                           bool middleFrameThumbnail) const override
    {
        const std::lock_guard guard(m_first->lock);
        if (!m_first->asset || copy) {
            MediaAsset asset = m_live->importAsset(source, root, copy, middleFrameThumbnail);
            if (!m_first->asset)
                m_first->asset = asset;
            return asset;
        }
        MediaAsset asset = *m_first->asset;
        asset.id = QUuid::createUuid();
        asset.path = QFileInfo(source).absoluteFilePath();
        asset.name = path::lastComponent(asset.path);
        asset.importIdentity = m_live->importIdentity(asset.path);
        if (asset.thumbnail) {
            const QString thumbnail = QDir(root).absoluteFilePath(QStringLiteral("Cache/") + json::uuidText(asset.id)
                                                                  + QStringLiteral(".jpg"));
            QFile::copy(*asset.thumbnail, thumbnail);
            asset.thumbnail = thumbnail;
        }
        return asset;
    }

    ProbeResult probe(const QString &path) const override { return m_live->probe(path); }
    QString importIdentity(const QString &path) const override { return m_live->importIdentity(path); }
    void generateThumbnail(const QString &source, const QString &destination, double duration, bool image,
                           bool middle) const override
    {
        m_live->generateThumbnail(source, destination, duration, image, middle);
    }
    QStringList dependencies() const override { return m_live->dependencies(); }
    ProbeResult validateMovie(const QString &path, int width, int height, bool lossless) const override
    {
        return m_live->validateMovie(path, width, height, lossless);
    }
    void requireUsableLUT(const QString &path) const override { m_live->requireUsableLUT(path); }

private:
    std::unique_ptr<MediaEngine> m_live;
    std::shared_ptr<First> m_first;
};

} // namespace kinoloom::bench
