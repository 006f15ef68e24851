/*
 * Carries the hatch settings of a fill between memory and three outside forms: an INI section, a
 * 192-byte block per set, and the shape archive. Each form has a writer and a reader that must
 * agree on names, order and types, so a new field belongs in both of them and in the comparison.
 * The readers treat bad numbers differently: the INI reader falls back to defaults, the block
 * reader puts zero or the default spacing, and the archive reader reports a failure to the
 * archive.
 */
#include "FilledPars.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Format.h"
#include "IniFile.h"
#include "ShapeArchive.h"

namespace {
const wchar_t* const kSection = L"FILLPARA";

// The set's index goes straight after the name, so ANGLE of set 0 is stored as ANGLE0.
CString Key(const wchar_t* name, int set)
{
    CString k;
    k.Format(L"%s%d", name, set);
    return k;
}

// Doubles as text with all their digits, "." whatever the locale.
double GetDouble(CIniFile* ini, const CString& key, double def)
{
    const CString text = ini->GetString(kSection, key, L"");
    if (text.IsEmpty())
        return def;
    const wchar_t* end = nullptr;
    const double v = kvt::ParseDouble(text.GetString(), &end);
    // An unmoved end pointer means that nothing was parsed. Infinity and NaN are turned away too,
    // as they would spoil the hatch geometry later.
    return (end != text.GetString() && std::isfinite(v)) ? v : def;
}

void SetDouble(CIniFile* ini, const CString& key, double v)
{
    // Seventeen significant digits bring a double back bit for bit, so settings saved and read
    // again still compare equal.
    ini->SetString(kSection, key, CString(kvt::Format(L"%.17g", v).c_str()));
}
}  // namespace

bool FILLED_PARS::ReadFromIni(CIniFile* ini)
{
    if (!ini)
        return false;
    // A fresh object supplies the fallback for each key, so a missing entry gives the built-in
    // default and not the value held before the call.
    const FILLED_PARS def;
    nOutline = ini->GetInt(kSection, L"OUTLINE", def.nOutline);
    nOutlineFirst = ini->GetInt(kSection, L"OUTLINEFIRST", def.nOutlineFirst);
    // The spelling of this key is part of the stored format and must stay the same here and in
    // SaveToIni.
    nKeepSeparate = ini->GetInt(kSection, L"KEEPSEPERATE", def.nKeepSeparate);
    for (int i = 0; i < FILL_HATCH_SETS; ++i) {
        tagHatchSet& s = sets[i];
        s.bEnable = ini->GetInt(kSection, Key(L"ENABLE", i), def.sets[i].bEnable);
        s.nAngleStepOption = ini->GetInt(kSection, Key(L"ANGLESTEPON", i), def.sets[i].nAngleStepOption);
        s.dAngleStep = GetDouble(ini, Key(L"ANGLESTEP", i), def.sets[i].dAngleStep);
        s.dAngle = GetDouble(ini, Key(L"ANGLE", i), def.sets[i].dAngle);
        s.dSpacing = GetDouble(ini, Key(L"SPACE", i), def.sets[i].dSpacing);
        s.dEdgeOffset = GetDouble(ini, Key(L"EDGEOFFSET", i), def.sets[i].dEdgeOffset);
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
        SetDouble(ini, Key(L"ANGLESTEP", i), s.dAngleStep);
        SetDouble(ini, Key(L"ANGLE", i), s.dAngle);
        SetDouble(ini, Key(L"SPACE", i), s.dSpacing);
        SetDouble(ini, Key(L"EDGEOFFSET", i), s.dEdgeOffset);
        ini->SetInt(kSection, Key(L"BIDIR", i), s.nBidirectional);
    }
    return true;
}

// Doubles are compared exactly, without a tolerance, so the smallest change of an angle or spacing
// counts as a different setting.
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

// Block layout: enable, step option, bidirectional (int32 each), then angle
// step, angle, spacing, edge offset (doubles); the rest zero.
void FILLED_PARS::ToBlock(int n, unsigned char block[192]) const
{
    // Clearing comes before the range check, so an index outside the sets still gives a defined
    // block of zeros.
    std::memset(block, 0, 192);
    if (n < 0 || n >= FILL_HATCH_SETS)
        return;
    const tagHatchSet& s = sets[n];
    const int32_t ints[3] = {s.bEnable, s.nAngleStepOption, s.nBidirectional};
    const double dbls[4] = {s.dAngleStep, s.dAngle, s.dSpacing, s.dEdgeOffset};
    std::memcpy(block, ints, sizeof ints);
    // The doubles start at byte 12, which is not a multiple of 8, so they are copied bytewise and
    // not through a double pointer. The fields fill 12 + 32 = 44 bytes.
    std::memcpy(block + sizeof ints, dbls, sizeof dbls);
}

void FILLED_PARS::FromBlock(int n, const unsigned char block[192])
{
    // An index out of range leaves the object as it was.
    if (n < 0 || n >= FILL_HATCH_SETS)
        return;
    int32_t ints[3];
    double dbls[4];
    std::memcpy(ints, block, sizeof ints);
    std::memcpy(dbls, block + sizeof ints, sizeof dbls);
    tagHatchSet& s = sets[n];
    // Flags are reduced to 0 or 1, whatever nonzero value the block holds.
    s.bEnable = ints[0] != 0;
    s.nAngleStepOption = ints[1] != 0;
    s.nBidirectional = ints[2] != 0;
    // This must run before the spacing test below: a spacing of NaN or infinity becomes 0 here and
    // then gets the default there.
    for (double& d : dbls)
        if (!std::isfinite(d))
            d = 0;
    s.dAngleStep = dbls[0];
    s.dAngle = dbls[1];
    s.dSpacing = dbls[2] > 1e-4 ? dbls[2] : tagHatchSet().dSpacing;
    s.dEdgeOffset = dbls[3];
}

void FILLED_PARS::Write(CShapeArchiveOut& ar) const
{
    ar.I32(nOutline);
    ar.I32(nOutlineFirst);
    ar.I32(nKeepSeparate);
    // The bidirectional flag follows the doubles here, unlike in the block, where the three
    // integers stand together. Read takes the fields in this same order.
    for (const tagHatchSet& s : sets) {
        ar.I32(s.bEnable);
        ar.I32(s.nAngleStepOption);
        for (double v : {s.dAngleStep, s.dAngle, s.dSpacing, s.dEdgeOffset})
            ar.NumberF64(v);
        ar.I32(s.nBidirectional);
    }
}

bool FILLED_PARS::Read(CShapeArchiveIn& ar)
{
    nOutline = ar.I32();
    nOutlineFirst = ar.I32();
    nKeepSeparate = ar.I32();
    for (tagHatchSet& s : sets) {
        s.bEnable = ar.I32();
        s.nAngleStepOption = ar.I32();
        s.dAngleStep = ar.F64();
        s.dAngle = ar.F64();
        s.dSpacing = ar.F64();
        s.dEdgeOffset = ar.F64();
        s.nBidirectional = ar.I32();
        // Checked only after the set has been read in full. The fields are already overwritten by
        // then, so after a false return the object holds whatever was read.
        for (double v : {s.dAngleStep, s.dAngle, s.dSpacing, s.dEdgeOffset})
            if (!std::isfinite(v))
                ar.FailNumber("a fill parameter in the file is not a number");
    }
    return ar.Ok();
}
