/*
 * Holds the fixed lists of extensions Kinoloom imports, each built once as a function-local
 * static. It tells an image by its extension alone.
 */
#include "engine/media/MediaFileTypes.h"

#include "model/PathText.h"

namespace kinoloom::MediaFileTypes {

const QStringList &movieExtensions()
{
    // Entries are lower case only, so callers must lower an extension before comparing, as isImage
    // does.
    static const QStringList extensions{
        QStringLiteral("mp4"),  QStringLiteral("mov"), QStringLiteral("m4v"),
        QStringLiteral("mkv"),  QStringLiteral("avi"), QStringLiteral("mts"),
        QStringLiteral("m2ts"), QStringLiteral("mxf"), QStringLiteral("webm"),
    };
    return extensions;
}

const QStringList &imageExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("heic"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                        QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("tga"),
                                        QStringLiteral("ppm"),  QStringLiteral("pgm"),  QStringLiteral("pbm"),
                                        QStringLiteral("pnm"),  QStringLiteral("qoi"),  QStringLiteral("jxl")};
    return extensions;
}

const QStringList &importableExtensions()
{
    // Built once on first use from the two lists above, so movies stay ahead of images and
    // additions to either list carry over.
    static const QStringList extensions = movieExtensions() + imageExtensions();
    return extensions;
}

bool isImage(const QString &path)
{
    // The extension is lowered first, so "IMG_1.JPG" counts as an image. A name without an
    // extension does not.
    return imageExtensions().contains(path::extension(path).toLower());
}

} // namespace kinoloom::MediaFileTypes
