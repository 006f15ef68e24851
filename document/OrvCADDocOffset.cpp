// The path offset at a click: each selected outline offset in or out by
// where the click lies, the results as new groups, one undo step.
#include <unordered_set>

#include "GroupShape.h"
#include "OrvCADDoc.h"
#include "ShapeOverlay.h"
#include "UndoRecords.h"

int COrvCADDoc::OffsetSelectionAtPoint(const tagPOINTF& pt, float fLength, bool bDeleteOld, bool bArcTransition)
{
    // In list order, as the shapes are marked.
    const std::vector<CBaseShape*> sel = UnlockedSelection();
    const std::unordered_set<CBaseShape*> chosen(sel.begin(), sel.end());
    std::vector<CBaseShape*> before;
    BackupShapeList(before);
    std::vector<CBaseShape*> after;
    std::vector<CGroupShape*> made;
    for (CBaseShape* s : before) {
        if (!chosen.count(s)) {
            after.push_back(s);
            continue;
        }
        const Gdiplus::RectF r = s->GetRectangle();
        const bool inside = pt.x >= r.X && pt.x <= r.X + r.Width && pt.y >= r.Y - r.Height && pt.y <= r.Y;
        CGroupShape* g = OffsetShapePath(s, inside ? -fLength : fLength, bArcTransition);
        // A shape whose offset gave nothing stays, whatever bDeleteOld says.
        if (!bDeleteOld || !g)
            after.push_back(s);
        if (g) {
            g->SetPen((unsigned char)s->GetPenIndex());
            made.push_back(g);
        }
    }
    if (made.empty())
        return 0;
    // The new groups follow the list; what went belongs to the undo record.
    after.insert(after.end(), made.begin(), made.end());
    ClearSelection();
    SetShapeVector(after);
    for (CGroupShape* g : made) {
        AddNewShape(g);
        AddNewShapes(g->GetMembers());
    }
    auto* p = new tagUndoShapeLists;
    p->listBefore = std::move(before);
    p->listAfter = std::move(after);
    p->pNewGroup = made.front();
    auto* rec = new CUND_Group(p);
    rec->SetVectorFile(true);
    AddUndoItem(rec);
    ForgetShapes();
    SelectShape(made.front(), false);
    RefreshObjectList();
    Redraw();
    return int(made.size());
}
