#include "FilledPars.h"

#include "IniFile.h"

namespace {
const wchar_t* const kSection = L"FILLPARA";

CString Key(const wchar_t* name, int set)
{
    CString k;
    k.Format(L"%s%d", name, set);
    return k;
}
} // namespace

bool FILLED_PARS::ReadFromIni(CIniFile* ini)
{
    if (!ini)
        return false;
    const FILLED_PARS def;
    nOutline = ini->GetInt(kSection, L"OUTLINE", def.nOutline);
    nOutlineFirst = ini->GetInt(kSection, L"OUTLINEFIRST", def.nOutlineFirst);
    nKeepSeparate = ini->GetInt(kSection, L"KEEPSEPERATE", def.nKeepSeparate);
    for (int i = 0; i < FILL_HATCH_SETS; ++i) {
        tagHatchSet& s = sets[i];
        s.bEnable = ini->GetInt(kSection, Key(L"ENABLE", i), def.sets[i].bEnable);
        s.nAngleStepOption = ini->GetInt(kSection, Key(L"ANGLESTEPON", i), def.sets[i].nAngleStepOption);
        s.dAngleStep = ini->GetFloat(kSection, Key(L"ANGLESTEP", i), float(def.sets[i].dAngleStep));
        s.dAngle = ini->GetFloat(kSection, Key(L"ANGLE", i), float(def.sets[i].dAngle));
        s.dSpacing = ini->GetFloat(kSection, Key(L"SPACE", i), float(def.sets[i].dSpacing));
        s.dEdgeOffset = ini->GetFloat(kSection, Key(L"EDGEOFFSET", i), float(def.sets[i].dEdgeOffset));
        s.nBidirectional = ini->GetInt(kSection, Key(L"BIDIR", i), def.sets[i].nBidirectional);
        // A spacing the hatch cannot use falls back to the default.
        if (!(s.dSpacing > 1e-4) || s.dSpacing > 1000)
            s.dSpacing = def.sets[i].dSpacing;
    }
    return true;
}

bool FILLED_PARS::SaveToIni(CIniFile* ini) const
{
    if (!ini)
        return false;
    ini->SetInt(kSection, L"OUTLINE", nOutline);
    ini->SetInt(kSection, L"OUTLINEFIRST", nOutlineFirst);
    ini->SetInt(kSection, L"KEEPSEPERATE", nKeepSeparate);
    for (int i = 0; i < FILL_HATCH_SETS; ++i) {
        const tagHatchSet& s = sets[i];
        ini->SetInt(kSection, Key(L"ENABLE", i), s.bEnable);
        ini->SetInt(kSection, Key(L"ANGLESTEPON", i), s.nAngleStepOption);
        ini->SetFloat(kSection, Key(L"ANGLESTEP", i), float(s.dAngleStep));
        ini->SetFloat(kSection, Key(L"ANGLE", i), float(s.dAngle));
        ini->SetFloat(kSection, Key(L"SPACE", i), float(s.dSpacing));
        ini->SetFloat(kSection, Key(L"EDGEOFFSET", i), float(s.dEdgeOffset));
        ini->SetInt(kSection, Key(L"BIDIR", i), s.nBidirectional);
    }
    return true;
}

bool FILLED_PARS::operator==(const FILLED_PARS& o) const
{
    if (nOutline != o.nOutline || nOutlineFirst != o.nOutlineFirst || nKeepSeparate != o.nKeepSeparate)
        return false;
    for (int i = 0; i < FILL_HATCH_SETS; ++i) {
        const tagHatchSet &a = sets[i], &b = o.sets[i];
        if (a.bEnable != b.bEnable || a.nAngleStepOption != b.nAngleStepOption || a.dAngleStep != b.dAngleStep ||
            a.dAngle != b.dAngle || a.dSpacing != b.dSpacing || a.dEdgeOffset != b.dEdgeOffset ||
            a.nBidirectional != b.nBidirectional)
            return false;
    }
    return true;
}
