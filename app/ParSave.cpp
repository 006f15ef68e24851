/*
 * Copies in-memory parameter structures into sections and keys of a CIniFile, turning each value
 * into the integer, float or text form it is stored in. The device and drawing writers name their
 * keys one by one, while the axis writer walks the g_AxisKeys table. Nothing is read back, and no
 * value is range-checked.
 */
#include "ParSave.h"

#include <string>

namespace {
const wchar_t* const kDraw = L"DRAWPAR";

// Any non-zero BOOL is stored as 1.
void SetBool(CIniFile& file, const wchar_t* key, BOOL value)
{
    file.SetInt(kDraw, key, value ? 1 : 0);
}

// Stored as unsigned decimal text, not through SetInt, so a value with the top bit set does not
// turn negative. 0xFFFFFF becomes "16777215".
void SetColour(CIniFile& file, const wchar_t* key, DWORD value)
{
    file.SetString(kDraw, key, CString(std::to_wstring(value).c_str()));
}
}  // namespace

void SaveDeviceSetup(CIniFile& file, const tagSysPar& par, int devType)
{
    const wchar_t* const kSys = L"SYSPAR";
    file.SetInt(kSys, L"DevSetupDone", par.bDeviceSetupDone ? 1 : 0);
    // Every type other than 4 is stored as 3, so an unknown type such as 0 also becomes 3.
    file.SetInt(kSys, L"DevType", devType == 4 ? 4 : 3);
    // Joins the map into one text in key order, any non-zero value counting as 1: {A: 1, B: 0}
    // gives "A:1|B:0|". An empty map gives an empty text.
    const auto selections = [](const std::map<std::wstring, int>& map) {
        std::wstring text;
        for (const auto& [id, out] : map)
            text += id + (out ? L":1|" : L":0|");
        return CString(text.c_str());
    };
    file.SetString(kSys, L"UsbDevSel", selections(par.mapUsbDevSel));
    file.SetString(kSys, L"NetDevSel", selections(par.mapNetDevSel));
}

// The key texts are the stored format: after renaming one, values in existing files stay behind
// under the old key.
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
    // Narrowed from double, so about seven significant digits survive.
    file.SetFloat(kDraw, L"SmoothRatio", (float)par.dSmoothRatio);
    file.SetFloat(kDraw, L"SelectACC", par.fSelectACC);
    SetBool(file, L"StardardTextHeight", par.bStardardTextHeight);
}

void SaveAxisPar(CIniFile& file, CString section, unsigned axis, const tagAxisPar& par)
{
    // The axis number is appended to each stem as given: stem "Abc" with axis 2 gives the key
    // "Abc2".
    const std::wstring n = std::to_wstring(axis);
    for (const tagAxisKey& k : g_AxisKeys) {
        const CString key((k.szStem + n).c_str());
        // The form picks which member pointer is followed, so a table row must set pWord for the
        // first two forms and pFloat for the others.
        switch (k.form) {
            case AxisKeyForm::Int:
                file.SetInt(section, key, par.*k.pWord);
                break;
            case AxisKeyForm::IntAsFloat:
                file.SetFloat(section, key, (float)(par.*k.pWord));
                break;
            case AxisKeyForm::Float:
                file.SetFloat(section, key, par.*k.pFloat);
                break;
            case AxisKeyForm::FloatAsInt:
                // The cast cuts towards zero: 2.9 is stored as 2 and -2.9 as -2.
                file.SetInt(section, key, (int)(par.*k.pFloat));
                break;
        }
    }
}
