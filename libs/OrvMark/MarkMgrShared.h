// What the marking manager's source files share: its files and keys, the
// network provider, parameter-set keys, box helpers and point transforms.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cwchar>
#include <string>
#include "IniFile.h"
#include "Logger.h"
#include "MarkClock.h"
#include "MarkJob.h"
#include "MarkMgr.h"
#include "Messages.h"
#include "ModuleFolder.h"
#include "SimCard.h"
#include "UsbCard.h"

namespace kvt::markmgr {
inline const wchar_t* const kSimFile = L"config/MarkSim.cfg";
inline const wchar_t* const kSimSection = L"MarkSim";
inline const wchar_t* const kAliasSection = L"Alias";
inline const wchar_t* const kMasterSection = L"Master";
inline const wchar_t* const kZdcFile = L"config/ZdcPar.cfg";
inline const wchar_t* const kZdcList = L"ZdcParList";

// A card's value in a settings section, under its id or else under the
// older form of it.
inline CString StoredString(CIniFile& ini, const wchar_t* section, const CString& id)
{
    const CString legacy = CMarkCard::LegacyId(id);
    return ini.GetString(section, id, legacy.IsEmpty() ? CString() : ini.GetString(section, legacy, L""));
}

inline int StoredInt(CIniFile& ini, const wchar_t* section, const CString& id)
{
    const CString legacy = CMarkCard::LegacyId(id);
    return ini.GetInt(section, id, legacy.IsEmpty() ? 0 : ini.GetInt(section, legacy, 0));
}

inline IMarkNetProvider* g_pNetProvider = nullptr;
inline std::mutex g_netMutex;

inline IMarkNetProvider* NetProvider()
{
    std::lock_guard<std::mutex> lock(g_netMutex);
    return g_pNetProvider;
}

inline bool SameText(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// A setting's path: absolute, or relative to the program folder.
inline CString ProgramPath(const CString& path)
{
    if (path.IsEmpty() || path[0] == L'/')
        return path;
    CString rel = path;
    rel.Replace(L'\\', L'/');
    return CoreProgramFolder() + rel;
}

struct tagIntKey {
    const wchar_t* key;
    int tagZdcPar::*member;
};
inline const tagIntKey kIntKeys[] = {
    {L"OPTIMIZE_ORDER", &tagZdcPar::nOptimizeOrder},
    {L"REDLIGHT_IN", &tagZdcPar::nRedLightIn},
    {L"START_IN", &tagZdcPar::nStartIn},
    {L"EDGE_ONLY", &tagZdcPar::nEdgeOnly},
    {L"START_DISABLED", &tagZdcPar::nStartDisabled},
    {L"FOLLOW_OUT", &tagZdcPar::nFollowOut},
    {L"FOLLOW_IN", &tagZdcPar::nFollowIn},
    {L"IN_FILTER_MS", &tagZdcPar::nInFilterMs},
    {L"REDLIGHT_LEVEL", &tagZdcPar::nRedLightLevel},
    {L"START_LEVEL", &tagZdcPar::nStartLevel},
    {L"FOLLOW_OUT_INVERT", &tagZdcPar::nFollowOutInvert},
    {L"FOLLOW_IN_INVERT", &tagZdcPar::nFollowInInvert},
    {L"PAUSE_IN_ENABLE", &tagZdcPar::nPauseInEnable},
    {L"DOOR_IN", &tagZdcPar::nDoorIn},
    {L"IO_FILTER_MS", &tagZdcPar::nIoFilterMs},
    {L"DOOR_LEVEL", &tagZdcPar::nDoorLevel},
    {L"PAUSE_IN", &tagZdcPar::nPauseIn},
    {L"PAUSE_LEVEL", &tagZdcPar::nPauseLevel},
    {L"ALARM_OUT", &tagZdcPar::nAlarmOut},
    {L"STOP_OUT", &tagZdcPar::nStopOut},
    {L"ALARM_NORMAL_LEVEL", &tagZdcPar::nAlarmNormalLevel},
    {L"LASER_HOLD", &tagZdcPar::nLaserHold},
    {L"LASER_CTRL", &tagZdcPar::nLaserCtrlEnable},
    {L"LASER_EXT", &tagZdcPar::nLaserExt},
    {L"LASER_SHT", &tagZdcPar::nLaserSht},
    {L"LASER_DIO", &tagZdcPar::nLaserDio},
    {L"LASER_QSW", &tagZdcPar::nLaserQsw},
    {L"LASER_PORT", &tagZdcPar::nLaserPort},
    {L"LASER_BAUD", &tagZdcPar::nLaserBaud},
    {L"LASER_DATABITS", &tagZdcPar::nLaserDataBits},
    {L"LASER_STOPBITS", &tagZdcPar::nLaserStopBits},
    {L"LASER_PARITY", &tagZdcPar::nLaserParity},
    {L"INFINITE_REDLIGHT", &tagZdcPar::nInfiniteRedLight},
    {L"MOVE_WHILE_MARKING", &tagZdcPar::nMoveWhileMarking},
    {L"OUTLINETYPE", &tagZdcPar::nOutlineType},
    {L"CONTAINS", &tagZdcPar::nOutlineContains},
};

struct tagFloatKey {
    const wchar_t* key;
    float tagZdcPar::*member;
};
inline const tagFloatKey kFloatKeys[] = {
    {L"SPEED", &tagZdcPar::fOutlineSpeed},     {L"OFFSETX", &tagZdcPar::fOutlineOffsetX},
    {L"OFFSETY", &tagZdcPar::fOutlineOffsetY}, {L"SCALEX", &tagZdcPar::fOutlineScaleX},
    {L"SCALEY", &tagZdcPar::fOutlineScaleY},
};

inline void ReadAxis(CIniFile& ini, const CString& sec, unsigned n, tagAxisPar& a)
{
    for (const tagAxisKey& k : g_AxisKeys) {
        CString key;
        key.Format(L"%s%u", k.szStem, n);
        switch (k.form) {
            case AxisKeyForm::Int:
                a.*k.pWord = static_cast<WORD>(ini.GetInt(sec, key, a.*k.pWord));
                break;
            case AxisKeyForm::IntAsFloat:
                a.*k.pWord = static_cast<WORD>(ini.GetFloat(sec, key, a.*k.pWord));
                break;
            case AxisKeyForm::Float:
                a.*k.pFloat = ini.GetFloat(sec, key, a.*k.pFloat);
                break;
            case AxisKeyForm::FloatAsInt:
                a.*k.pFloat = static_cast<float>(ini.GetInt(sec, key, static_cast<int>(a.*k.pFloat)));
                break;
        }
    }
}

// The set's nine-point correction: the grid, the measured points and the
// fitted coefficients, so that a card corrects without refitting.
inline void ReadCalib(CIniFile& ini, const CString& sec, tagFieldCalib& c)
{
    c.nEnable = ini.GetInt(sec, L"CALIB_ENABLE", c.nEnable);
    c.dGrid = ini.GetFloat(sec, L"CALIB_GRID", static_cast<float>(c.dGrid));
    const auto read = [&](const wchar_t* stem, int i, double& v) {
        CString key;
        key.Format(L"%s%d", stem, i);
        const CString text = ini.GetString(sec, key, L"");
        if (!text.IsEmpty())
            v = std::wcstod(text.GetString(), nullptr);
    };
    for (int i = 0; i < 9; ++i) {
        read(L"CALIB_MX", i, c.dMeasured[i][0]);
        read(L"CALIB_MY", i, c.dMeasured[i][1]);
    }
    for (int i = 0; i < tagFieldCalib::kTerms; ++i) {
        read(L"CALIB_CX", i, c.dCoefX[i]);
        read(L"CALIB_CY", i, c.dCoefY[i]);
    }
}

inline void WriteCalib(CIniFile& ini, const CString& sec, const tagFieldCalib& c)
{
    ini.SetInt(sec, L"CALIB_ENABLE", c.nEnable);
    ini.SetFloat(sec, L"CALIB_GRID", static_cast<float>(c.dGrid));
    // Coefficients of the higher terms are tiny: full precision as text.
    const auto write = [&](const wchar_t* stem, int i, double v) {
        CString key, text;
        key.Format(L"%s%d", stem, i);
        text.Format(L"%.17g", v);
        ini.SetString(sec, key, text);
    };
    for (int i = 0; i < 9; ++i) {
        write(L"CALIB_MX", i, c.dMeasured[i][0]);
        write(L"CALIB_MY", i, c.dMeasured[i][1]);
    }
    for (int i = 0; i < tagFieldCalib::kTerms; ++i) {
        write(L"CALIB_CX", i, c.dCoefX[i]);
        write(L"CALIB_CY", i, c.dCoefY[i]);
    }
}

inline void ReadZdcPar(CIniFile& ini, tagZdcPar& z)
{
    const CString sec = z.strName;
    for (const tagIntKey& k : kIntKeys)
        z.*k.member = ini.GetInt(sec, k.key, z.*k.member);
    for (const tagFloatKey& k : kFloatKeys)
        z.*k.member = ini.GetFloat(sec, k.key, z.*k.member);
    for (int i = 0; i < 4; ++i) {
        CString key;
        key.Format(L"LASER_STATUS%d", i);
        z.nLaserStatus[i] = ini.GetInt(sec, key, z.nLaserStatus[i]);
    }
    z.wFaultCheckOff = static_cast<WORD>(ini.GetInt(sec, L"FAULT_CHECK_OFF", z.wFaultCheckOff));
    z.byStopInHigh = static_cast<BYTE>(ini.GetInt(sec, L"STOP_IN_HIGH", z.byStopInHigh));
    z.byStopInLow = static_cast<BYTE>(ini.GetInt(sec, L"STOP_IN_LOW", z.byStopInLow));
    for (int i = 0; i < 8; ++i) {
        CString key;
        key.Format(L"STOP_TEXT%d", i);
        CString text = ini.GetString(sec, key, z.szStopText[i]);
        wcsncpy(z.szStopText[i], text.GetString(), 99);
        z.szStopText[i][99] = L'\0';
    }
    z.dFieldSize = ini.GetFloat(sec, L"FIELD_SIZE", static_cast<float>(z.dFieldSize));
    z.dJumpSpeed = ini.GetFloat(sec, L"JUMP_SPEED", static_cast<float>(z.dJumpSpeed));
    z.dRedLightSpeed = ini.GetFloat(sec, L"REDLIGHT_SPEED", static_cast<float>(z.dRedLightSpeed));
    ReadAxis(ini, sec, 0, z.axis[0]);
    ReadAxis(ini, sec, 1, z.axis[1]);
    ReadCalib(ini, sec, z.calib);
}

struct tagBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool bValid = false;
    void Add(const tagMarkPoint& p)
    {
        if (!bValid) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            bValid = true;
            return;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool Inside(const tagBox& o) const
    {
        return bValid && o.bValid && x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1;
    }
};

inline tagBox BoxOf(const std::vector<tagMarkPolyline>& paths)
{
    tagBox b;
    for (const tagMarkPolyline& path : paths)
        for (const tagMarkPoint& p : path.vecPoints)
            b.Add(p);
    return b;
}

inline tagMarkPolyline BoxPath(const tagBox& b, int pen, int table)
{
    tagMarkPolyline path;
    path.vecPoints = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}};
    path.nPen = pen;
    path.nPenTable = table;
    path.bClosed = true;
    return path;
}

// The keys of ReadZdcPar that the parameter dialog changes, written back.
inline void WriteZdcPar(CIniFile& ini, const tagZdcPar& z)
{
    const CString sec = z.strName;
    for (const tagIntKey& k : kIntKeys)
        ini.SetInt(sec, k.key, z.*k.member);
    for (const tagFloatKey& k : kFloatKeys)
        ini.SetFloat(sec, k.key, z.*k.member);
    ini.SetFloat(sec, L"FIELD_SIZE", static_cast<float>(z.dFieldSize));
    ini.SetFloat(sec, L"JUMP_SPEED", static_cast<float>(z.dJumpSpeed));
    ini.SetFloat(sec, L"REDLIGHT_SPEED", static_cast<float>(z.dRedLightSpeed));
    WriteCalib(ini, sec, z.calib);
}

// p rotated by deg degrees (counter-clockwise) about (cx, cy), then moved.
inline void Transform(tagMarkPoint& p, double deg, double cx, double cy, double dx, double dy)
{
    const double a = deg * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double x = p.x - cx, y = p.y - cy;
    p.x = cx + x * c - y * s + dx;
    p.y = cy + x * s + y * c + dy;
}

inline std::string ToUtf8(const std::wstring& s)
{
    return std::string(CStringA(s.c_str()).GetString());
}
}  // namespace kvt::markmgr

// Output pulses: each switches its port back off when its time is up.
struct CMarkMgr::tagPulse {
    std::chrono::steady_clock::time_point due;
    CString strId;
    int nPort;
};
