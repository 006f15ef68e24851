// CDrawDxfEntity: reader of DXF drawings (through dxflib): lines, points,
// arcs, circles, ellipses, polylines and light-weight polylines with bulges,
// splines, solids and traces, texts as outlines, blocks placed by inserts
// (with their scale, rotation and arrays). Hatches and dimensions are passed over.
#pragma once

#include "String.h"

class CGroupShape;

class CDrawDxfEntity {
public:
    // Fills group (not owned) with the drawing in millimetres (bInch: the
    // file's unit is the inch); bPreview: for a preview only (read the same).
    // False, with the group unchanged and GetVectorReadError saying why,
    // when the file cannot be read or holds nothing.
    static bool InitPara(const CString& path, CGroupShape* group, bool bInch, bool bPreview);
};
