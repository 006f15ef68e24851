// Payloads of the undo records. A record takes ownership of its payload;
// the shape pointers inside are references (see Core.h).
#pragma once

#include <vector>

#include "BaseShape.h"
#include "CodebarPar.h"
#include "FilledPars.h"
#include "FontsPar.h"
#include "VartextPar.h"

class CFonts;
class CFilledShape;

// What a structural edit changed in the shape list: the shapes taken out
// (with their places in the list before) and the shapes put in (with their
// places in the list after), each in ascending order. A shape moved in the
// order is in both. Records keep this instead of whole lists.
struct tagShapeListDiff {
    std::vector<std::pair<size_t, CBaseShape*>> vecRemoved;
    std::vector<std::pair<size_t, CBaseShape*>> vecAdded;
    bool bValid = false;  // set once the change is known
};

// Callers may fill the two lists (full snapshots); the record turns them into
// a diff when the edit is complete and keeps only that. An edit that knows
// its change fills diff directly and leaves the lists empty.
struct tagUndoShapeLists {
    std::vector<CBaseShape*> listBefore;
    std::vector<CBaseShape*> listAfter;
    tagShapeListDiff diff;
    std::vector<CBaseShape*> vecShapes;  // taken out or created
    CBaseShape* pNewGroup = nullptr;
};

struct tagUndoShapeParams {
    std::vector<GUID> vecGUID;
    float fX = 0, fY = 0;                 // move: dx, dy; others: the reference point
    double dA = 0, dB = 0;                // rotate: angle; zoom/slope: x and y values
    unsigned int nFlags = 0;              // mirror flags
    std::vector<float> vecOffX, vecOffY;  // align/distribute: one pair per GUID; rotate, zoom: each centre
    // arcs: start, end; corners: four radii; circles: centre x, y, radius,
    // start angle; polygons: sides; pens, element values and text members:
    // one new value, one old value per GUID
    std::vector<double> vecNew, vecOld;
};

class CCombineShape;

// The combined shape and the sub-curve taken out of it (where it stood).
struct tagUndoCombineSub {
    CCombineShape* pCombine = nullptr;
    CBaseShape* pSub = nullptr;
    size_t nIndex = size_t(-1);  // end of the children when unknown
};

struct tagUndoToCurve {
    CBaseShape* pOld = nullptr;
    CBaseShape* pNew = nullptr;
    std::vector<CBaseShape*> vecBasic;
};

struct tagUndoTextChange {
    std::vector<GUID> vecGUID;
    int nNewValue = 0, nOldValue = 0;
    CString strNewFont, strNewText, strOldFont, strOldText;
    FONTS_PAR fpNew, fpOld;
    CODEBAR_PAR cpNew, cpOld;
    VARTEXT_PAR vpNew, vpOld;
    bool bVarText = false;  // the variable-text parts changed too (else the text keeps its own)
    float fNewX = 0, fNewY = 0, fOldX = 0, fOldY = 0;
};

struct tagUndoFill {
    std::vector<CBaseShape*> listBefore, listAfter;  // both empty: the list is unchanged
    tagShapeListDiff diff;
    FILLED_PARS par;
    std::vector<CBaseShape*> vecShapes;
    CFilledShape* pFilled = nullptr;
};

struct tagUndoFontFill {
    std::vector<CBaseShape*> listBefore, listAfter;  // both empty: the list is unchanged
    tagShapeListDiff diff;
    FILLED_PARS parOld;
    bool bHadFill = false;
    bool bNewFill = true;
    FILLED_PARS parNew;
    CFonts* pText = nullptr;
};

struct tagUndoSetFill {
    FILLED_PARS parOld, parNew;
    CBaseShape* pShape = nullptr;  // a filled shape or a text
    // A text's fill before and after (a text may gain or lose its fill).
    bool bHadFill = true, bNewFill = true;
};

struct tagUndoMultiFill {
    std::vector<CBaseShape*> listBefore, listAfter;  // both empty: the list is unchanged
    tagShapeListDiff diff;
    std::vector<tagUndoSetFill> vecSetFill;
};
