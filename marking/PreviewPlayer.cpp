/*
 * Steps the marking-path preview one segment at a time. The caller keeps next between calls; Step
 * searches from it, records the segment in the state and moves next past it.
 */
#include "PreviewPlayer.h"

#include <algorithm>

namespace kvt::preview {

tagPreviewState& State()
{
    static tagPreviewState s;
    return s;
}

// Inverse of SpeedDown on the ladder: 150 gives 100, 20 gives 10, 10 gives 9. A delay of 1 or
// above 500 comes back unchanged.
int SpeedUp(int delay)
{
    if (delay >= 2 && delay <= 10)
        return delay - 1;
    if (delay >= 11 && delay <= 100)
        return delay - 10;
    if (delay >= 101 && delay <= 500)
        return delay - 50;
    return delay;
}

int SpeedDown(int delay)
{
    if (delay < 10)
        return delay + 1;
    if (delay < 100)
        return delay + 10;
    return delay >= 500 ? delay : std::min(delay + 50, 500);
}

int NextSegment(const std::vector<tagPreviewPoint>& pts, int from)
{
    // Starting at 1 or later keeps pts[i - 1] inside the vector.
    for (size_t i = size_t(from < 1 ? 1 : from); i < pts.size(); ++i)
        if (pts[i].path == pts[i - 1].path)
            return int(i);
    return 0;
}

int Step(const std::vector<tagPreviewPoint>& pts, tagPreviewState& st, int& next)
{
    if (st.nState != PREVIEW_RUNNING)
        return 0;
    const int i = NextSegment(pts, next);
    if (i == 0) {
        // A path that ends in a lone point finishes too.
        if (!pts.empty()) {
            st.nState = PREVIEW_FINISHED;
            st.nIndex = 1;
        }
        return 0;
    }
    st.nIndex = i;
    next = i + 1;
    return i;
}

}  // namespace kvt::preview
