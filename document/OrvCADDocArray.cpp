// Array copies of the selection: a grid of columns and rows, or copies
// around a circle. The source keeps the array's values and (when linked)
// its copies' GUIDs, so that running the array again replaces them; texts
// with serial numbers, VINs, file lines or database rows step per copy.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "Fonts.h"
#include "OrvCADDoc.h"
#include "UndoRecords.h"
#include "VarTextWriteBack.h"

namespace {

// More copies than any marking field holds would only exhaust the memory.
constexpr long long kMaxArrayCells = 10000000;

CFonts* VarText(CBaseShape* s)
{
    auto* t = s->GetShapeKind() == CAD_SHAPE_TEXT ? dynamic_cast<CFonts*>(s) : nullptr;
    return t && t->IsVarText() ? t : nullptr;
}

bool Steps(int type)
{
    return type == VARTEXT_ITEM_SERIAL || type == VARTEXT_ITEM_CARVIN || type == VARTEXT_ITEM_TEXT_FILES ||
           type == VARTEXT_ITEM_DATABASE;
}

// Moves a part on by n steps of its kind (n < 0 leaves it) from what it shows.
void StepPart(TEXT_BASE_PAR& part, int n)
{
    if (n <= 0)
        return;
    if (auto* sn = dynamic_cast<TEXT_SN_PAR*>(&part)) {
        sn->strText2 = sn->SnPlus(n, true);
    } else if (auto* vin = dynamic_cast<TEXT_CARVIN_PAR*>(&part)) {
        vin->strText2 = vin->CarSnPlus(n, true);
    } else if (auto* file = dynamic_cast<TEXT_FILES_PAR*>(&part)) {
        file->GetTxtLine(n);
    } else if (auto* sql = dynamic_cast<TEXT_SQL_PAR*>(&part)) {
        sql->SetStartPos(sql->nStartPos + n);
        sql->ProduceText(false);
    }
}

// Moves a part of an array copy on by n steps from what the part before it
// (the same part of the copy before) shows. True when the part's text is
// then what it makes, so that it need not make it again.
bool StepOnFrom(TEXT_BASE_PAR& part, const TEXT_BASE_PAR& before, int n)
{
    if (part.nType != before.nType)
        return false;
    if (auto* sn = dynamic_cast<TEXT_SN_PAR*>(&part)) {
        // The value the copy before holds is the one its text shows; taken
        // as a value, not read back from the text, so that a serial of more
        // digits than a number reads still steps on.
        sn->llCurrent = sn->Advance(static_cast<const TEXT_SN_PAR&>(before).llCurrent, n);
        sn->strText = sn->strText2 = sn->Format(sn->llCurrent);
        return true;
    }
    part.strText = before.strText;
    if (auto* f = dynamic_cast<TEXT_FILES_PAR*>(&part))
        f->strPos = static_cast<const TEXT_FILES_PAR&>(before).strPos;
    if (auto* q = dynamic_cast<TEXT_SQL_PAR*>(&part))
        q->nStartPos = static_cast<const TEXT_SQL_PAR&>(before).nStartPos;
    StepPart(part, n);
    return false;
}

}  // namespace

CString COrvCADDoc::ParseNumberList(int index, CString list, float& value)
{
    value = 0;
    if (index < 0)
        return CString();
    // Past the end the last item counts.
    for (; index > 0; --index) {
        const int comma = list.Find(L',');
        if (comma < 0)
            break;
        list = list.Mid(comma + 1);
    }
    const int comma = list.Find(L',');
    CString item = comma > 0 ? list.Left(comma) : list;
    value = float(std::wcstod(item.GetString(), nullptr));
    if (!std::isfinite(value))
        value = 0;
    return item;
}

std::vector<CBaseShape*> COrvCADDoc::StartArray(const tagArrayPar& par)
{
    std::vector<CBaseShape*> sources;
    for (CBaseShape* s : GetSelShapeArray()) {
        if (s->IsLocked())
            continue;
        // The shape and its earlier copies leave the list (the record keeps
        // them); a copy of it is the new source.
        DeleteShapeByUUID(s->GetBaseID());
        for (const GUID& id : s->m_vecLinkGUID)
            DeleteShapeByUUID(id);
        CBaseShape* src = s->Clone();
        src->m_vecLinkGUID.clear();
        src->SetArrayPar(par);
        sources.push_back(src);
    }
    ClearSelection();
    for (CBaseShape* src : sources) {
        AppendToList(src);
        SelectShape(src, false);
        AddNewShape(src);
    }
    return sources;
}

CBaseShape* COrvCADDoc::AddArrayCopy(CBaseShape* src, int bLink, int bSameText, tagUndoShapeLists& rec,
                                     const CBaseShape* pattern)
{
    src->m_bFollow = BYTE(bLink ? 1 : 0);
    CBaseShape* copy = (pattern ? pattern : src)->Clone();
    copy->SetSelectFlag(0, false);
    copy->m_vecLinkGUID.clear();
    copy->m_bFollow = 0;
    copy->m_nSameText = bSameText;
    if (bLink) {
        src->m_vecLinkGUID.push_back(copy->GetBaseID());
        copy->m_nLinkFlag = 1;
        copy->m_guidMaster = src->GetBaseID();
        copy->SetParentBaseID(src->GetBaseID());
    }
    AppendToList(copy);
    AddNewShape(copy);
    rec.vecShapes.push_back(copy);
    return copy;
}

int COrvCADDoc::ArrayCopiesWithText(int bLink, int bSameText, int bEdgeSpace, int nColumns, int nRows, float fSpaceX,
                                    float fSpaceY, int bColumnFirst, int bSerpentine, CString strGapX, CString strGapY)
{
    // No cell means no copies and a serial that would stop stepping.
    if (nColumns < 1 || nRows < 1 || (long long)nColumns * nRows > kMaxArrayCells || UnlockedSelection().empty())
        return -1;
    Gdiplus::RectF box;
    GetListBounds(box, UnlockedSelection());
    const int cells = nColumns * nRows;
    // With edge spacing the spacing is between the shapes' edges; a gap
    // list gives each gap of its axis in turn.
    const bool listX = bEdgeSpace && !strGapX.IsEmpty(), listY = bEdgeSpace && !strGapY.IsEmpty();
    auto step = [&](float space, float size, bool list) {
        if (!bEdgeSpace)
            return space;
        if (list)
            return size;
        return space < 0 ? space - size : space + size;
    };
    const float stepX = step(fSpaceX, box.Width, listX), stepY = step(fSpaceY, box.Height, listY);
    auto offset = [&](int n, float stepLen, bool list, const CString& gaps) {
        if (!list)
            return n * stepLen;
        float sum = 0;
        for (int j = 0; j < n; ++j) {
            float gap = 0;
            ParseNumberList(j, gaps, gap);
            sum += gap < 0 ? gap - stepLen : gap + stepLen;
        }
        return sum;
    };

    tagArrayPar par;
    par.nKind = 0;
    par.bSameText = BYTE(bSameText ? 1 : 0);
    par.bColumnFirst = bColumnFirst;
    par.bSerpentine = bSerpentine;
    par.nColumns = nColumns;
    par.nRows = nRows;
    par.fSpaceX = fSpaceX;
    par.fSpaceY = fSpaceY;
    par.bEdgeSpace = bEdgeSpace;
    tagUndoShapeLists* p = BeginListEdit();
    const std::vector<CBaseShape*> sources = StartArray(par);
    for (CBaseShape* src : sources) {
        // Each copy marks its own values: the source steps over all of them.
        std::vector<int> increments;
        if (CFonts* t = VarText(src); t && !bSameText) {
            tagFontsData d(*t);
            for (auto& part : d.vp.vecParts) {
                increments.push_back(part ? part->nIncrement : 0);
                if (part && Steps(part->nType))
                    part->nIncrement = part->nIncrement ? part->nIncrement * cells : cells;
            }
            WriteBackVarText(*t, d);
        }
        // A copy whose parts step is laid out anew at once: it is cloned
        // from the source without its outlines, so they are not copied for
        // nothing (and the same once more per copy).
        std::unique_ptr<CFonts> pattern;
        if (CFonts* t = VarText(src);
            t && !bSameText &&
            std::any_of(t->GetVartextPar().vecParts.begin(), t->GetVartextPar().vecParts.end(),
                        [](const auto& part) { return part && Steps(part->nType); })) {
            pattern.reset(static_cast<CFonts*>(t->Clone()));
            pattern->FreeAll();
        }
        CBaseShape* prev = src;
        for (int i = 1; i < cells; ++i) {
            int col, row;
            if (bColumnFirst) {
                col = i / nRows;
                row = i % nRows;
                if (bSerpentine && col % 2)
                    row = nRows - row - 1;
            } else {
                row = i / nColumns;
                col = i % nColumns;
                if (bSerpentine && row % 2)
                    col = nColumns - col - 1;
            }
            CBaseShape* copy = AddArrayCopy(src, bLink, bSameText, *p, pattern.get());
            copy->Move(offset(col, stepX, listX, strGapX), offset(row, stepY, listY, strGapY));
            // Each copy shows the values of the one before it, stepped once
            // by the source's own increment, and is laid out at once.
            if (pattern) {
                const VARTEXT_PAR& before = static_cast<CFonts*>(prev)->GetVartextPar();
                static_cast<CFonts*>(copy)->EditVarParts(
                    [&](VARTEXT_PAR& vp) {
                        CString text;
                        for (size_t k = 0; k < vp.vecParts.size(); ++k) {
                            TEXT_BASE_PAR* part = vp.vecParts[k].get();
                            if (!part)
                                continue;
                            if (Steps(part->nType) && k < before.vecParts.size() && before.vecParts[k] &&
                                StepOnFrom(*part, *before.vecParts[k],
                                           k < increments.size() && increments[k] > 0 ? increments[k] : 1))
                                text += part->strText;
                            else
                                text += part->ProduceText(true);
                        }
                        return text;
                    },
                    static_cast<const CFonts*>(prev));
            }
            prev = copy;
        }
    }
    EndListEdit(p, new CUND_Array(p));
    return 0;
}

int COrvCADDoc::ArrayCopies(int bLink, int bSameText, bool bReverse, int nCount, double dRadius, double dStartAngle,
                            double dStepAngle, int bKeepOrientation)
{
    if (nCount < 1 || nCount > kMaxArrayCells || UnlockedSelection().empty())
        return -1;
    Gdiplus::RectF box;
    GetListBounds(box, UnlockedSelection());
    const tagPOINTF c{box.X + box.Width / 2, box.Y - box.Height / 2};
    const double r = dRadius < 0 ? 0 : dRadius;
    const double a = dStartAngle * M_PI / 180;
    // The selection sits on the circle at the start angle.
    const tagPOINTF centre{float(c.x - std::cos(a) * r), float(c.y - std::sin(a) * r)};

    tagArrayPar par;
    par.nKind = 1;
    par.bSameText = BYTE(bSameText ? 1 : 0);
    par.bReverse = bReverse ? 1 : 0;
    par.nCount = nCount;
    par.fRadius = float(r);
    par.fStartAngle = float(dStartAngle);
    par.fStepAngle = float(dStepAngle);
    par.bKeepOrientation = bKeepOrientation;
    tagUndoShapeLists* p = BeginListEdit();
    const std::vector<CBaseShape*> sources = StartArray(par);
    for (CBaseShape* src : sources) {
        // The source is the first of the count places; each copy steps
        // its texts by its place, and all of them by the count per mark.
        if (CFonts* t = VarText(src); t && !bSameText) {
            tagFontsData d(*t);
            for (auto& part : d.vp.vecParts)
                if (part && Steps(part->nType))
                    part->nIncrement = nCount;
            WriteBackVarText(*t, d);
        }
        for (int i = 1; i < nCount; ++i) {
            CBaseShape* copy = AddArrayCopy(src, bLink, bSameText, *p);
            if (CFonts* t = VarText(copy); t && !bSameText) {
                tagFontsData d(*t);
                for (auto& part : d.vp.vecParts)
                    if (part && Steps(part->nType))
                        StepPart(*part, i);
                WriteBackVarText(*t, d);
            }
            const double turn = (bReverse ? -1 : 1) * i * dStepAngle;
            if (bKeepOrientation) {
                tagPOINTF moved = c;
                CBaseShape::PointfRotate(moved, centre, turn);
                copy->Move(moved.x - c.x, moved.y - c.y);
            } else {
                copy->Rotate(centre.x, centre.y, turn);
            }
        }
    }
    EndListEdit(p, new CUND_Array(p));
    return 0;
}
