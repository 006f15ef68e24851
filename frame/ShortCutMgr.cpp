/*
 * Maps key combinations to registered functions, runs them, and saves, loads and snapshots the
 * bindings. Functions are registered in s_mapShortCutFun; a binding in m_mapShortCuts joins a copy
 * of such a function with its key, and m_mapKeys records keys by function id. The public methods
 * check their arguments and take the locks, and the Do methods do the work and expect those locks
 * to be held. s_hModifyHandler guards the functions, m_hLock the bindings and m_hSnapLock the
 * snapshots. Functions must be registered before Load, which cannot bind an id that has none.
 */
#include "ShortCutMgr.h"

#include <unistd.h>

#include <cwchar>
#include <memory>

#include "BaseMarkMgr.h"
#include "Files.h"
#include "IniFile.h"
#include "Logger.h"
#include "ModuleFolder.h"

namespace {

// These are the Windows virtual-key codes of F1 and F2, which ProcessKey treats apart from the
// other keys when it does not get the lock.
const WORD kRedLightVk = 0x70;
const WORD kMarkVk = 0x71;
const int kMaxPath = 254;
// Far more entries than the program has functions; a damaged count above it
// would stall the start reading entries that are not there.
const int kMaxEntries = 65536;

CString DecimalText(long long value)
{
    CString text;
    text.Format(L"%lld", value);
    return text;
}

// The decimal value of a text; 0 for a text that is no number.
tagFuncUID ParseFuncId(const CString& text)
{
    wchar_t* end = nullptr;
    unsigned long value = std::wcstoul(text.GetString(), &end, 10);
    // Text with no leading number, such as "null", leaves end at the start and gives 0, the id
    // that is refused everywhere. Where unsigned long has 64 bits, 4294967296 exceeds the bound
    // and gives 0 too, instead of being cut to a wrong id.
    if (end == text.GetString() || value > 0xFFFFFFFFul)
        return 0;
    return static_cast<tagFuncUID>(value);
}

// The shared configuration object of a file: the marking manager's cached
// one for files of the program folder; a file elsewhere is read on its own.
CIniFile& ConfigObject(const CString& path, std::unique_ptr<CIniFile>& own)
{
    // For a file of the program folder only the rest of the path is passed on: "/opt/app/keys.ini"
    // with the folder "/opt/app/" becomes "keys.ini".
    const CString folder = CoreProgramFolder();
    if (path.Left(folder.GetLength()) == folder)
        return CBaseMarkMgr::InstanceOfIni(path.Mid(folder.GetLength()), 1, 0);
    // The returned reference points into own, so the caller must keep own alive as long as it uses
    // the object.
    own = std::make_unique<CIniFile>();
    own->SetPath(path);
    own->Parse();
    return *own;
}

bool IsWritableIfExists(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    // A path without attributes counts as writable, so that a first save can create the file.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return ::access(kvt::FsPath(path).c_str(), W_OK) == 0;
}

}  // namespace

std::atomic<BYTE> ShortCutMgr::s_nSnapshotCounter{0};

// Builds the path of a configuration file and reports failure through error, which is 0 on
// success. An absolute name skips the folder and the length check, but is cut to 255 characters.
CString ShortCutMgr::MakeConfigPath(const wchar_t* fileName, bool absolute, int& error)
{
    error = 0;
    CString name(fileName);
    name.Replace(L'\\', L'/');
    if (absolute)
        return name.Left(255);
    CString folder = CoreProgramFolder();
    // The sum is checked before a slash may be added: a folder of 200 characters takes a name of
    // 53, while 54 reaches the limit and fails.
    if (std::min(folder.GetLength(), 256) + std::min(name.GetLength(), 256) >= kMaxPath) {
        error = SC_ERR_PATH_TOO_LONG;
        return CString();
    }
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/')
        folder += L'/';
    return folder + name;
}

// The result points into m_mapShortCuts, so it holds only while that entry stays in the map. Key 0
// finds nothing, which keeps bindings without a key from firing.
const tagShortCut* ShortCutMgr::FindBinding(WORD key, WORD modifier, bool focusIsEdit) const
{
    if (key == 0)
        return nullptr;
    for (const auto& [uid, sc] : m_mapShortCuts) {
        // A skipped binding does not end the search: another one with the same keys can still
        // match further on.
        if (!sc.key.bEnabled || (sc.key.bDisableWhileEdit && focusIsEdit))
            continue;
        if (sc.key.wKey == key && sc.key.wModifier == modifier)
            return &sc;
    }
    return nullptr;
}

// Returns what the function returned. False also covers a key without a binding, dispatch switched
// off and an empty function.
bool ShortCutMgr::ProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit)
{
    const WORD modifier = GetModifierFromKeys(ctrl, shift, alt);
    std::unique_lock<std::mutex> lock(m_hLock, std::try_to_lock);
    if (lock.owns_lock()) {
        if (!m_bDispatch)
            return false;
        const tagShortCut* hit = FindBinding(key, modifier, focusIsEdit);
        if (!hit)
            return false;
        // The function is copied out of the binding, so the call does not run through the map
        // entry.
        std::function<bool()> func = hit->func.fnCall;
        // The key and the thread are noted before the call because the branch below judges other
        // key presses by them.
        m_wRunningKey = key;
        m_bDispatch = 0;
        m_runningThread = std::this_thread::get_id();
        const bool handled = func ? func() : false;
        m_runningThread = std::thread::id();
        m_bDispatch = 1;
        return handled;
    }
    // A shortcut is running: only red light and mark stay reachable, and
    // only from inside that shortcut's own (modal) loop, so the bindings are
    // never read while another thread changes them.
    if ((key != kRedLightVk && key != kMarkVk) || key == m_wRunningKey)
        return false;
    if (m_runningThread.load() != std::this_thread::get_id())
        return false;
    const tagShortCut* hit = FindBinding(key, modifier, focusIsEdit);
    if (!hit || !hit->func.fnCall)
        return false;
    std::function<bool()> func = hit->func.fnCall;
    return func();
}

// Takes only the function lock, since the bindings are not touched here.
int ShortCutMgr::RegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description)
{
    if (uid == 0)
        return SC_ERR_ZERO_ID;
    if (!func)
        return SC_ERR_EMPTY_FUNC;
    std::lock_guard<std::mutex> lock(s_hModifyHandler);
    return DoRegisterFunc(uid, std::move(func), description);
}

int ShortCutMgr::RegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, bool ctrl, bool shift,
                                     bool alt, bool disableWhileEdit, const wchar_t* description)
{
    if (uid == 0)
        return SC_ERR_ZERO_ID;
    if (!func)
        return SC_ERR_EMPTY_FUNC;
    const WORD modifier = GetModifierFromKeys(ctrl, shift, alt);
    // scoped_lock takes both mutexes with deadlock avoidance, so methods that need several locks
    // cannot block each other by their order.
    std::scoped_lock lock(s_hModifyHandler, m_hLock);
    return DoRegisterFuncWithKey(uid, std::move(func), key, modifier, disableWhileEdit, description);
}

int ShortCutMgr::SetShortCuts(const std::vector<tagShortCut>& shortcuts)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoSetShortCuts(shortcuts);
}

int ShortCutMgr::GetShortCuts(std::vector<tagShortCut>& shortcuts)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoGetShortCuts(shortcuts);
}

// A non-empty exclude list replaces the test against the current bindings: the result is then the
// functions missing from that list. With nothing registered, it returns 0 and leaves funcs as it
// was passed in.
int ShortCutMgr::GetUnboundFuncs(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>* exclude)
{
    std::scoped_lock lock(s_hModifyHandler, m_hLock);
    if (s_mapShortCutFun.empty())
        return 0;
    if (exclude && !exclude->empty())
        return DoGetFuncsNotIn(funcs, *exclude);
    return DoGetUnboundFuncs(funcs);
}

int ShortCutMgr::GetAllFuncs(std::vector<tagShortCut>& funcs)
{
    std::scoped_lock lock(s_hModifyHandler, m_hLock);
    return DoGetAllFuncs(funcs);
}

int ShortCutMgr::EnableShortCut(tagFuncUID uid, bool enable)
{
    if (uid == 0)
        return SC_ERR_ZERO_ID;
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoEnableShortCut(uid, enable);
}

int ShortCutMgr::EnableShortCuts(bool enable)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoEnableShortCuts(enable);
}

int ShortCutMgr::RemoveShortCut(tagFuncUID uid)
{
    if (uid == 0)
        return SC_ERR_ZERO_ID;
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoRemoveShortCut(uid);
}

int ShortCutMgr::SaveSnapshot(BYTE& snapshotId)
{
    // Both locks are needed because the current bindings are compared with the stored snapshots
    // and copied among them.
    std::scoped_lock lock(m_hSnapLock, m_hLock);
    return DoSaveSnapshot(snapshotId);
}

int ShortCutMgr::RestoreSnapshot(BYTE snapshotId)
{
    std::scoped_lock lock(m_hSnapLock, m_hLock);
    return DoRestoreSnapshot(snapshotId);
}

int ShortCutMgr::DeleteSnapshot(BYTE snapshotId)
{
    // Deleting touches the snapshots alone, so the binding lock is not taken.
    std::lock_guard<std::mutex> lock(m_hSnapLock);
    return DoDeleteSnapshot(snapshotId);
}

int ShortCutMgr::ClearSnapshots()
{
    std::lock_guard<std::mutex> lock(m_hSnapLock);
    return DoClearSnapshots();
}

int ShortCutMgr::GetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts)
{
    std::lock_guard<std::mutex> lock(m_hSnapLock);
    return DoGetSnapshot(snapshotId, shortcuts);
}

int ShortCutMgr::Save(const wchar_t* fileName, bool absolute)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return DoSave(fileName, absolute);
}

int ShortCutMgr::Load(const wchar_t* fileName, bool absolute, bool skipUnknown)
{
    // The function lock is needed as well, because each loaded id is looked up among the
    // registered functions.
    std::scoped_lock lock(s_hModifyHandler, m_hLock);
    return DoLoad(fileName, absolute, skipUnknown);
}

int ShortCutMgr::SetShortCut(tagFuncUID uid, WORD key, bool ctrl, bool shift, bool alt, bool disableWhileEdit)
{
    if (uid == 0)
        return SC_ERR_ZERO_ID;
    const WORD modifier = GetModifierFromKeys(ctrl, shift, alt);
    std::scoped_lock lock(s_hModifyHandler, m_hLock);
    return DoSetShortCut(uid, key, modifier, disableWhileEdit);
}

int ShortCutMgr::DoRegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description)
{
    tagSCFuncStruct record;
    record.uid = uid;
    record.fnCall = std::move(func);
    record.SetDescription(description);
    // Registering an id again replaces its function here, but an existing binding keeps its copy
    // of the former one until it is set anew.
    s_mapShortCutFun[uid] = std::move(record);
    return 0;
}

int ShortCutMgr::DoSetShortCut(tagFuncUID uid, WORD key, WORD modifier, bool disableWhileEdit)
{
    // A combination already in use is refused before either map is written here.
    if (DuplicateKeys(m_mapShortCuts, key, modifier, uid))
        return SC_ERR_DUPLICATE_KEY;
    // The key is recorded even for an id without a function; only the binding below needs one.
    tagSCKey& record = m_mapKeys[uid];
    record.wKey = key;
    record.wModifier = modifier;
    record.bEnabled = 1;
    record.bDisableWhileEdit = disableWhileEdit ? 1 : 0;
    record.uid = uid;
    auto registered = s_mapShortCutFun.find(uid);
    if (registered == s_mapShortCutFun.end())
        return SC_ERR_NOT_REGISTERED;
    tagShortCut binding;
    binding.uid = uid;
    binding.key = record;
    binding.func = registered->second;
    m_mapShortCuts[uid] = std::move(binding);
    return 0;
}

int ShortCutMgr::DoRegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, WORD modifier,
                                       bool disableWhileEdit, const wchar_t* description)
{
    int result = DoRegisterFunc(uid, std::move(func), description);
    if (result != 0)
        return result;
    // If the key is refused, the function stays registered and can be given another key later.
    return DoSetShortCut(uid, key, modifier, disableWhileEdit);
}

int ShortCutMgr::DoSave(const wchar_t* fileName, bool absolute)
{
    int error = 0;
    CString path = MakeConfigPath(fileName, absolute, error);
    if (error)
        return error;
    if (!IsWritableIfExists(path))
        return SC_ERR_NOT_WRITABLE;
    std::unique_ptr<CIniFile> own;
    CIniFile* ini = &ConfigObject(path, own);
    // The file has a list and one section per binding. Ids 5 and 12, in that map order, give
    // Count=2, the entries 0=5 and 1=12, and the sections 5 and 12. DoLoad follows only the listed
    // entries, so a section left from an earlier save is not read.
    ini->SetInt(L"ShortCut", L"Count", static_cast<int>(m_mapShortCuts.size()));
    int n = 0;
    for (const auto& [uid, sc] : m_mapShortCuts) {
        const CString section = DecimalText(uid);
        ini->SetString(L"ShortCut", DecimalText(n++), section);
        ini->SetString(section, L"description", sc.func.szDescription);
        ini->SetInt(section, L"enabled", sc.key.bEnabled);
        ini->SetInt(section, L"key", sc.key.wKey);
        ini->SetInt(section, L"modifier", sc.key.wModifier);
        ini->SetInt(section, L"disablewhileedit", sc.key.bDisableWhileEdit);
    }
    // The keys must reach the disk now: the cached object may live unsaved
    // to the end of the process.
    if (ini->IsLoaded() && !ini->Save())
        return SC_ERR_NOT_WRITABLE;
    return 0;
}

int ShortCutMgr::DoLoad(const wchar_t* fileName, bool absolute, bool skipUnknown)
{
    int error = 0;
    CString path = MakeConfigPath(fileName, absolute, error);
    if (error)
        return error;
    std::unique_ptr<CIniFile> own;
    CIniFile* ini = &ConfigObject(path, own);
    // The default of -1 tells a missing count from a real 0. A count of 0 is a success that leaves
    // the current bindings as they are.
    int count = ini->GetInt(L"ShortCut", L"Count", -1);
    if (count == 0)
        return 0;
    // A missing or damaged count gives nothing to load.
    if (count < 0)
        return SC_ERR_NOT_REGISTERED;
    if (count > kMaxEntries) {
        CLogger::Instance()->Log(1, L"%s: ShortCut Count=%d, only the first %d entries are read", path.GetString(),
                                 count, kMaxEntries);
        count = kMaxEntries;
    }
    // Everything is read into local maps first, so a return from inside the loop leaves the
    // current bindings whole.
    ShortCutMap bindings;
    SCKeyMap keys;
    for (int i = 0; i < count; ++i) {
        // A missing entry reads as "null", which ParseFuncId turns into 0, and is then handled
        // like an unknown function.
        const CString section = ini->GetString(L"ShortCut", DecimalText(i), L"null");
        const tagFuncUID uid = ParseFuncId(section);
        auto registered = s_mapShortCutFun.find(uid);
        if (uid == 0 || registered == s_mapShortCutFun.end()) {
            // With skipUnknown the entry is passed over and the rest still loads; without it one
            // unknown id fails the whole load.
            if (skipUnknown)
                continue;
            return SC_ERR_NOT_REGISTERED;
        }
        tagShortCut binding;
        binding.uid = uid;
        binding.func = registered->second;
        // Only the binding's copy takes the description from the file; the registered function
        // keeps its own.
        binding.func.SetDescription(ini->GetString(section, L"description", L"null"));
        // The cast keeps the low 16 bits: 65649 in the file becomes key 113.
        binding.key.wKey = static_cast<WORD>(ini->GetInt(section, L"key", 0));
        binding.key.wModifier = static_cast<WORD>(ini->GetInt(section, L"modifier", 0));
        // Any non-zero number counts as 1. A missing entry means enabled here, and not disabled
        // while editing below.
        binding.key.bEnabled = ini->GetInt(section, L"enabled", 1) != 0 ? 1 : 0;
        binding.key.bDisableWhileEdit = ini->GetInt(section, L"disablewhileedit", 0) != 0 ? 1 : 0;
        binding.key.uid = uid;
        // The key is copied first, because the next line moves the binding away.
        keys[uid] = binding.key;
        bindings[uid] = std::move(binding);
    }
    m_mapShortCuts = std::move(bindings);
    m_mapKeys = std::move(keys);
    return 0;
}

int ShortCutMgr::DoEnableShortCut(tagFuncUID uid, bool enable)
{
    auto it = m_mapShortCuts.find(uid);
    // An id without a binding is passed over and still returns 0.
    if (it != m_mapShortCuts.end())
        it->second.key.bEnabled = enable ? 1 : 0;
    return 0;
}

int ShortCutMgr::DoEnableShortCuts(bool enable)
{
    // This is a switch over all bindings: their own enabled flags stay as they are, so switching
    // it on again brings back the same set.
    m_bDispatch = enable ? 1 : 0;
    return 0;
}

int ShortCutMgr::DoGetShortCuts(std::vector<tagShortCut>& shortcuts)
{
    shortcuts.clear();
    for (const auto& entry : m_mapShortCuts)
        shortcuts.push_back(entry.second);
    return static_cast<int>(shortcuts.size());
}

// Replaces the whole set of bindings, and for an id given twice the later one wins. Keys in
// m_mapKeys are added or overwritten but not removed, so ids left out keep their recorded key.
int ShortCutMgr::DoSetShortCuts(const std::vector<tagShortCut>& shortcuts)
{
    m_mapShortCuts.clear();
    for (const tagShortCut& sc : shortcuts) {
        m_mapKeys[sc.uid] = sc.key;
        m_mapShortCuts[sc.uid] = sc;
    }
    return static_cast<int>(shortcuts.size());
}

int ShortCutMgr::DoGetAllFuncs(std::vector<tagShortCut>& funcs)
{
    funcs.clear();
    for (const auto& [uid, record] : s_mapShortCutFun) {
        tagShortCut sc;
        sc.uid = uid;
        sc.func = record;
        // The key comes from m_mapKeys and not from the bindings, so a function without a binding
        // can still show its recorded key. Without a record, sc.key keeps its initial value.
        auto key = m_mapKeys.find(uid);
        if (key != m_mapKeys.end())
            sc.key = key->second;
        funcs.push_back(std::move(sc));
    }
    return static_cast<int>(funcs.size());
}

int ShortCutMgr::DoGetUnboundFuncs(std::vector<tagShortCut>& funcs)
{
    return CollectFuncs(funcs, [this](tagFuncUID uid) { return m_mapShortCuts.count(uid) == 0; });
}

int ShortCutMgr::DoGetFuncsNotIn(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>& exclude)
{
    return CollectFuncs(funcs, [&exclude](tagFuncUID uid) {
        for (const tagShortCut& sc : exclude)
            if (sc.uid == uid)
                return false;
        return true;
    });
}

// The shared loop behind both filtered lists: take decides by id which functions go in. Their keys
// are not filled in, unlike in DoGetAllFuncs.
int ShortCutMgr::CollectFuncs(std::vector<tagShortCut>& funcs, const std::function<bool(tagFuncUID)>& take)
{
    funcs.clear();
    for (const auto& [uid, record] : s_mapShortCutFun) {
        if (!take(uid))
            continue;
        tagShortCut sc;
        sc.uid = uid;
        sc.func = record;
        funcs.push_back(std::move(sc));
    }
    return static_cast<int>(funcs.size());
}

int ShortCutMgr::DoRemoveShortCut(tagFuncUID uid)
{
    // The key stays in m_mapKeys, so DoGetAllFuncs still reports it. Removing an id without a
    // binding also returns 0.
    m_mapShortCuts.erase(uid);
    return 0;
}

int ShortCutMgr::DoSaveSnapshot(BYTE& snapshotId)
{
    for (const auto& [id, snapshot] : m_mapSnapshots) {
        // Bindings equal to a stored snapshot get that snapshot's id, so saving the same state
        // twice takes no second id.
        if (snapshot == m_mapShortCuts) {
            snapshotId = id;
            return 0;
        }
    }
    // A new set goes under the counter's id; an id still in use is never
    // overwritten.
    const BYTE id = s_nSnapshotCounter.load();
    if (m_mapSnapshots.count(id))
        return SC_ERR_SNAPSHOT_FULL;
    m_mapSnapshots[id] = m_mapShortCuts;
    snapshotId = id;
    // The counter moves on only after a successful save and wraps from 255 to 0. If snapshot 0
    // still exists then, new sets are refused until it is deleted; freeing other ids does not
    // help.
    s_nSnapshotCounter = static_cast<BYTE>(id + 1);
    return 0;
}

int ShortCutMgr::DoRestoreSnapshot(BYTE snapshotId)
{
    auto it = m_mapSnapshots.find(snapshotId);
    if (it == m_mapSnapshots.end())
        return SC_ERR_NO_SNAPSHOT;
    // The snapshot is copied, not moved, so it can be restored again. m_mapKeys is not changed.
    m_mapShortCuts = it->second;
    return 0;
}

int ShortCutMgr::DoDeleteSnapshot(BYTE snapshotId)
{
    if (!m_mapSnapshots.erase(snapshotId))
        return SC_ERR_NO_SNAPSHOT;
    return 0;
}

int ShortCutMgr::DoClearSnapshots()
{
    // The id counter is not reset, so new snapshots go on from the last id.
    m_mapSnapshots.clear();
    return 0;
}

int ShortCutMgr::DoGetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts)
{
    auto it = m_mapSnapshots.find(snapshotId);
    // An unknown id leaves shortcuts untouched. Success returns 0 and not the number of entries,
    // unlike DoGetShortCuts.
    if (it == m_mapSnapshots.end())
        return SC_ERR_NO_SNAPSHOT;
    shortcuts.clear();
    for (const auto& entry : it->second)
        shortcuts.push_back(entry.second);
    return 0;
}
