// CParseGerber: reader of Gerber RS-274X files (".gbr" and the board-layer
// family): draws as centre lines, arcs, regions as closed outlines, flashes
// as the outline of their aperture (circle, rectangle, obround, polygon).
#pragma once

#include "String.h"

class CGroupShape;

class CParseGerber {
public:
    // Fills group (not owned) with the drawing of the file; count: the shapes
    // made. False, with the group unchanged and GetVectorReadError saying
    // why, when the file cannot be read or holds nothing.
    bool ParseFile(const CString& path, CGroupShape* group, int& count);
};
