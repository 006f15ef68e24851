// Keyboard shortcut interface of the base library: the process-wide registry
// of named functions, the binding records and the operations a shortcut
// manager offers. Keys are Windows virtual-key codes.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "String.h"
#include "WinTypes.h"

typedef UINT tagFuncUID;

// Modifier bits made by BaseShortCutMgr::GetModifierFromKeys.
#define SC_MOD_CTRL 0x0001
#define SC_MOD_SHIFT 0x0002
#define SC_MOD_ALT 0x0004

// Result codes of the manager operations.
#define SC_ERR_ZERO_ID 0x1000
#define SC_ERR_EMPTY_FUNC 0x1001
#define SC_ERR_NOT_REGISTERED 0x1002
#define SC_ERR_DUPLICATE_KEY 0x1003
#define SC_ERR_PATH_TOO_LONG 0x2000
#define SC_ERR_NOT_WRITABLE 0x2002
#define SC_ERR_SNAPSHOT_FULL 0x2005
#define SC_ERR_NO_SNAPSHOT 0x2006

#define SC_DESC_LEN 256

// One registered function.
struct tagSCFuncStruct {
    std::function<bool()> fnCall;  // may be empty
    wchar_t szDescription[SC_DESC_LEN] = L"null";
    tagFuncUID uid = 0;

    // Copies at most SC_DESC_LEN - 1 characters.
    void SetDescription(const wchar_t* text);
};

// The key part of a binding.
struct tagSCKey {
    WORD wKey = 0;  // 0 = no key
    WORD wModifier = 0;
    BYTE bEnabled = 1;
    BYTE bDisableWhileEdit = 0;
    tagFuncUID uid = 0;
};

// One binding: function id, key and a copy of the registered function.
struct tagShortCut {
    tagFuncUID uid = 0;
    tagSCKey key;
    tagSCFuncStruct func;
};

// Ids, keys, modifiers, flags and descriptions; the callables are not compared.
bool operator==(const tagShortCut& a, const tagShortCut& b);

typedef std::map<tagFuncUID, tagShortCut> ShortCutMap;
typedef std::map<tagFuncUID, tagSCKey> SCKeyMap;

class BaseShortCutMgr {
public:
    virtual ~BaseShortCutMgr() = default;

    virtual bool ProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit) = 0;
    virtual int RegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description) = 0;
    virtual int RegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, bool ctrl, bool shift,
                                    bool alt, bool disableWhileEdit, const wchar_t* description) = 0;
    virtual int SetShortCuts(const std::vector<tagShortCut>& shortcuts) = 0;
    virtual int GetShortCuts(std::vector<tagShortCut>& shortcuts) = 0;
    virtual int GetUnboundFuncs(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>* exclude = nullptr) = 0;
    virtual int GetAllFuncs(std::vector<tagShortCut>& funcs) = 0;
    virtual int EnableShortCut(tagFuncUID uid, bool enable) = 0;
    virtual int EnableShortCuts(bool enable) = 0;
    virtual int RemoveShortCut(tagFuncUID uid) = 0;
    virtual int SaveSnapshot(BYTE& snapshotId) = 0;
    virtual int RestoreSnapshot(BYTE snapshotId) = 0;
    virtual int DeleteSnapshot(BYTE snapshotId) = 0;
    virtual int ClearSnapshots() = 0;
    virtual int GetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts) = 0;
    virtual int Save(const wchar_t* fileName, bool absolute) = 0;
    virtual int Load(const wchar_t* fileName, bool absolute, bool skipUnknown) = 0;
    virtual int SetShortCut(tagFuncUID uid, WORD key, bool ctrl, bool shift, bool alt, bool disableWhileEdit) = 0;

    // The same work without taking locks; the caller holds them.
    virtual int DoRegisterFunc(tagFuncUID uid, std::function<bool()> func, const wchar_t* description) = 0;
    virtual int DoSetShortCut(tagFuncUID uid, WORD key, WORD modifier, bool disableWhileEdit) = 0;
    virtual int DoRegisterFuncWithKey(tagFuncUID uid, std::function<bool()> func, WORD key, WORD modifier,
                                      bool disableWhileEdit, const wchar_t* description) = 0;
    virtual int DoSave(const wchar_t* fileName, bool absolute) = 0;
    virtual int DoLoad(const wchar_t* fileName, bool absolute, bool skipUnknown) = 0;
    virtual int DoEnableShortCut(tagFuncUID uid, bool enable) = 0;
    virtual int DoEnableShortCuts(bool enable) = 0;
    virtual int DoGetShortCuts(std::vector<tagShortCut>& shortcuts) = 0;
    virtual int DoSetShortCuts(const std::vector<tagShortCut>& shortcuts) = 0;
    virtual int DoGetAllFuncs(std::vector<tagShortCut>& funcs) = 0;
    virtual int DoGetUnboundFuncs(std::vector<tagShortCut>& funcs) = 0;
    virtual int DoGetFuncsNotIn(std::vector<tagShortCut>& funcs, const std::vector<tagShortCut>& exclude) = 0;
    virtual int DoRemoveShortCut(tagFuncUID uid) = 0;
    virtual int DoSaveSnapshot(BYTE& snapshotId) = 0;
    virtual int DoRestoreSnapshot(BYTE snapshotId) = 0;
    virtual int DoDeleteSnapshot(BYTE snapshotId) = 0;
    virtual int DoClearSnapshots() = 0;
    virtual int DoGetSnapshot(BYTE snapshotId, std::vector<tagShortCut>& shortcuts) = 0;

    static WORD GetModifierFromKeys(bool ctrl, bool shift, bool alt);
    // True when another function of the map already has this key and
    // modifier; "no key" (0) is never taken.
    static bool DuplicateKeys(const ShortCutMap& map, WORD key, WORD modifier, tagFuncUID uid);
    // The key bound to the function (0 when none) and its modifier.
    WORD GetKeyByFuncId(tagFuncUID uid, WORD& modifier);
    // Display text such as "Ctrl+Alt+R"; empty for no key.
    static CString GetKeyAndModifierName(WORD key, WORD modifier);

    // The function registry shared by every manager, and its lock.
    static std::map<tagFuncUID, tagSCFuncStruct> s_mapShortCutFun;
    static std::mutex s_hModifyHandler;
};
