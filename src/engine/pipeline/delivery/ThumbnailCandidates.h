#pragma once

#include "engine/media/ColourCoding.h"
#include "engine/media/ThumbnailCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kinoloom {

struct RenderPlan;

// The eight candidates of an output and how each is taken: the moments, their files in the job
// folder, and the picture's size, coding and quality (thumbnailCommand and its kin).
struct ThumbnailCandidates
{
    QList<ThumbnailMoment> moments;
    QString size = QStringLiteral("1280:-2");
    ColourCoding film;
    QStringList quality{QStringLiteral("-q:v"), QStringLiteral("3")};

    ThumbnailCandidates(const RenderPlan &plan, const QString &job);

    QStringList files() const;
};

} // namespace kinoloom
