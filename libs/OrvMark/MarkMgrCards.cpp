// The marking manager's cards: discovery, opening, slots, aliases and notices.
#include "LeftDocs.h"
#include "MarkMgrShared.h"
#include "ParaMgr.h"

using namespace kvt::markmgr;

namespace {
// Whether the device manager took the card out of use.
bool CardTakenOut(const std::map<std::wstring, int>& removed, const CString& key)
{
    // The keys are compared one by one with SameText, not looked up, and an entry whose value is 0
    // leaves the card in use.
    for (const auto& [k, out] : removed)
        if (out && SameText(CString(k.c_str()), key))
            return true;
    return false;
}
}  // namespace

// Lists USB cards, then network cards, then simulated ones, each with a card object that no slot
// holds yet. The order matters, as OpenCards hands out free slots in it.
std::vector<CMarkMgr::tagFound> CMarkMgr::FindCards()
{
    std::vector<tagFound> found;
    // Without a parameter manager no card is filtered out.
    const tagSysPar* sys = m_pParaMgr ? &m_pParaMgr->m_SysPar : nullptr;
    for (const CString& id : CUsbCard::Enumerate()) {
        if (sys && CardTakenOut(sys->mapUsbDevSel, id))
            continue;
        tagFound f;
        f.strId = id;
        f.card = std::make_unique<CUsbCard>(id, id);
        found.push_back(std::move(f));
    }
    if (IMarkNetProvider* net = NetProvider()) {
        for (const auto& card : net->ListCards()) {
            // The selection is keyed by the second value of the pair, while the card's id is the
            // first.
            if (sys && CardTakenOut(sys->mapNetDevSel, card.second))
                continue;
            tagFound f;
            f.strId = card.first;
            f.card = net->OpenCard(card.first, card.second);
            // A card the provider could not open is left out, so the entries in found have a card
            // object.
            if (f.card)
                found.push_back(std::move(f));
        }
    }
    CIniFile sim(kSimFile);
    if (sim.GetInt(kSimSection, L"Enable", 0) != 0) {
        int count = sim.GetInt(kSimSection, L"Count", 1);
        // A negative count becomes 0, and a count above the number of slots is cut to it.
        count = count < 0 ? 0 : (count > MAX_MARK_DEVICES ? MAX_MARK_DEVICES : count);
        const CString ioFile = sim.GetString(kSimSection, L"IoFile", L"");
        const CString svg = sim.GetString(kSimSection, L"SvgFolder", L"");
        const float scale = sim.GetFloat(kSimSection, L"TimeScale", 1.0f);
        // SetRealTime would end manual mode, so a clock that is being stepped by hand is left
        // alone.
        if (!CMarkClock::IsManual())
            CMarkClock::SetRealTime(scale > 0.0f ? scale : 1.0f);
        for (int i = 1; i <= count; ++i) {
            tagFound f;
            f.strId.Format(L"SIMCARD%02d", i);
            // Simulated cards stand in for USB cards: taken out of use as they are.
            if (sys && CardTakenOut(sys->mapUsbDevSel, f.strId))
                continue;
            auto card = std::make_unique<CSimCard>(f.strId, i);
            if (!ioFile.IsEmpty()) {
                CString path = ProgramPath(ioFile);
                // Card 1 uses the file name as it stands and card 2 gets ".2" added, so that
                // simulated cards do not share one file.
                if (i > 1)
                    path.AppendFormat(L".%d", i);
                card->SetIoFile(path);
            }
            if (!svg.IsEmpty())
                card->SetSvgFolder(ProgramPath(svg));
            CString key;
            key.Format(L"ZdcPar%d", i);
            // Card 2 reads ZdcPar2 first and falls back to the common ZdcPar. If both are missing
            // the name stays empty, and OpenCards fills in the first set.
            card->SetZdcParName(sim.GetString(kSimSection, key, sim.GetString(kSimSection, L"ZdcPar", L"")));
            f.card = std::move(card);
            found.push_back(std::move(f));
        }
    }
    return found;
}

// Brings the slots in line with the cards found now: frees those of cards that are gone, leaves
// open cards running and attaches new ones. Returns the number of slots in use. The caller must
// not hold m_devMutex, which is taken here and is not recursive.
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
        if (!present) {
            // Must come before Detach, which takes away the id, texts and shapes that are to be
            // remembered.
            CLeftDocs::Of(this).Remember(*ad);
            ad->Detach();
        }
    }
    CString firstSet;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_vecZdcPars.empty())
            firstSet = m_vecZdcPars[0]->strName;
    }
    // New cards: the lowest free slot; cards still present keep theirs.
    for (tagFound& f : found) {
        if (CMarkAdaptor* open = FindAdaptor(f.strId)) {
            // A simulated card still open takes its settings as read now.
            auto* fresh = dynamic_cast<CSimCard*>(f.card.get());
            if (auto* sim = dynamic_cast<CSimCard*>(open->GetCard()); sim && fresh)
                sim->TakeSettingsOf(*fresh);
            // The card object just found is dropped with the list; the slot keeps its own card and
            // runner.
            continue;
        }
        // When no slot is free the loop ends without attaching, and the card is dropped with the
        // list.
        for (auto& ad : m_adaptors) {
            if (ad->m_bUsable)
                continue;
            // The stored settings go on before Attach, so the slot does not become usable with a
            // card that lacks them.
            f.card->SetAlias(StoredString(sim, kAliasSection, f.strId));
            f.card->SetMaster(StoredInt(sim, kMasterSection, f.strId));
            if (f.card->GetDevPar().strZdcParName.IsEmpty())
                f.card->SetZdcParName(firstSet);
            // What the slot's previous card left is not this card's.
            m_nLastIn[ad->GetIndex()] = -1;
            m_nLastOut[ad->GetIndex()] = -1;
            ForgetFieldRefusal(*ad);
            ad->Attach(std::move(f.card));
            CLeftDocs::Of(this).Restore(*ad, m_pAdaptor);
            break;
        }
    }
    int count = 0;
    tagZdcPar* cur = nullptr;
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable)
            continue;
        // The first slot in use decides the current parameter set. If there is none, or its card
        // has no set, the set at index 0 is taken.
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
    // Unlike ReInitDevices, this empties the slots first, so cards still present are opened anew
    // and may land in another slot. DetachAll has released the device lock by the time OpenCards
    // takes it.
    DetachAll();
    connected = OpenCards();
    NotifyCurDev();
    return connected;
}

// The arguments are ignored; cards still present keep their slots and running jobs.
int CMarkMgr::ReInitDevices(CString, bool, int, tagIPandHost*)
{
    return OpenCards();
}

void CMarkMgr::DetachAll()
{
    std::lock_guard<std::mutex> devLock(m_devMutex);
    for (auto& ad : m_adaptors) {
        CLeftDocs::Of(this).Remember(*ad);
        ad->Detach();
    }
    ForgetPortWords();
}

void CMarkMgr::CloseAllDevice()
{
    // The runners are closed before the provider drops the connections their cards use.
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
        // Without refresh the online state is the one from Attach or from the last refresh, not
        // the present one.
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
    // An id in the old form still finds its card: "usb#12" becomes "usb-12" before the comparison.
    const CString canonical = CMarkCard::CanonicalId(id);
    for (auto& ad : m_adaptors)
        if (ad->m_bUsable && SameText(ad->GetDevID(), canonical))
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
    // The open card takes the alias at once, even if saving it below fails.
    ad->GetCard()->SetAlias(alias);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CIniFile sim(kSimFile);
    sim.SetString(kAliasSection, ad->GetDevID(), alias);
    // When the settings file is not loaded nothing is saved, and the result is still TRUE.
    return sim.IsLoaded() ? (sim.Save() ? TRUE : FALSE) : TRUE;
}

CString CMarkMgr::LoadAliasName(const CString& id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CIniFile sim(kSimFile);
    return StoredString(sim, kAliasSection, CMarkCard::CanonicalId(id));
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
        // Cards outside the current set are told false, so a change of set also switches their
        // pointer off.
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
    // Asks for offline cards too, so the first card in slot order counts even when it is not
    // connected.
    const std::vector<tagDevPar> devs = GetAllDevices(0, 0);
    return !devs.empty() && devs.front().nModel == MARK_MODEL_64K_R;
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
    // Sent after the lock is released, since SendMessageW waits for the window, whose handler may
    // call the manager from another thread. That wait also keeps the local id valid while the
    // handler reads it.
    if (hwnd && !id.IsEmpty())
        SendMessageW(hwnd, WM_SET_CUR_DEV, 0, reinterpret_cast<LPARAM>(&id));
}
