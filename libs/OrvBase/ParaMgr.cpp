/*
 * Keeps the program's settings in one shared CParaMgr and fills them from a configuration file.
 * InitOrvParaDLL opens the file and hands it to Load, which reads the system section and then the
 * drawing section. Load passes the present value of a field as the fallback for its key, so fields
 * must hold their defaults before the first load. Values that would do harm later, such as a zero
 * auto-save period or a distance that is not finite, are replaced or refused while loading.
 */
#include "ParaMgr.h"

#include <cmath>

#include "IniFile.h"

namespace {
const wchar_t* const kSys = L"SYSPAR";
const wchar_t* const kDraw = L"DRAWPAR";

// Device selections stored as "id:0|id:1|".
std::map<std::wstring, int> ParseSelections(const CString& text)
{
    // Splits at '|' and then at the last ':' of an item, so an id may hold colons itself:
    // "A:7:1|B:0|" gives "A:7" = 1 and "B" = 0. Items with no colon or no id are skipped, a value
    // other than "1" counts as 0, and the last of two equal ids wins. The closing '|' may be
    // missing.
    std::map<std::wstring, int> out;
    const std::wstring s = text.GetString();
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(L'|', start);
        if (end == std::wstring::npos)
            end = s.size();
        const std::wstring item = s.substr(start, end - start);
        const size_t colon = item.rfind(L':');
        if (colon != std::wstring::npos && colon > 0)
            out[item.substr(0, colon)] = item.substr(colon + 1) == L"1" ? 1 : 0;
        start = end + 1;
    }
    return out;
}
}  // namespace

std::vector<tagPenPar> CParaMgr::DefaultPens()
{
    // 0x00BBGGRR: black, blue, red, green, magenta, orange, teal, purple,
    // brown, navy, olive, dark red, cyan, pink, grey, lime.
    static const unsigned int kColors[] = {0x000000, 0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x0080FF,
                                           0x808000, 0x800080, 0x004080, 0x800000, 0x008080, 0x000080,
                                           0xC0C000, 0x8000FF, 0x808080, 0x00C000};
    // Each pen starts with the defaults of tagPenPar; only the color is set here. The colors
    // repeat after sixteen, so an index of 17 takes color 1, blue.
    std::vector<tagPenPar> pens(kPenCount);
    for (size_t i = 0; i < pens.size(); ++i)
        pens[i].nColor = kColors[i % std::size(kColors)];
    return pens;
}

CParaMgr* CParaMgr::Instance()
{
    // Built on the first call and kept until the program ends; callers share the pointer and must
    // not delete it.
    static CParaMgr s_mgr;
    return &s_mgr;
}

// A second load starts from what the first one left: a key since removed from the file keeps its
// last loaded value and does not return to the built-in default.
void CParaMgr::Load(CIniFile& ini)
{
    tagSysPar& s = m_SysPar;
    s.strCompany = ini.GetString(kSys, L"CompanyName", s.strCompany);
    s.strTel = ini.GetString(kSys, L"CompanyTel", s.strTel);
    s.strWebsite = ini.GetString(kSys, L"CompanyWeb", s.strWebsite);
    s.bDeviceSetupDone = ini.GetInt(kSys, L"DevSetupDone", s.bDeviceSetupDone);
    // Both selection maps are replaced, not merged, so a device no longer named in the text loses
    // its entry.
    s.mapUsbDevSel = ParseSelections(ini.GetString(kSys, L"UsbDevSel", L""));
    s.mapNetDevSel = ParseSelections(ini.GetString(kSys, L"NetDevSel", L""));
    s.bDeviceService = ini.GetInt(kSys, L"DeviceService", s.bDeviceService);
    s.bShowOffline = ini.GetInt(kSys, L"ShowOffline", s.bShowOffline);
    s.bAssocFirstDev = ini.GetInt(kSys, L"AssocFirstDev", s.bAssocFirstDev);
    s.bMasterCard = ini.GetInt(kSys, L"MasterCard", s.bMasterCard);
    s.nMasterParam = ini.GetInt(kSys, L"MasterCardParam", s.nMasterParam);
    s.bIoMarkActiveDoc = ini.GetInt(kSys, L"IoMarkActiveDoc", s.bIoMarkActiveDoc);
    s.bAutoSave = ini.GetInt(kSys, L"AutoSave", s.bAutoSave);
    s.nAutoSaveMinutes = ini.GetInt(kSys, L"AutoSaveMinutes", s.nAutoSaveMinutes);
    // A period the settings dialog cannot set (edited by hand, damaged): no
    // minutes mean no auto-save, as the dialog reads them, instead of a
    // timer that runs on every pass of the event loop; a period beyond a
    // day, whose milliseconds would overflow the timer's, is cut to a day.
    if (s.nAutoSaveMinutes < 1) {
        s.bAutoSave = 0;
        // Taken from a fresh tagSysPar because the field already holds the bad value. A stored 0
        // or -5 thus ends as auto-save off with the default period, ready for when it is turned on
        // again.
        s.nAutoSaveMinutes = tagSysPar().nAutoSaveMinutes;
    } else if (s.nAutoSaveMinutes > tagSysPar::kMaxAutoSaveMinutes) {
        s.nAutoSaveMinutes = tagSysPar::kMaxAutoSaveMinutes;
    }
    s.nAppLook = ini.GetInt(kSys, L"AppLook", s.nAppLook);
    s.strStartProgram = ini.GetString(kSys, L"StartProgram", s.strStartProgram);
    s.strExitProgram = ini.GetString(kSys, L"ExitProgram", s.strExitProgram);

    tagDrawPar& d = m_DrawPar;
    // The helpers take the field by reference and use it both as fallback and as target, which
    // keeps key and field together in the list below.
    auto i = [&](const wchar_t* key, int& v) { v = ini.GetInt(kDraw, key, v); };
    // "nan", "inf" or a number past a float's range keeps the default: a
    // nudge, turn or paste offset that is no number would move the shapes
    // to no place at all.
    auto f = [&](const wchar_t* key, float& v) {
        const float read = ini.GetFloat(kDraw, key, v);
        if (std::isfinite(read))
            v = read;
    };
    // Folds a nonzero number to 1, so a stored 2 or -1 reads as TRUE. The switches of the system
    // section above keep the number as read.
    auto b = [&](const wchar_t* key, BOOL& v) { v = ini.GetInt(kDraw, key, v) != 0; };
    // Colors are stored as decimal numbers: "255" gives 0x0000FF. An empty text keeps the present
    // color, but one that does not start with a number gives 0, and so does "0x10", where reading
    // stops at the 'x'.
    auto c = [&](const wchar_t* key, DWORD& v) {
        const CString t = ini.GetString(kDraw, key, L"");
        if (!t.IsEmpty())
            v = (DWORD)std::wcstoul(t.GetString(), nullptr, 10);
    };
    i(L"RoundWk", d.nRoundWk);
    i(L"ShowWk", d.nShowWk);
    i(L"ShowCrossLine", d.nShowCrossLine);
    i(L"ShowNoneShape", d.nShowNoneShape);
    f(L"WkX", d.fWkX);
    f(L"WkY", d.fWkY);
    f(L"WkWidth", d.fWkWidth);
    f(L"WkHeight", d.fWkHeight);
    i(L"PicLinePerMM", d.nPicLinePerMM);
    f(L"NudgeDistance", d.fNudgeDistance);
    f(L"BigNudgeScale", d.fBigNudgeScale);
    f(L"Rotate", d.fRotate);
    i(L"Origin", d.nOrigin);
    f(L"MoveRotateX", d.fMoveRotateX);
    f(L"MoveRotateY", d.fMoveRotateY);
    f(L"GridPlex", d.fGridPlex);
    i(L"EnableAlignHSpace", d.nEnableAlignHSpace);
    f(L"AlignHSpace", d.fAlignHSpace);
    i(L"EnableAlignVSpace", d.nEnableAlignVSpace);
    f(L"AlignVSpace", d.fAlignVSpace);
    b(L"ShowRuler", d.bShowRuler);
    b(L"ShowGrid", d.bShowGrid);
    b(L"ShowGuideLine", d.bShowGuideLine);
    b(L"ShowArrow", d.bShowArrow);
    b(L"SnapGrid", d.bSnapGrid);
    b(L"SnapGuideline", d.bSnapGuideline);
    b(L"SnapObject", d.bSnapObject);
    c(L"RGBBACKGROUND", d.rgbBackground);
    c(L"RGBGRID", d.rgbGrid);
    c(L"RGBWORKSPACE", d.rgbWorkspace);
    c(L"RGBCENTERLINE", d.rgbCenterLine);
    c(L"RGBGUIDESLINE", d.rgbGuidesLine);
    i(L"AutoSaveInterval", d.nAutoSaveInterval);
    f(L"PasteDx", d.fPasteDx);
    f(L"PasteDy", d.fPasteDy);
    f(L"PasteOx", d.fPasteOx);
    f(L"PasteOy", d.fPasteOy);
    // The ratio is a double but the helper takes a float, so it goes through a local one. Even a
    // kept default comes back rounded to float precision.
    float smooth = (float)d.dSmoothRatio;
    f(L"SmoothRatio", smooth);
    d.dSmoothRatio = smooth;
    f(L"SelectACC", d.fSelectACC);
    b(L"StardardTextHeight", d.bStardardTextHeight);
}

// Ignores case, and the first of several equal names wins. An unknown name gives the first entry,
// so a result does not prove that the name exists; null comes back only when the list is empty.
// The pointer leads into the vector and holds only until that is changed.
tagZdcPar* CParaMgr::GetZdcParByName(const CString& name)
{
    if (m_vecZdcPar.empty())
        return nullptr;
    for (tagZdcPar& z : m_vecZdcPar)
        if (z.strName.CompareNoCase(name) == 0)
            return &z;
    return &m_vecZdcPar.front();
}

void InitOrvParaDLL()
{
    // The reader lives only for this call, so Load must take over what it needs before returning.
    CIniFile ini(L"config/KvtCAD.cfg");
    CParaMgr::Instance()->Load(ini);
}
