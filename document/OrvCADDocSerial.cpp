// Serial-number steps and the database-text reset of the variable texts.
#include "Fonts.h"
#include "OrvCADDoc.h"
#include "ResetVarTxt.h"
#include "VarTextWriteBack.h"

void COrvCADDoc::StepSerialNumbers(int mode)
{
    // Every variable text steps, selected or not, locked or not: the marked
    // numbers must not repeat.
    for (CBaseShape* s : GetShapeVector()) {
        auto* t = s->GetShapeKind() == CAD_SHAPE_TEXT ? dynamic_cast<CFonts*>(s) : nullptr;
        if (!t || !t->IsVarText())
            continue;
        tagFontsData d(*t);
        d.vp.VarChangeSn(mode);
        WriteBackVarText(*t, d);
        SetSelectionRect(t->GetRectangle());
        Redraw();
    }
    CResetVarTxt::Instance()->SaveVarCurValue(GetShapeVector(), GetPathName());
}

void COrvCADDoc::ResetSqlTexts()
{
    for (CBaseShape* s : GetShapeVector()) {
        auto* t = dynamic_cast<CFonts*>(s);
        if (!t || s->IsLocked() || !t->IsVarText())
            continue;
        tagFontsData d(*t);
        for (auto& part : d.vp.vecParts)
            if (part->nType == VARTEXT_ITEM_DATABASE)
                if (auto* sql = dynamic_cast<TEXT_SQL_PAR*>(part.get()))
                    sql->bReset = 1;
        WriteBackVarText(*t, d);
        Redraw();
    }
    CResetVarTxt::Instance()->SaveVarCurValue(GetShapeVector(), GetPathName());
}
