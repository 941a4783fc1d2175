#include "session/StudioModel.h"

#include "session/preview/PlaybackProxy.h"

namespace kinoloom {

void StudioModel::tidyCaches(const QString &root)
{
    // A copy outlives its preview only when a session ended without its end (a crash, a kill).
    PlaybackProxy::removeCopies(root, m_previewProxy);
}

} // namespace kinoloom
