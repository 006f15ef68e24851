// The frame's image-library window, the recent-file list's clearing and the
// quick-print item's rule.
#include "DlgIMGLib.h"
#include "ImgLibIds.h"
#include "Lang.h"
#include "MainFrame.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OrvCADView.h"
#include "WinApp.h"

void CMainFrame::OnImageLibrary()
{
    if (m_pDlgImgLib && m_pDlgImgLib->GetSafeHwnd()) {
        m_pDlgImgLib->ShowWindow(SW_SHOWNORMAL);
        return;
    }
    m_pDlgImgLib = std::make_unique<CDlgIMGLib>();
    // The drawing it works on is the one active when it is used, so a
    // closed drawing is never touched.
    m_pDlgImgLib->m_fnActiveView = [this] { return dynamic_cast<COrvCADView*>(GetActiveView()); };
    m_pDlgImgLib->m_strProgramFolder = CoreProgramFolder();
    if (!m_pDlgImgLib->Create(IDD_DLG_IMGLIB, this))
        return;
    m_pDlgImgLib->ShowWindow(SW_SHOW);
    m_pDlgImgLib->CenterWindow();
    m_pDlgImgLib->SetFocus();
}

void CMainFrame::OnClearRecentFiles()
{
    if (CWinApp* app = AfxGetApp())
        app->ClearRecentFileList();
}

void CMainFrame::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    CWinApp* app = AfxGetApp();
    CMenu* menu = pCmdUI->m_pMenu;
    const std::vector<CString> files = app ? app->GetRecentFileList() : std::vector<CString>();
    if (!menu) {
        pCmdUI->Enable(!files.empty());
        return;
    }
    // The entries shown last time follow the item: they go first.
    const UINT at = pCmdUI->m_nIndex;
    while (int(at) + 1 < menu->GetMenuItemCount()) {
        const UINT id = menu->GetMenuItemID(int(at) + 1);
        if (id <= ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE16)
            break;
        menu->RemoveMenu(at + 1, MF_BYPOSITION);
    }
    if (files.empty()) {
        pCmdUI->SetText(CLang::Instance()->GetString(L"IDS_MENU_FILE_RECENT"));
        pCmdUI->Enable(FALSE);
        return;
    }
    auto label = [&](size_t i) {
        CString text;
        text.Format(L"&%d %s", int(i + 1), files[i].GetString());
        return text;
    };
    pCmdUI->SetText(label(0));
    pCmdUI->Enable(TRUE);
    for (size_t i = 1; i < files.size() && i < 16; ++i)
        menu->InsertMenu(at + UINT(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + i, label(i));
}

void CMainFrame::OnOpenRecentFile(UINT nID)
{
    CWinApp* app = AfxGetApp();
    const size_t i = nID - ID_FILE_MRU_FILE1;
    if (!app || i >= app->GetRecentFileList().size())
        return;
    const CString path = app->GetRecentFileList()[i];
    // A file that cannot be opened any more leaves the list (the opening says why).
    if (!OpenOrActivateDocument(path))
        app->RemoveFromRecentFileList(path);
}

void CMainFrame::OnUpdateSetHotKey(CCmdUI* pCmdUI)
{
    // Off without right 3; with it, as routing leaves a command nothing
    // answers: off as well.
    int probe = 0;  // asks for the handler without running it
    pCmdUI->Enable(IsHaveUserPower(3) && OnCmdMsg(ID_SET_HOTKEY, CN_COMMAND, pCmdUI, &probe));
}
