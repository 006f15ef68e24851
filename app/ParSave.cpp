#include "ParSave.h"

#include <string>

namespace {
const wchar_t* const kDraw = L"DRAWPAR";

void SetBool(CIniFile& file, const wchar_t* key, BOOL value)
{
    file.SetInt(kDraw, key, value ? 1 : 0);
}

void SetColour(CIniFile& file, const wchar_t* key, DWORD value)
{
    file.SetString(kDraw, key, CString(std::to_wstring(value).c_str()));
}
}  // namespace

void SaveDrawPar(CIniFile& file, tagDrawPar& par)
{
    file.SetInt(kDraw, L"RoundWk", par.nRoundWk);
    file.SetInt(kDraw, L"ShowWk", par.nShowWk);
    file.SetInt(kDraw, L"ShowCrossLine", par.nShowCrossLine);
    file.SetInt(kDraw, L"ShowNoneShape", par.nShowNoneShape);
    file.SetFloat(kDraw, L"WkX", par.fWkX);
    file.SetFloat(kDraw, L"WkY", par.fWkY);
    file.SetFloat(kDraw, L"WkWidth", par.fWkWidth);
    file.SetFloat(kDraw, L"WkHeight", par.fWkHeight);
    file.SetInt(kDraw, L"PicLinePerMM", par.nPicLinePerMM);
    file.SetFloat(kDraw, L"NudgeDistance", par.fNudgeDistance);
    file.SetFloat(kDraw, L"BigNudgeScale", par.fBigNudgeScale);
    file.SetFloat(kDraw, L"Rotate", par.fRotate);
    file.SetInt(kDraw, L"Origin", par.nOrigin);
    file.SetFloat(kDraw, L"MoveRotateX", par.fMoveRotateX);
    file.SetFloat(kDraw, L"MoveRotateY", par.fMoveRotateY);
    file.SetFloat(kDraw, L"GridPlex", par.fGridPlex);
    file.SetInt(kDraw, L"EnableAlignHSpace", par.nEnableAlignHSpace);
    file.SetFloat(kDraw, L"AlignHSpace", par.fAlignHSpace);
    file.SetInt(kDraw, L"EnableAlignVSpace", par.nEnableAlignVSpace);
    file.SetFloat(kDraw, L"AlignVSpace", par.fAlignVSpace);
    SetBool(file, L"ShowRuler", par.bShowRuler);
    SetBool(file, L"ShowGrid", par.bShowGrid);
    SetBool(file, L"ShowGuideLine", par.bShowGuideLine);
    SetBool(file, L"ShowArrow", par.bShowArrow);
    SetBool(file, L"SnapGrid", par.bSnapGrid);
    SetBool(file, L"SnapGuideline", par.bSnapGuideline);
    SetBool(file, L"SnapObject", par.bSnapObject);
    SetColour(file, L"RGBBACKGROUND", par.rgbBackground);
    SetColour(file, L"RGBGRID", par.rgbGrid);
    SetColour(file, L"RGBWORKSPACE", par.rgbWorkspace);
    SetColour(file, L"RGBCENTERLINE", par.rgbCenterLine);
    SetColour(file, L"RGBGUIDESLINE", par.rgbGuidesLine);
    file.SetInt(kDraw, L"AutoSaveInterval", par.nAutoSaveInterval);
    file.SetFloat(kDraw, L"PasteDx", par.fPasteDx);
    file.SetFloat(kDraw, L"PasteDy", par.fPasteDy);
    file.SetFloat(kDraw, L"PasteOx", par.fPasteOx);
    file.SetFloat(kDraw, L"PasteOy", par.fPasteOy);
    file.SetFloat(kDraw, L"SmoothRatio", (float)par.dSmoothRatio);
    file.SetFloat(kDraw, L"SelectACC", par.fSelectACC);
    SetBool(file, L"StardardTextHeight", par.bStardardTextHeight);
}

void SaveAxisPar(CIniFile& file, CString section, unsigned axis, const tagAxisPar& par)
{
    const std::wstring n = std::to_wstring(axis);
    auto key = [&](const wchar_t* base) { return CString((base + n).c_str()); };
    file.SetInt(section, key(L"EAX_ENABLE"), par.wEnable);
    file.SetInt(section, key(L"EAX_ROTAXIS"), par.wRotAxis);
    file.SetInt(section, key(L"EAX_REVROT"), par.wRevRot);
    file.SetFloat(section, key(L"EAX_PPR"), (float)par.wPPR);
    file.SetFloat(section, key(L"EAX_LPR"), par.fLPR);
    file.SetFloat(section, key(L"EAX_MINCOORD"), par.fMinCoord);
    file.SetFloat(section, key(L"EAX_MAXCOORD"), par.fMaxCoord);
    file.SetFloat(section, key(L"EAX_MINPPS"), par.fMinPPS);
    file.SetFloat(section, key(L"EAX_MAXPPS"), par.fMaxPPS);
    file.SetFloat(section, key(L"EAX_RUNPPS"), par.fRunPPS);
    file.SetFloat(section, key(L"EAX_STTPPS"), par.fSttPPS);
    file.SetFloat(section, key(L"EAX_ACCTIME"), par.fAccTime);
    file.SetInt(section, key(L"EAX_ZEROTYPE"), par.wZeroType);
    file.SetInt(section, key(L"EAX_BHREVROTATE"), par.wBHRevRotate);
    file.SetFloat(section, key(L"EAX_ZEROPPS"), par.fZeroPPS);
    file.SetInt(section, key(L"EAX_TIMEOUT"), (int)par.fTimeout);
    file.SetInt(section, key(L"EAX_ACCUR2ZERO"), par.wAccur2Zero);
    file.SetFloat(section, key(L"EAX_PPDEC"), par.fPPDec);
    file.SetInt(section, key(L"EAX_MOTORMODE"), par.wMotorMode);
    file.SetInt(section, key(L"EAX_ORIGNLEVEL"), par.wOrignLevel);
    file.SetFloat(section, key(L"EAX_BUFFERTIME"), par.fBufferTime);
    file.SetFloat(section, key(L"EAX_DISLOCCOMPENSATE"), par.fDislocCompensate);
    file.SetFloat(section, key(L"EAX_GAPCOMPENSATE"), par.fGapCompensate);
}
