/*
 * Caches one thumbnail image, rereading it only when the path or the file's modification time
 * changes; the first call always reads. The optional flag reports whether this call reread the
 * image.
 */
#include "ui/media/ThumbnailFile.h"

#include "ui/components/MediaThumbnail.h"

#include <QFileInfo>

namespace kinoloom {

const QImage &ThumbnailFile::image(const QString &path, bool *changed)
{
    // An empty path gives a null time without asking the file system.
    const QDateTime modified = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    const bool stale = !m_read || path != m_path || modified != m_modified;
    if (stale) {
        m_read = true;
        m_path = path;
        m_modified = modified;
        m_image = MediaThumbnail::readPicture(path);
    }
    if (changed)
        *changed = stale;
    return m_image;
}

} // namespace kinoloom
