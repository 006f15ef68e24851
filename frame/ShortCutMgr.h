// The program's keyboard shortcut manager: key bindings of the registered
// functions, key dispatch, snapshots, and the "ShortCut" sections of a
// configuration file.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "BaseShortCutMgr.h"

class ShortCutMgr : public BaseShortCutMgr {
public:
    ShortCutMgr() = default;
    ~ShortCutMgr() override = default;
    ShortCutMgr(const ShortCutMgr&) = delete;
    ShortCutMgr& operator=(const ShortCutMgr&) = delete;

    bool ProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit) override;
    int RegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description) override;
    int RegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, bool ctrl, bool shift, bool alt,
                            bool disableWhileEdit, const wchar_t* description) override;
    int SetShortCuts(const std::vector<tagShortCut>& shortcuts) override;
    int GetShortCuts(std::vector<tagShortCut>& shortcuts) override;
    int GetUnboundFuncs(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>* exclude = nullptr) override;
    int GetAllFuncs(std::vector<tagShortCut>& funcs) override;
    int EnableShortCut(tagFuncUID uid, bool enable) override;
    int EnableShortCuts(bool enable) override;
    int RemoveShortCut(tagFuncUID uid) override;
    int SaveSnapshot(BYTE& snapshotId) override;
    int RestoreSnapshot(BYTE snapshotId) override;
    int DeleteSnapshot(BYTE snapshotId) override;
    int ClearSnapshots() override;
    int GetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts) override;
    int Save(const wchar_t* fileName, bool absolute) override;
    int Load(const wchar_t* fileName, bool absolute, bool skipUnknown) override;
    int SetShortCut(tagFuncUID uid, WORD key, bool ctrl, bool shift, bool alt, bool disableWhileEdit) override;

    int DoRegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description) override;
    int DoSetShortCut(tagFuncUID uid, WORD key, WORD modifier, bool disableWhileEdit) override;
    int DoRegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, WORD modifier,
                              bool disableWhileEdit, const wchar_t* description) override;
    int DoSave(const wchar_t* fileName, bool absolute) override;
    int DoLoad(const wchar_t* fileName, bool absolute, bool skipUnknown) override;
    int DoEnableShortCut(tagFuncUID uid, bool enable) override;
    int DoEnableShortCuts(bool enable) override;
    int DoGetShortCuts(std::vector<tagShortCut>& shortcuts) override;
    int DoSetShortCuts(const std::vector<tagShortCut>& shortcuts) override;
    int DoGetAllFuncs(std::vector<tagShortCut>& funcs) override;
    int DoGetUnboundFuncs(std::vector<tagShortCut>& funcs) override;
    int DoGetFuncsNotIn(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>& exclude) override;
    int DoRemoveShortCut(tagFuncUID uid) override;
    int DoSaveSnapshot(BYTE& snapshotId) override;
    int DoRestoreSnapshot(BYTE snapshotId) override;
    int DoDeleteSnapshot(BYTE snapshotId) override;
    int DoClearSnapshots() override;
    int DoGetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts) override;

    // The manager lock, for callers that run the Do operations themselves.
    std::mutex& GetLock() { return m_hLock; }

private:
    // The full path of a configuration name, or an empty text with the
    // error code when it is too long.
    static CString MakeConfigPath(const wchar_t* fileName, bool absolute, int& error);
    // First enabled binding of key and modifier in ascending id order.
    const tagShortCut* FindBinding(WORD key, WORD modifier, bool focusIsEdit) const;
    // Registered functions that take accepts, each with a new key part.
    static int CollectFuncs(std::vector<tagShortCut>& funcs, const std::function<bool(tagFuncUID)>& take);

    std::mutex m_hLock;      // bindings, key records, dispatch flag, load and save
    std::mutex m_hSnapLock;  // snapshot store
    std::atomic<BYTE> m_bDispatch{1};
    ShortCutMap m_mapShortCuts;
    SCKeyMap m_mapKeys;
    std::unordered_map<BYTE, ShortCutMap> m_mapSnapshots;
    WORD m_wRunningKey = 0;
    // The thread inside a shortcut's function; nested keys on it may reach F1/F2.
    std::atomic<std::thread::id> m_runningThread{};

    static std::atomic<BYTE> s_nSnapshotCounter;
};
