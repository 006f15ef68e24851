// What the marking manager's source files share: its files and keys, the
// network provider, parameter-set keys, box helpers and point transforms.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cwchar>
#include <string>
#include "Format.h"
#include "IniFile.h"
#include "Logger.h"
#include "MarkClock.h"
#include "MarkJob.h"
#include "MarkMgr.h"
#include "Messages.h"
#include "ModuleFolder.h"
#include "SimCard.h"
#include "UsbCard.h"
#include "ZdcParRange.h"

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

// What GetString gives for a key the section does not have.
inline const wchar_t* const kAbsentValue = L"\x01";

// One number of a set as the file holds it under key, checked against the
// set's range table by rangeKey: true and value set when it holds; absent,
// true and value kept; otherwise false with the text in bad.
inline bool ReadSetValue(CIniFile& ini, const CString& sec, const CString& key, const wchar_t* rangeKey, double& value,
                         CString& bad)
{
    const CString text = ini.GetString(sec, key, kAbsentValue);
    if (text == kAbsentValue)
        return true;
    CString trimmed = text;
    trimmed.Trim();
    const wchar_t* s = trimmed.GetString();
    const wchar_t* end = nullptr;
    const double v = kvt::ParseDouble(s, &end);
    if (!trimmed.IsEmpty() && end != s && *end == L'\0' && ZdcParRange::Holds(rangeKey, v)) {
        value = v;
        return true;
    }
    bad = text.Left(64);
    return false;
}

// The same into a member: out of range, the member takes def, logged.
template <typename T>
void ReadSetMember(CIniFile& ini, const CString& sec, const CString& key, const wchar_t* rangeKey, T& member, T def)
{
    double v = static_cast<double>(member);
    CString bad;
    if (ReadSetValue(ini, sec, key, rangeKey, v, bad)) {
        member = static_cast<T>(v);
        return;
    }
    member = def;
    CLogger::Instance()->Log(1, L"parameter set %s: %s=\"%s\" is not a value the set can hold, %g is used",
                             sec.GetString(), key.GetString(), bad.GetString(), static_cast<double>(def));
}

// The set's nine-point correction: the grid, the measured points and the
// fitted coefficients, so that a card corrects without refitting. One value
// it cannot hold (a coefficient of NaN or 1e30) leaves the correction off:
// a part of one is no correction.
inline void ReadCalib(CIniFile& ini, const CString& sec, tagFieldCalib& c)
{
    tagFieldCalib read = c;
    CString bad, badKey;
    const auto item = [&](const CString& key, const wchar_t* stem, double& value) {
        CString text;
        if (!ReadSetValue(ini, sec, key, stem, value, text) && badKey.IsEmpty()) {
            badKey = key;
            bad = text;
        }
    };
    double enable = read.nEnable;
    item(L"CALIB_ENABLE", L"CALIB_ENABLE", enable);
    read.nEnable = static_cast<int>(enable);
    item(L"CALIB_GRID", L"CALIB_GRID", read.dGrid);
    const auto numbered = [&](const wchar_t* stem, int i, double& value) {
        CString key;
        key.Format(L"%s%d", stem, i);
        item(key, stem, value);
    };
    for (int i = 0; i < 9; ++i) {
        numbered(L"CALIB_MX", i, read.dMeasured[i][0]);
        numbered(L"CALIB_MY", i, read.dMeasured[i][1]);
    }
    for (int i = 0; i < tagFieldCalib::kTerms; ++i) {
        numbered(L"CALIB_CX", i, read.dCoefX[i]);
        numbered(L"CALIB_CY", i, read.dCoefY[i]);
    }
    if (badKey.IsEmpty()) {
        c = read;
        return;
    }
    c = tagFieldCalib();
    CLogger::Instance()->Log(
        1, L"parameter set %s: %s=\"%s\" is not a value the set can hold, the field correction is off", sec.GetString(),
        badKey.GetString(), bad.GetString());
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

// The set's values from the file, each checked against the range table: a
// value out of range is replaced by the default of a new set, and logged.
inline void ReadZdcPar(CIniFile& ini, tagZdcPar& z)
{
    static const tagZdcPar def;
    const CString sec = z.strName;
    for (const tagIntKey& k : kIntKeys)
        ReadSetMember(ini, sec, k.key, k.key, z.*k.member, def.*k.member);
    for (const tagFloatKey& k : kFloatKeys)
        ReadSetMember(ini, sec, k.key, k.key, z.*k.member, def.*k.member);
    for (int i = 0; i < 4; ++i) {
        CString key;
        key.Format(L"LASER_STATUS%d", i);
        ReadSetMember(ini, sec, key, L"LASER_STATUS", z.nLaserStatus[i], def.nLaserStatus[i]);
    }
    ReadSetMember(ini, sec, L"FAULT_CHECK_OFF", L"FAULT_CHECK_OFF", z.wFaultCheckOff, def.wFaultCheckOff);
    ReadSetMember(ini, sec, L"STOP_IN_HIGH", L"STOP_IN_HIGH", z.byStopInHigh, def.byStopInHigh);
    ReadSetMember(ini, sec, L"STOP_IN_LOW", L"STOP_IN_LOW", z.byStopInLow, def.byStopInLow);
    for (int i = 0; i < 8; ++i) {
        CString key;
        key.Format(L"STOP_TEXT%d", i);
        CString text = ini.GetString(sec, key, z.szStopText[i]);
        wcsncpy(z.szStopText[i], text.GetString(), 99);
        z.szStopText[i][99] = L'\0';
    }
    ReadSetMember(ini, sec, L"FIELD_SIZE", L"FIELD_SIZE", z.dFieldSize, def.dFieldSize);
    ReadSetMember(ini, sec, L"JUMP_SPEED", L"JUMP_SPEED", z.dJumpSpeed, def.dJumpSpeed);
    ReadSetMember(ini, sec, L"REDLIGHT_SPEED", L"REDLIGHT_SPEED", z.dRedLightSpeed, def.dRedLightSpeed);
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
