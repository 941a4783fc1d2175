/*
 * Declares the production RenderPipeline, which overrides each of its members, including
 * trimCache, whose base version does nothing.
 */
#pragma once

#include "session/platform/RenderPipeline.h"

namespace kinoloom {

// The render engine itself: forwards every call to a Pipeline made from the setup.
class LivePipeline final : public RenderPipeline
{
public:
    explicit LivePipeline(PipelineSetup setup);
    // Defaulted in the .cpp, where Engine is complete, because unique_ptr must be able to delete
    // it.
    ~LivePipeline() override;

    StudioProject prepare(const StudioProject &project, const QString &root,
                          const std::function<void(const MediaAsset &)> &completed) const override;
    ExportRecord render(const StudioProject &project, const QString &root, bool isShort, bool preview) const override;
    std::optional<DiskSpaceCheck> diskSpaceCheck(const StudioProject &project, const QString &root,
                                                 bool preview) const override;
    void clearCache(const QString &root, const std::optional<QString> &finalOutputPath) const override;
    void trimCache(const QString &root, const QStringList &kept) const override;

    static PipelineFactory factory();

private:
    // Kept incomplete here, so the engine's Pipeline header is included only by the .cpp.
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace kinoloom
