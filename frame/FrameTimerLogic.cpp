#include "FrameTimerLogic.h"

#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "CommonFunc.h"
#include "Files.h"
#include "IniFile.h"
#include "Logger.h"
#include "ModuleFolder.h"

CFrameTimerLogic::CFrameTimerLogic(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

void CFrameTimerLogic::SetTimer(UINT_PTR id, UINT elapseMs)
{
    if (m_callbacks.setTimer)
        m_callbacks.setTimer(id, elapseMs);
}

void CFrameTimerLogic::KillTimer(UINT_PTR id)
{
    if (m_callbacks.killTimer)
        m_callbacks.killTimer(id);
}

void CFrameTimerLogic::OnTimer(UINT_PTR id)
{
    switch (id) {
        case ID_TIMER_AUTOSAVE:
            if (m_callbacks.isAutoSaveAllowed && m_callbacks.isAutoSaveAllowed() && m_callbacks.checkAutoSaves)
                m_callbacks.checkAutoSaves();
            break;
        case ID_TIMER_CFG_BACKUP:
            BackupConfigFiles();
            break;
        case ID_TIMER_TCP_POLL:
            // The server sets it again when it waits for a time, after the
            // step, so steps never overlap.
            KillTimer(ID_TIMER_TCP_POLL);
            if (m_callbacks.pollTcp)
                m_callbacks.pollTcp();
            break;
        default:
            break;
    }
}

UINT CFrameTimerLogic::BackupConfigFiles()
{
    KillTimer(ID_TIMER_CFG_BACKUP);
    const CString configDir = CoreProgramFolder() + L"config";
    const CString backupDir = configDir + L"/AutoSave";
    if (!PathIsDirectoryW(backupDir) && !CreateDirectoryW(backupDir, nullptr)) {
        CLogger::Instance()->Log(2, L"Failed to Create configAutoSave");
        SetTimer(ID_TIMER_CFG_BACKUP, kBackupRetryMs);
        return kBackupRetryMs;
    }
    std::vector<std::string> files;
    ListFilesInFolder(kvt::WideToAnsiStr(configDir.str()), files);
    // One scratch object for the pass; it is never changed, so it never saves.
    CIniFile scratch;
    for (const std::string& file : files) {
        const std::wstring path = kvt::AnsiToWideStr(file);
        const std::wstring name = path.substr(path.rfind(L'/') + 1);
        if (name.find(L".~kvt") != std::wstring::npos)
            continue;  // the temporary file of a save in progress
        scratch.SetPath(path);
        // Only complete files: the folder keeps the last complete copy of each.
        if (scratch.Parse() == 1)
            CopyFileW(path.c_str(), (backupDir + L"/" + name.c_str()).GetString(), FALSE);
    }
    SetTimer(ID_TIMER_CFG_BACKUP, kBackupPeriodMs);
    return kBackupPeriodMs;
}
