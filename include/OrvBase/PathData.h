// tagPathData and tagMarkDataPar: polylines with their pen, as the marking
// and the path preview take a shape apart.
#pragma once

#include <vector>

#include "ShapePoint.h"

struct tagPathData {
    int nPen = 0;
    int nFlag = 1;
    std::vector<std::vector<tagPOINTF>> vecPolys;
};

// GetMarkData: first the outline, then the hatch (fills only).
struct tagMarkDataPar {
    int nMode = 0;
    int nOutlineFirst = 1;
    std::vector<tagPathData> vecFirst;
    std::vector<tagPathData> vecSecond;
};
