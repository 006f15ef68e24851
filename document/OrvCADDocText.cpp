// Text edits: split a text into one text per character, change the text of
// every text that shows a given text.
#include <QPolygonF>

#include "Fonts.h"
#include "OrvCADDoc.h"
#include "UndoRecords.h"

int COrvCADDoc::SplitText()
{
    std::vector<CBaseShape*> sources;
    std::vector<CBaseShape*> made;
    tagUndoShapeLists* p = BeginListEdit();
    for (CBaseShape* s : GetSelShapeArray()) {
        auto* text = dynamic_cast<CFonts*>(s);
        if (!text || !s->IsSelected() || s->IsLocked())
            continue;
        const tagFontsData d(*text);
        FILLED_PARS fill;
        const bool filled = text->GetFillParam(fill);
        for (const FONTSCHAR& c : text->GetChars()) {
            if (CString(c.Name).Trim().IsEmpty() || c.vecPoints.empty())
                continue;
            QPolygonF glyph;
            for (const tagPOINTF& pt : c.vecPoints)
                glyph << QPointF(pt.x, pt.y);
            const QRectF at = text->GetPlacement().map(glyph).boundingRect();
            auto* one = static_cast<CFonts*>(text->Clone());
            VARTEXT_PAR vp = d.vp;
            vp.nMode = 0;  // one character is no longer a variable text
            one->FreeAll();
            one->SetFonts(c.Name, d.value, d.font, d.fp, d.cp, vp, 0, 1, false);
            // The same glyph under the same placement: its box tells the
            // shift (a box's Y is its upper edge, y grows upwards).
            const Gdiplus::RectF r = one->GetRectangle();
            one->Move(float(at.left()) - r.X, float(at.bottom()) - r.Y);
            if (filled)
                one->SetFontFill(fill, true, true);
            one->SetSelectFlag(0, true);
            ShapeList().push_back(one);
            AddNewShape(one);
            made.push_back(one);
        }
        sources.push_back(s);
    }
    if (made.empty()) {
        delete p;
    } else {
        for (CBaseShape* s : sources)
            s->SetSelectFlag(0, true);
        RemoveShapes(sources);
        p->vecShapes = made;
        BackupShapeList(p->listAfter);
        AddUndoItem(new CUND_SplitText(p));
    }
    ClearSelection();
    AfterStructureEdit();
    return int(made.size());
}

void COrvCADDoc::SetTextContent(CString strOld, CString strNew)
{
    if (strOld.IsEmpty() || strNew.IsEmpty() || strOld == strNew)
        return;
    for (CBaseShape* s : GetShapeVector()) {
        auto* text = dynamic_cast<CFonts*>(s);
        if (!text || text->GetText() != strOld)
            continue;
        const tagFontsData d(*text);
        auto* p = new tagUndoTextChange;
        p->vecGUID.push_back(s->GetBaseID());
        const Gdiplus::RectF before = s->GetRectangle();
        // The placement (mirroring included) stays with the text.
        text->SetFonts(strNew, d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
        const Gdiplus::RectF after = s->GetRectangle();
        p->nNewValue = p->nOldValue = d.value;
        p->strNewFont = p->strOldFont = d.font;
        p->strNewText = strNew;
        p->strOldText = strOld;
        p->fpNew = p->fpOld = d.fp;
        p->cpNew = p->cpOld = d.cp;
        p->fNewX = after.X;
        p->fNewY = after.Y;
        p->fOldX = before.X;
        p->fOldY = before.Y;
        AddUndoItem(new CUND_Fonts(p));
    }
    UpdateSelectionRect();
    Redraw();
}
