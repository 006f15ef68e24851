#include "MarkMgr.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <string>

#include "IniFile.h"
#include "Logger.h"
#include "MarkClock.h"
#include "MarkJob.h"
#include "Messages.h"
#include "ModuleFolder.h"
#include "SimCard.h"
#include "UsbCard.h"

namespace {
const wchar_t* const kSimFile = L"config/MarkSim.cfg";
const wchar_t* const kSimSection = L"MarkSim";
const wchar_t* const kAliasSection = L"Alias";
const wchar_t* const kZdcFile = L"config/ZdcPar.cfg";
const wchar_t* const kZdcList = L"ZdcParList";

IMarkNetProvider* g_pNetProvider = nullptr;
std::mutex g_netMutex;

IMarkNetProvider* NetProvider()
{
    std::lock_guard<std::mutex> lock(g_netMutex);
    return g_pNetProvider;
}

bool SameText(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// A setting's path: absolute, or relative to the program folder.
CString ProgramPath(const CString& path)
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
const tagIntKey kIntKeys[] = {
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
const tagFloatKey kFloatKeys[] = {
    {L"SPEED", &tagZdcPar::fOutlineSpeed},     {L"OFFSETX", &tagZdcPar::fOutlineOffsetX},
    {L"OFFSETY", &tagZdcPar::fOutlineOffsetY}, {L"SCALEX", &tagZdcPar::fOutlineScaleX},
    {L"SCALEY", &tagZdcPar::fOutlineScaleY},
};

void ReadAxis(CIniFile& ini, const CString& sec, unsigned n, tagAxisPar& a)
{
    for (const tagAxisKey& k : g_AxisKeys) {
        CString key;
        key.Format(L"%s%u", k.szStem, n);
        switch (k.form) {
        case AxisKeyForm::Int: a.*k.pWord = static_cast<WORD>(ini.GetInt(sec, key, a.*k.pWord)); break;
        case AxisKeyForm::IntAsFloat: a.*k.pWord = static_cast<WORD>(ini.GetFloat(sec, key, a.*k.pWord)); break;
        case AxisKeyForm::Float: a.*k.pFloat = ini.GetFloat(sec, key, a.*k.pFloat); break;
        case AxisKeyForm::FloatAsInt:
            a.*k.pFloat = static_cast<float>(ini.GetInt(sec, key, static_cast<int>(a.*k.pFloat)));
            break;
        }
    }
}

void ReadZdcPar(CIniFile& ini, tagZdcPar& z)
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

tagBox BoxOf(const std::vector<tagMarkPolyline>& paths)
{
    tagBox b;
    for (const tagMarkPolyline& path : paths)
        for (const tagMarkPoint& p : path.vecPoints)
            b.Add(p);
    return b;
}

tagMarkPolyline BoxPath(const tagBox& b, int pen, int table)
{
    tagMarkPolyline path;
    path.vecPoints = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}};
    path.nPen = pen;
    path.nPenTable = table;
    path.bClosed = true;
    return path;
}
}  // namespace

// The outline preview of the set's outline block: type 0 traces the shapes'
// paths, 1 the box around all shapes, 2 each shape's box; contains 0 leaves
// out shapes whose box lies inside another's. The result is scaled about the
// centre of all shapes, then moved by the offsets.
std::vector<tagMarkPolyline> OutlinePaths(const std::vector<std::vector<tagMarkPolyline>>& shapes,
                                          const tagZdcPar& zdc)
{
    std::vector<tagBox> boxes;
    tagBox all;
    for (const auto& paths : shapes) {
        boxes.push_back(BoxOf(paths));
        for (const tagMarkPolyline& path : paths)
            for (const tagMarkPoint& p : path.vecPoints)
                all.Add(p);
    }
    std::vector<tagMarkPolyline> out;
    if (!all.bValid)
        return out;
    const auto firstPath = [&]() -> const tagMarkPolyline* {
        for (const auto& paths : shapes)
            if (!paths.empty())
                return &paths[0];
        return nullptr;
    };
    if (zdc.nOutlineType == 1) {
        const tagMarkPolyline* f = firstPath();
        out.push_back(BoxPath(all, f ? f->nPen : 0, f ? f->nPenTable : 0));
    } else {
        for (size_t i = 0; i < shapes.size(); ++i) {
            bool inner = false;
            for (size_t j = 0; j < shapes.size() && !zdc.nOutlineContains && !inner; ++j)
                inner = j != i && boxes[i].Inside(boxes[j]) && !(boxes[j].Inside(boxes[i]) && j > i);
            if (inner || shapes[i].empty())
                continue;
            if (zdc.nOutlineType == 0)
                out.insert(out.end(), shapes[i].begin(), shapes[i].end());
            else
                out.push_back(BoxPath(boxes[i], shapes[i][0].nPen, shapes[i][0].nPenTable));
        }
    }
    const double cx = (all.x0 + all.x1) / 2.0, cy = (all.y0 + all.y1) / 2.0;
    for (tagMarkPolyline& path : out)
        for (tagMarkPoint& p : path.vecPoints) {
            p.x = cx + (p.x - cx) * zdc.fOutlineScaleX + zdc.fOutlineOffsetX;
            p.y = cy + (p.y - cy) * zdc.fOutlineScaleY + zdc.fOutlineOffsetY;
        }
    return out;
}

namespace {

// The keys of ReadZdcPar that the parameter dialog changes, written back.
void WriteZdcPar(CIniFile& ini, const tagZdcPar& z)
{
    const CString sec = z.strName;
    for (const tagIntKey& k : kIntKeys)
        ini.SetInt(sec, k.key, z.*k.member);
    for (const tagFloatKey& k : kFloatKeys)
        ini.SetFloat(sec, k.key, z.*k.member);
    ini.SetFloat(sec, L"FIELD_SIZE", static_cast<float>(z.dFieldSize));
    ini.SetFloat(sec, L"JUMP_SPEED", static_cast<float>(z.dJumpSpeed));
    ini.SetFloat(sec, L"REDLIGHT_SPEED", static_cast<float>(z.dRedLightSpeed));
}

// p rotated by deg degrees (counter-clockwise) about (cx, cy), then moved.
void Transform(tagMarkPoint& p, double deg, double cx, double cy, double dx, double dy)
{
    const double a = deg * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double x = p.x - cx, y = p.y - cy;
    p.x = cx + x * c - y * s + dx;
    p.y = cy + x * s + y * c + dy;
}

std::string ToUtf8(const std::wstring& s)
{
    return std::string(CStringA(s.c_str()).GetString());
}
}  // namespace

// Output pulses: each switches its port back off when its time is up.
struct CMarkMgr::tagPulse {
    std::chrono::steady_clock::time_point due;
    CString strId;
    int nPort;
};

CMarkMgr::CMarkMgr()
{
    for (int i = 0; i < MAX_MARK_DEVICES; ++i) {
        m_adaptors[i] = std::make_unique<CMarkAdaptor>(
            i, [this](CMarkAdaptor& ad, int endState, const CMarkJob& job) { OnJobEnd(ad, endState, job); });
        m_pAdaptor[i] = m_adaptors[i].get();
    }
    ForgetPortWords();
    LoadZdcPars();
    m_pulseThread = std::thread([this] { PulseThreadProc(); });
}

CMarkMgr::~CMarkMgr()
{
    {
        std::lock_guard<std::mutex> lock(m_pulseMutex);
        m_bPulseQuit = true;
        m_pulseCv.notify_all();
    }
    m_pulseThread.join();
    DetachAll();
}

void CMarkMgr::SetNetProvider(IMarkNetProvider* provider)
{
    std::lock_guard<std::mutex> lock(g_netMutex);
    g_pNetProvider = provider;
}

// ---- Cards ----

std::vector<CMarkMgr::tagFound> CMarkMgr::FindCards()
{
    std::vector<tagFound> found;
    for (const CString& id : CUsbCard::Enumerate()) {
        tagFound f;
        f.strId = id;
        f.card = std::make_unique<CUsbCard>(id, id);
        found.push_back(std::move(f));
    }
    if (IMarkNetProvider* net = NetProvider()) {
        for (const auto& card : net->ListCards()) {
            tagFound f;
            f.strId = card.first;
            f.card = net->OpenCard(card.first, card.second);
            if (f.card)
                found.push_back(std::move(f));
        }
    }
    CIniFile sim(kSimFile);
    if (sim.GetInt(kSimSection, L"Enable", 0) != 0) {
        int count = sim.GetInt(kSimSection, L"Count", 1);
        count = count < 0 ? 0 : (count > MAX_MARK_DEVICES ? MAX_MARK_DEVICES : count);
        const CString ioFile = sim.GetString(kSimSection, L"IoFile", L"");
        const CString svg = sim.GetString(kSimSection, L"SvgFolder", L"");
        const float scale = sim.GetFloat(kSimSection, L"TimeScale", 1.0f);
        if (!CMarkClock::IsManual())
            CMarkClock::SetRealTime(scale > 0.0f ? scale : 1.0f);
        for (int i = 1; i <= count; ++i) {
            tagFound f;
            f.strId.Format(L"SIMCARD%02d", i);
            auto card = std::make_unique<CSimCard>(f.strId, i);
            if (!ioFile.IsEmpty()) {
                CString path = ProgramPath(ioFile);
                if (i > 1)
                    path.AppendFormat(L".%d", i);
                card->SetIoFile(path);
            }
            if (!svg.IsEmpty())
                card->SetSvgFolder(ProgramPath(svg));
            CString key;
            key.Format(L"ZdcPar%d", i);
            card->SetZdcParName(sim.GetString(kSimSection, key, sim.GetString(kSimSection, L"ZdcPar", L"")));
            f.card = std::move(card);
            found.push_back(std::move(f));
        }
    }
    return found;
}

int CMarkMgr::OpenCards()
{
    std::vector<tagFound> found = FindCards();
    CIniFile sim(kSimFile);
    // Slots change under the device lock only: closing a runner waits for
    // it, and it may be reporting to the UI meanwhile, so the manager's
    // lock (which the UI takes) is not held across that wait.
    std::lock_guard<std::mutex> devLock(m_devMutex);
    // Cards gone: free their slots.
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable)
            continue;
        const CString id = ad->GetDevID();
        bool present = false;
        for (const tagFound& f : found)
            present = present || SameText(f.strId, id);
        if (!present)
            ad->Detach();
    }
    CString firstSet;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_vecZdcPars.empty())
            firstSet = m_vecZdcPars[0]->strName;
    }
    // New cards: the lowest free slot; cards still present keep theirs.
    for (tagFound& f : found) {
        if (FindAdaptor(f.strId))
            continue;
        for (auto& ad : m_adaptors) {
            if (ad->m_bUsable)
                continue;
            f.card->SetAlias(sim.GetString(kAliasSection, f.strId, L""));
            if (f.card->GetDevPar().strZdcParName.IsEmpty())
                f.card->SetZdcParName(firstSet);
            m_nLastIn[ad->GetIndex()] = -1;
            m_nLastOut[ad->GetIndex()] = -1;
            ad->Attach(std::move(f.card));
            break;
        }
    }
    int count = 0;
    tagZdcPar* cur = nullptr;
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable)
            continue;
        if (count++ == 0)
            cur = GetZdcParByDev(ad->GetDevID());
    }
    if (!cur)
        cur = GetZdcParByIndex(0);
    m_pCurZdcPar = cur;
    ApplyRedLightOut();
    return count;
}

int CMarkMgr::InitDevices(int& connected)
{
    DetachAll();
    connected = OpenCards();
    NotifyCurDev();
    return connected;
}

int CMarkMgr::ReInitDevices(CString, bool, int, tagIPandHost*)
{
    return OpenCards();
}

void CMarkMgr::DetachAll()
{
    std::lock_guard<std::mutex> devLock(m_devMutex);
    for (auto& ad : m_adaptors)
        ad->Detach();
    ForgetPortWords();
}

void CMarkMgr::CloseAllDevice()
{
    DetachAll();
    if (IMarkNetProvider* net = NetProvider())
        net->CloseAll();
}

std::vector<tagDevPar> CMarkMgr::GetAllDevices(int onlineOnly, int refresh)
{
    std::vector<tagDevPar> list;
    for (auto& ad : m_adaptors) {
        tagDevPar par;
        if (!ad->GetDevPar(par))
            continue;
        if (refresh)
            ad->m_bOnline = ad->IsConnected();
        if (onlineOnly && !ad->m_bOnline)
            continue;
        list.push_back(par);
    }
    return list;
}

CMarkAdaptor* CMarkMgr::FindAdaptor(const CString& id)
{
    if (id.IsEmpty())
        return nullptr;
    for (auto& ad : m_adaptors)
        if (ad->m_bUsable && SameText(ad->GetDevID(), id))
            return ad.get();
    return nullptr;
}

int CMarkMgr::GetDeviceByID(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? ad->GetIndex() : -1;
}

CMarkAdaptor* CMarkMgr::GetAdaptorById(const CString& id)
{
    return FindAdaptor(id);
}

BOOL CMarkMgr::SaveAliasName(const CString& id, const CString& alias)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad || !ad->GetCard())
        return FALSE;
    ad->GetCard()->SetAlias(alias);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CIniFile sim(kSimFile);
    sim.SetString(kAliasSection, id, alias);
    return sim.IsLoaded() ? (sim.Save() ? TRUE : FALSE) : TRUE;
}

CString CMarkMgr::LoadAliasName(const CString& id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CIniFile sim(kSimFile);
    return sim.GetString(kAliasSection, id, L"");
}

BOOL CMarkMgr::SetMacAddr(const CString& id, const CString& mac)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return (card && card->SetMacAddr(mac)) ? TRUE : FALSE;
}

BOOL CMarkMgr::UDPInit(HWND hwnd, UINT msg)
{
    m_hNotifyWnd = hwnd;
    IMarkNetProvider* net = NetProvider();
    return (net && net->Init(hwnd, msg)) ? TRUE : FALSE;
}

void CMarkMgr::SetNotifyWnd(HWND hwnd)
{
    m_hNotifyWnd = hwnd;
}

void CMarkMgr::EnableInfiniteRedlightOut(bool enable)
{
    m_bInfiniteRedLight = enable;
    ApplyRedLightOut();
}

// The pointer is held on by the cards of the current set while enabled.
void CMarkMgr::ApplyRedLightOut()
{
    const bool enable = m_bInfiniteRedLight;
    const tagZdcPar* cur = m_pCurZdcPar;
    for (auto& ad : m_adaptors) {
        CMarkCard* card = ad->m_bUsable ? ad->GetCard() : nullptr;
        if (card)
            card->SetRedLightOut(enable && cur && GetZdcParByDev(ad->GetDevID()) == cur);
    }
}

BOOL CMarkMgr::SetSPIMode(const CString& id, int mode)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return FALSE;
    ad->m_nSPIMode = mode;
    return TRUE;
}

bool CMarkMgr::IsFirstCard64K_R()
{
    return false;
}

void CMarkMgr::NotifyCurDev()
{
    const HWND hwnd = m_hNotifyWnd;
    CString id;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& ad : m_adaptors)
            if (ad->m_bUsable) {
                id = ad->GetDevID();
                break;
            }
    }
    if (hwnd && !id.IsEmpty())
        SendMessageW(hwnd, WM_SET_CUR_DEV, 0, reinterpret_cast<LPARAM>(&id));
}

// ---- Parameter sets ----

void CMarkMgr::LoadZdcPars()
{
    CIniFile& ini = InstanceOfIni(kZdcFile);
    std::vector<CString> names;
    const int count = ini.GetInt(kZdcList, L"Count", 0);
    for (int i = 0; i < count && i < 256; ++i) {
        CString key;
        key.Format(L"Name%d", i);
        CString name = ini.GetString(kZdcList, key, L"");
        if (!name.IsEmpty())
            names.push_back(name);
    }
    if (names.empty())
        names.push_back(L"Default");
    // The file is read into copies first; the sets handed out are then
    // assigned in one step under the lock that ZdcParLock() gives readers.
    std::vector<tagZdcPar> fresh(names.size());
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (size_t i = 0; i < names.size(); ++i) {
            fresh[i].strName = names[i];
            for (auto& old : m_vecZdcPars)
                if (old && SameText(old->strName, names[i]))
                    fresh[i] = *old;
        }
    }
    for (tagZdcPar& z : fresh)
        ReadZdcPar(ini, z);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::unique_ptr<tagZdcPar>> sets;
    for (tagZdcPar& f : fresh) {
        std::unique_ptr<tagZdcPar> z;
        for (auto& old : m_vecZdcPars)
            if (old && SameText(old->strName, f.strName))
                z = std::move(old);
        if (z)
            *z = f;
        else
            z = std::make_unique<tagZdcPar>(f);
        sets.push_back(std::move(z));
    }
    for (auto& old : m_vecZdcPars)
        if (old)
            m_retiredZdcPars.push_back(std::move(old));
    m_vecZdcPars = std::move(sets);
    tagZdcPar* cur = m_pCurZdcPar;
    bool curAlive = false;
    for (auto& z : m_vecZdcPars)
        curAlive = curAlive || z.get() == cur;
    if (!curAlive)
        m_pCurZdcPar = m_vecZdcPars[0].get();
}

BOOL CMarkMgr::SaveZdcPar(const tagZdcPar& values)
{
    CIniFile& ini = InstanceOfIni(kZdcFile);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        tagZdcPar* set = nullptr;
        for (auto& z : m_vecZdcPars)
            if (SameText(z->strName, values.strName))
                set = z.get();
        if (!set)
            return FALSE;
        const CString name = set->strName;
        *set = values;
        set->strName = name;
        WriteZdcPar(ini, *set);
    }
    // Without a file (built-in default set) the values hold for this run.
    return (!ini.IsLoaded() || ini.Save()) ? TRUE : FALSE;
}

std::unique_lock<std::recursive_mutex> CMarkMgr::ZdcParLock()
{
    return std::unique_lock<std::recursive_mutex>(m_mutex);
}

bool CMarkMgr::CopyZdcParByDev(const CString& id, tagZdcPar& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const tagZdcPar* z = GetZdcParByDev(id);
    if (!z)
        return false;
    out = *z;
    return true;
}

tagZdcPar* CMarkMgr::FindZdcPar(const CString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& z : m_vecZdcPars)
        if (SameText(z->strName, name))
            return z.get();
    return m_vecZdcPars.empty() ? nullptr : m_vecZdcPars[0].get();
}

tagZdcPar* CMarkMgr::GetZdcParByDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    tagDevPar par;
    if (!ad || !ad->GetDevPar(par))
        return nullptr;
    return FindZdcPar(par.strZdcParName);
}

tagZdcPar* CMarkMgr::GetZdcParByDocName(const CString& path)
{
    CString id = GetFirstValidDevNoByDocId(path);
    return id.IsEmpty() ? nullptr : GetZdcParByDev(id);
}

int CMarkMgr::GetZdcParIdxByDocName(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    tagZdcPar* z = path.IsEmpty() ? nullptr : GetZdcParByDocName(path);
    if (!z)
        z = m_pCurZdcPar;
    for (size_t i = 0; i < m_vecZdcPars.size(); ++i)
        if (m_vecZdcPars[i].get() == z)
            return static_cast<int>(i);
    return m_vecZdcPars.empty() ? -1 : 0;
}

int CMarkMgr::GetZdcParCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_vecZdcPars.size());
}

tagZdcPar* CMarkMgr::GetZdcParByIndex(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_vecZdcPars.size()))
        return nullptr;
    return m_vecZdcPars[index].get();
}

// ---- Documents ----

int CMarkMgr::AssocDocToDev(const CString& path, const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad || path.IsEmpty())
        return 0;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    for (const tagDocShape& doc : ad->m_vecDocShape)
        if (SameText(doc.strDocPath, path))
            return 1;
    tagDocShape doc;
    doc.strDocPath = path;
    ad->m_vecDocShape.push_back(doc);
    return 1;
}

int CMarkMgr::AssocDocToFirstDev(const CString& path)
{
    CString first;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& ad : m_adaptors)
            if (ad->m_bUsable) {
                first = ad->GetDevID();
                break;
            }
    }
    return first.IsEmpty() ? 0 : AssocDocToDev(path, first);
}

int CMarkMgr::DeAllDocFromDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return -1;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    ad->m_vecDocShape.clear();
    return 0;
}

void CMarkMgr::DeDocFromAllDev(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
        auto& docs = ad->m_vecDocShape;
        for (size_t i = docs.size(); i-- > 0;)
            if (SameText(docs[i].strDocPath, path))
                docs.erase(docs.begin() + i);
    }
}

void CMarkMgr::DelMarkState(const CString& path)
{
    // Jobs still running for the document are cancelled.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        CMarker* marker = ad->m_pMarker;
        if (!marker || !marker->IsBusy())
            continue;
        for (const CString& doc : ad->GetJobDocs())
            if (SameText(doc, path)) {
                marker->Stop();
                break;
            }
    }
}

std::vector<tagDocShape> CMarkMgr::BackupAllDocFromDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? ad->GetDocShapes() : std::vector<tagDocShape>();
}

CString CMarkMgr::GetFirstValidDevNoByDocId(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable)
            continue;
        std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
        for (const tagDocShape& doc : ad->m_vecDocShape)
            if (SameText(doc.strDocPath, path))
                return ad->GetDevID();
    }
    return CString();
}

CString CMarkMgr::GetDevNoByDocId(const CString& path)
{
    return GetFirstValidDevNoByDocId(path);
}

bool CMarkMgr::IsShapeExist(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return false;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    for (const tagDocShape& doc : ad->m_vecDocShape)
        if (!doc.vecShapes.empty())
            return true;
    return false;
}

// ---- Marking ----

std::unique_ptr<CMarkJob> CMarkMgr::BuildJob(const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl,
                                             const tagZdcPar& zdc, const std::vector<tagOffsetPara>* offsets)
{
    auto job = std::make_unique<CMarkJob>();
    job->m_ctl = ctl;
    job->m_zdc = zdc;
    double r, x, y, cx, cy;
    GetOffsetValues(&r, &x, &y, &cx, &cy);
    std::vector<std::vector<tagMarkPolyline>> shapePaths;  // per shape placed
    int shapeNo = 0;
    for (size_t d = 0; d < docs.size(); ++d) {
        job->m_vecPenTables.push_back(docs[d].vecPens);
        job->m_vecDocPaths.push_back(docs[d].strDocPath);
        for (CBaseShape* shape : docs[d].vecShapes) {
            std::vector<tagMarkPolyline> paths;
            std::wstring text;
            const int n = shapeNo++;
            if (!Flatten(shape, paths, text))
                continue;
            // Without offsets every shape once; with offsets once per entry naming it.
            std::vector<const tagOffsetPara*> uses;
            if (!offsets)
                uses.push_back(nullptr);
            else
                for (const tagOffsetPara& o : *offsets)
                    if (o.N < 0 || o.N == n)
                        uses.push_back(&o);
            for (const tagOffsetPara* o : uses) {
                std::vector<tagMarkPolyline> placed;
                for (tagMarkPolyline path : paths) {
                    path.nPenTable = static_cast<int>(d);
                    for (tagMarkPoint& p : path.vecPoints) {
                        if (o)
                            Transform(p, o->R, cx, cy, o->X, o->Y);
                        Transform(p, r, cx, cy, x, y);
                    }
                    placed.push_back(std::move(path));
                }
                shapePaths.push_back(std::move(placed));
                if (!text.empty())
                    job->m_vecTexts.push_back(text);
            }
        }
    }
    if (ctl.nRedLight == MARK_REDLIGHT_OUTLINE)
        job->m_vecPaths = OutlinePaths(shapePaths, zdc);
    else
        for (auto& placed : shapePaths)
            for (tagMarkPolyline& path : placed)
                job->m_vecPaths.push_back(std::move(path));
    return job;
}

bool CMarkMgr::MayStartJob(const CString& id, const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl)
{
    // Red light and the other run modes trace the texts as they stand, and
    // may run with the door open.
    if (ctl.nRedLight != 0 || ctl.nMode1 != 0 || ctl.nMode2 != 0)
        return true;
    return !m_byClosing && CallMarkGate(id) && CallKeyInput(id, docs);
}

BOOL CMarkMgr::SubmitAndWait(CMarkAdaptor* ad, std::unique_ptr<CMarkJob> job, bool wait)
{
    if (!ad || m_byClosing)
        return FALSE;
    CMarker* marker = ad->m_pMarker;
    if (!marker)
        return FALSE;
    ad->SetJobDocs(job->m_vecDocPaths);
    unsigned long long seq = 0;
    if (!marker->Submit(std::move(job), &seq))
        return FALSE;
    if (!wait)
        return TRUE;
    return marker->WaitJobEnd(seq) == MARK_STATE_FINISHED ? TRUE : FALSE;
}

void CMarkMgr::OnJobEnd(CMarkAdaptor& ad, int endState, const CMarkJob& job)
{
    if (endState != MARK_STATE_FINISHED || job.m_vecTexts.empty() || !job.IsRealMark())
        return;
    // Runs on the card's runner, which a closing thread may be waiting for
    // while it holds the manager's lock: no lock of the manager here.
    ad.SetLastMarkTexts(job.m_vecTexts);
    const HWND hwnd = m_hNotifyWnd;
    if (!hwnd)
        return;
    std::vector<std::string> texts;
    for (const std::wstring& t : job.m_vecTexts)
        texts.push_back(ToUtf8(t));
    SendMessageW(hwnd, WM_MARK_DATA, 0, reinterpret_cast<LPARAM>(&texts));
}

BOOL CMarkMgr::DoMark(const std::vector<tagDevDocs>& devDocs, const tagMarkCtlData* ctl, void*, bool wait)
{
    const tagMarkCtlData control = ctl ? *ctl : tagMarkCtlData();
    // Everything is copied before the first job starts, so the caller's
    // lists may go away when this returns.
    std::vector<std::pair<CMarkAdaptor*, std::unique_ptr<CMarkJob>>> jobs;
    // A card whose texts get no key input is left out, and the call fails.
    bool refused = false;
    for (const tagDevDocs& dd : devDocs) {
        CMarkAdaptor* ad = FindAdaptor(dd.strDevID);
        tagZdcPar zdc;
        if (!ad || !CopyZdcParByDev(dd.strDevID, zdc))
            continue;
        if (!MayStartJob(dd.strDevID, dd.vecDocShapes, control)) {
            refused = true;
            continue;
        }
        std::unique_ptr<CMarkJob> job = BuildJob(dd.vecDocShapes, control, zdc, nullptr);
        // Nothing to mark is a refusal, not a mark finished at once.
        if (job->m_vecPaths.empty()) {
            CLogger::Instance()->Log(3, L"mark on %s not started: nothing to mark", dd.strDevID.GetString());
            refused = true;
            continue;
        }
        jobs.emplace_back(ad, std::move(job));
    }
    if (jobs.empty())
        return FALSE;
    std::vector<std::pair<CMarker*, unsigned long long>> started;
    BOOL ok = TRUE;
    for (auto& j : jobs) {
        CMarker* marker = j.first->m_pMarker;
        unsigned long long seq = 0;
        j.first->SetJobDocs(j.second->m_vecDocPaths);
        if (m_byClosing || !marker || !marker->Submit(std::move(j.second), &seq))
            ok = FALSE;
        else
            started.emplace_back(marker, seq);
    }
    if (wait)
        for (auto& s : started)
            if (s.first->WaitJobEnd(s.second) != MARK_STATE_FINISHED)
                ok = FALSE;
    return refused ? FALSE : ok;
}

BOOL CMarkMgr::markByDevId(const CString& id, int, int, int)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    tagZdcPar zdc;
    if (!ad || !CopyZdcParByDev(id, zdc))
        return FALSE;
    const std::vector<tagDocShape> docs = ad->GetDocShapes();
    if (!MayStartJob(id, docs, tagMarkCtlData()))
        return FALSE;
    return SubmitAndWait(ad, BuildJob(docs, tagMarkCtlData(), zdc, nullptr), true);
}

BOOL CMarkMgr::MarkMultiShapesByOffsetAndRot(const CString& id, const tagOffsetPara* paras, int count)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    tagZdcPar zdc;
    if (!ad || !paras || count <= 0 || !CopyZdcParByDev(id, zdc))
        return FALSE;
    const std::vector<tagOffsetPara> offsets(paras, paras + count);
    const std::vector<tagDocShape> docs = ad->GetDocShapes();
    if (!MayStartJob(id, docs, tagMarkCtlData()))
        return FALSE;
    return SubmitAndWait(ad, BuildJob(docs, tagMarkCtlData(), zdc, &offsets), true);
}

BOOL CMarkMgr::MarkManyShape(const CString& id, const std::vector<CBaseShape*>& shapes,
                             const std::vector<tagPenPar>& pens, tagZdcPar& zdc, tagMarkCtlData& ctl)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return FALSE;
    std::vector<tagDocShape> docs(1);
    docs[0].vecShapes = shapes;
    docs[0].vecPens = pens;
    if (!MayStartJob(id, docs, ctl))
        return FALSE;
    return SubmitAndWait(ad, BuildJob(docs, ctl, zdc, nullptr), false);
}

BOOL CMarkMgr::StopMark(const CString& id, int)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    BOOL found = FALSE;
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable || (!id.IsEmpty() && !SameText(ad->GetDevID(), id)))
            continue;
        if (CMarker* marker = ad->m_pMarker)
            marker->Stop();
        found = TRUE;
    }
    return found;
}

BOOL CMarkMgr::EmergenyStop(const CString& id)
{
    return StopMark(id, 1);
}

BOOL CMarkMgr::PauseMark(const CString& id, bool pause)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!marker)
        return FALSE;
    marker->SetPause(pause);
    return TRUE;
}

BOOL CMarkMgr::GetMarkState(const CString& id, tagMarkerState& state)
{
    state = tagMarkerState();
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!marker)
        return FALSE;
    state.nState = marker->GetState();
    state.nMarkCount = marker->GetMarkCount();
    state.nProgress = marker->GetProgress();
    return TRUE;
}

int CMarkMgr::GetMarkCount(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    return marker ? marker->GetMarkCount() : -1;
}

void CMarkMgr::ClearMarkCount(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (CMarker* marker = ad ? ad->m_pMarker.load() : nullptr)
        marker->ClearMarkCount();
}

void CMarkMgr::SetOffsetValues(double r, double x, double y, double cx, double cy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_dOffR = r;
    m_dOffX = x;
    m_dOffY = y;
    m_dOffCX = cx;
    m_dOffCY = cy;
}

void CMarkMgr::GetOffsetValues(double* r, double* x, double* y, double* cx, double* cy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (r)
        *r = m_dOffR;
    if (x)
        *x = m_dOffX;
    if (y)
        *y = m_dOffY;
    if (cx)
        *cx = m_dOffCX;
    if (cy)
        *cy = m_dOffCY;
}

BOOL CMarkMgr::DoFill(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                      const CString& name)
{
    return CallFill(par, ioShapes, shapes, name) ? TRUE : FALSE;
}

BOOL CMarkMgr::GoToPos(const CString& id, double x, double y)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!card || (marker && marker->IsBusy()))
        return FALSE;
    return card->GoTo(x, y) ? TRUE : FALSE;
}

BOOL CMarkMgr::TcpSaveFilePenParList(const CString& path, int n, unsigned int c, float s, float p, float f, int w)
{
    return CallPenSave(path, n, c, s, p, f, w) ? TRUE : FALSE;
}

// ---- IO ----

WORD CMarkMgr::ReadPortWord(const CString& id, bool cached, bool inputs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card)
        return 0;
    std::atomic<int>& last = (inputs ? m_nLastIn : m_nLastOut)[ad->GetIndex()];
    const int known = last;
    if (cached && known >= 0)
        return static_cast<WORD>(known);
    const WORD word = inputs ? card->GetInPorts() : card->GetOutPorts();
    last = word;
    return word;
}

WORD CMarkMgr::GetInPortState(const CString& id, bool cached)
{
    return ReadPortWord(id, cached, true);
}

WORD CMarkMgr::GetOutPortState(const CString& id, bool cached)
{
    return ReadPortWord(id, cached, false);
}

WORD CMarkMgr::GetLaserStateAll(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return card ? static_cast<WORD>(card->GetLaserState() & 0x0F) : 0;
}

BOOL CMarkMgr::SetPortOutput(const CString& id, int port, int value, int pulseMs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card || port < 0 || port > 15)
        return FALSE;
    const WORD mask = static_cast<WORD>(1u << port);
    if (!card->SetOutPorts(mask, value ? mask : 0))
        return FALSE;
    m_nLastOut[ad->GetIndex()] = card->GetOutPorts();
    if (value && pulseMs > 0)
        SchedulePulseOff(id, port, pulseMs);
    return TRUE;
}

BOOL CMarkMgr::SetIoOutput(const CString& id, int level)
{
    tagZdcPar zdc;
    if (!CopyZdcParByDev(id, zdc) || zdc.nFollowOut < 0)
        return FALSE;
    return SetPortOutput(id, zdc.nFollowOut, level ? 1 : 0, -1);
}

BOOL CMarkMgr::SetAlarmIoOutput(const CString& id, int value)
{
    tagZdcPar zdc;
    if (!CopyZdcParByDev(id, zdc) || zdc.nAlarmOut < 0)
        return FALSE;
    return SetPortOutput(id, zdc.nAlarmOut, value ? 1 : 0, -1);
}

BOOL CMarkMgr::SetStopMarkIoOutPut_pulsePeri(const CString& id, int port, int ms)
{
    return SetPortOutput(id, port, 1, ms > 0 ? ms : 1);
}

void CMarkMgr::SchedulePulseOff(const CString& id, int port, int ms)
{
    std::lock_guard<std::mutex> lock(m_pulseMutex);
    tagPulse p;
    p.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    p.strId = id;
    p.nPort = port;
    m_vecPulses.push_back(p);
    m_pulseCv.notify_all();
}

void CMarkMgr::PulseThreadProc()
{
    std::unique_lock<std::mutex> lock(m_pulseMutex);
    while (!m_bPulseQuit) {
        auto next = std::chrono::steady_clock::time_point::max();
        for (const tagPulse& p : m_vecPulses)
            next = std::min(next, p.due);
        if (next == std::chrono::steady_clock::time_point::max())
            m_pulseCv.wait(lock);
        else
            m_pulseCv.wait_until(lock, next);
        const auto now = std::chrono::steady_clock::now();
        std::vector<tagPulse> due;
        for (size_t i = m_vecPulses.size(); i-- > 0;)
            if (m_vecPulses[i].due <= now) {
                due.push_back(m_vecPulses[i]);
                m_vecPulses.erase(m_vecPulses.begin() + i);
            }
        lock.unlock();
        for (const tagPulse& p : due)
            SetPortOutput(p.strId, p.nPort, 0, -1);
        lock.lock();
    }
}

void CMarkMgr::ForgetPortWords()
{
    for (size_t i = 0; i < m_nLastIn.size(); ++i) {
        m_nLastIn[i] = -1;
        m_nLastOut[i] = -1;
    }
}

// ---- Firmware ----

BOOL CMarkMgr::SendFactoryCMD(const CString& id, const tagOrvCMD& cmd, tagOrvSTATE& state)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return (card && card->FactoryCmd(cmd, state)) ? TRUE : FALSE;
}

BOOL CMarkMgr::SendFactoryData(const CString& id, const BYTE* data, int len)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return (card && card->FactoryData(data, len)) ? TRUE : FALSE;
}

CSimCard* CMarkMgr::GetSimCard(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? dynamic_cast<CSimCard*>(ad->GetCard()) : nullptr;
}
