// CParserAIFile: reader of Adobe Illustrator files. Files from version 9 on
// are PDF inside: the path operators of the first page are read through
// qpdf; older files through a small reader of the same PostScript-style
// operators. It delivers raw points in typographic points, y up, and the
// polylines and curves they make.
#pragma once

#include <vector>

#include "ShapePoint.h"
#include "String.h"

class CGroupShape;

struct tagAIPT {
    tagPOINTF pt[4];     // 'L': a segment from pt[0] to pt[1]; 'c': a cubic pt[0] .. pt[3]
    unsigned char bNew;  // non-zero: this item starts a new path
    char cOp;            // 'L' line, 'c' cubic curve
    unsigned char pad[2];
};
static_assert(sizeof(tagAIPT) == 36, "tagAIPT is 36 bytes");

class CParserAIFile {
public:
    // False (GetVectorReadError says why) when the file cannot be read.
    bool ParseAI(const CString& path);
    void GetAiPoint(std::vector<tagAIPT>& out) const { out = m_vecPoints; }
    // The points read as polylines and curves of a new group (owned by the
    // caller), still in typographic points; null when the read was stopped
    // meanwhile (VectorReadStopped).
    CGroupShape* MakeGroup() const;

private:
    std::vector<tagAIPT> m_vecPoints;
};
