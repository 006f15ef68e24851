// Inverse copies of barcodes: the same code with bars and spaces swapped, for
// marking on light and dark material from one drawing.
#include "Fonts.h"
#include "OrvCADDoc.h"
#include "UndoRecords.h"

bool COrvCADDoc::CanAddInverseCode(const CBaseShape* shape)
{
    const auto* t = dynamic_cast<const CFonts*>(shape);
    return t && !t->IsLocked() && t->GetShapeKind() == CAD_SHAPE_TEXT && t->GetTextKind() == TEXT_KIND_BARCODE &&
           t->m_nInversePair == 0;
}

int COrvCADDoc::AddInverseCodes(const std::vector<CBaseShape*>& shapes)
{
    int made = 0;
    for (CBaseShape* s : shapes) {
        if (!CanAddInverseCode(s))
            continue;
        auto* src = static_cast<CFonts*>(s);
        std::unique_ptr<CFonts> copy(static_cast<CFonts*>(src->Clone()));
        tagFontsData d(*src);
        d.cp.bInverse = !d.cp.bInverse;
        // The copy lies on the source: its plain-text line would be marked twice.
        d.cp.bShowText = 0;
        copy->SetCaption(src->GetCaption() + L"(R)");
        std::unique_ptr<VARTEXT_PAR> vp(d.vp.Clone());
        copy->SetFonts(d.text, d.value, d.font, d.fp, d.cp, *vp, 0, 1, false);
        src->m_nInversePair = copy->m_nInversePair = 1;
        src->m_guidInversePair = copy->GetBaseID();
        copy->m_guidInversePair = src->GetBaseID();
        copy->SetSelectFlag(0, false);
        CFonts* added = copy.get();
        AddShape(std::move(copy));
        AddNewShape(added);
        AddUndoItem(new CUND_Create(added, GetShapeVector()));
        ++made;
    }
    if (made)
        Redraw();
    return made;
}
