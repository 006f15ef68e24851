// The marking-path preview's animation state: which segment is drawn next,
// the delay after each segment and whether it runs, kept for the whole run
// so that the chosen speed outlives one preview. Segment i joins point i - 1
// and point i of one polyline; a change of polyline is no segment and costs
// no time.
#pragma once

#include <vector>

#include "PreviewPoint.h"

#define PREVIEW_RUNNING 0
#define PREVIEW_PAUSED 1
#define PREVIEW_STOPPED 2
#define PREVIEW_FINISHED 999

struct tagPreviewState {
    int nIndex = 1;   // the segment being drawn, or drawn next
    int nDelay = 50;  // milliseconds after each drawn segment
    int nState = PREVIEW_RUNNING;
};

namespace kvt::preview {
// The process-wide state (UI thread only).
tagPreviewState& State();
// The delay ladder 1..10, 20..100, 150..500.
int SpeedUp(int delay);
int SpeedDown(int delay);
// The first segment at or after from; 0 when there is none.
int NextSegment(const std::vector<tagPreviewPoint>& pts, int from);
// One step of the animation: the segment to draw now (index set to it), or 0
// when nothing is to be drawn: paused, stopped, or at the end of the path
// (then finished with the index back at 1; an empty path never finishes).
int Step(const std::vector<tagPreviewPoint>& pts, tagPreviewState& st, int& next);
}  // namespace kvt::preview
