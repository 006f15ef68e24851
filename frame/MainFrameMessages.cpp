// The main frame's own messages: timers, posted data, hand-over of files, key pre-translation.
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "CmdUI.h"
#include "CommandTable.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "FileTypes.h"
#include "Files.h"
#include "FrameMarkState.h"
#include "FrameMenus.h"
#include "FrameShortCuts.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "KeyTarget.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MainFrameShared.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OnUi.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

namespace {
// Tab moves to the next drawing only from the drawings themselves: in a
// pane or a dialog it moves the focus between that one's fields, which keep
// what was typed into them.
bool TabIsForDrawings(const MSG* pMsg, const CWnd* pFrame)
{
    if (kvt::KeyStaysWithWindow(pMsg, pFrame))
        return false;
    const CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    return kvt::OnUi<bool>([&] {
        const QWidget* w = kvt::CurrentKeyReceiver();
        if (!w)
            w = pWnd ? pWnd->GetWidget() : nullptr;
        for (; w; w = w->parentWidget())
            if (qobject_cast<const QDockWidget*>(w))
                return false;
        return true;
    });
}
}  // namespace

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    m_pTimerLogic->OnTimer(nIDEvent);
}

bool CMainFrame::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd && PostMessage(message, wParam, lParam);
}

void CMainFrame::SetPollTimer(int nMs)
{
    if (nMs < 0)
        KillTimer(ID_TIMER_TCP_POLL);
    else if (m_hWnd)
        SetTimer(ID_TIMER_TCP_POLL, UINT(nMs), nullptr);
}

LRESULT CMainFrame::OnComData(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<char[]> data(reinterpret_cast<char*>(wParam));
    CTcpMark::GetInstance()->OnComData(data.get(), int(lParam));
    return 0;
}

LRESULT CMainFrame::OnAnswerZero(WPARAM, LPARAM)
{
    return 0;
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage.Empty();
    if (const wchar_t* key = FramePromptKey(nID))
        rMessage = LangText(key);
    else if (const wchar_t* fixed = FramePromptFixedText(nID))
        rMessage = fixed;
}

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct)
{
    const CString path = PathFromCopyData(pCopyDataStruct);
    CLogger::Instance()->Log(3, L"OpenFileFromExplorer\uff1a%s\n", path.GetString());
    // The later start that handed the path over learns whether it opened.
    return !path.IsEmpty() && OpenOrActivateDocument(path) != nullptr;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CBaseFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The drawing's own rule is not there to ask: a handler of the frame
    // (fill) would otherwise leave the command enabled.
    auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
    if (nCode != int(CN_UPDATE_COMMAND_UI) || !pCmdUI || pHandlerInfo || GetActiveDoc())
        return FALSE;
    const CommandRow* row = FindCommand(nID);
    if (!row || !CommandOfDrawing(*row))
        return FALSE;
    pCmdUI->Enable(FALSE);
    pCmdUI->m_bHandled = TRUE;
    return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        const std::vector<CDocument*> docs = GetAllDocs();
        if (docs.size() > 1 && TabIsForDrawings(pMsg, this)) {
            const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            const auto it = std::find(docs.begin(), docs.end(), GetActiveDoc());
            const int active = it == docs.end() ? 0 : int(it - docs.begin());
            CMFCTabCtrl& tabs = m_pMDITabs ? *m_pMDITabs : GetMDITabs();
            tabs.SetActiveTab(NextDocumentTab(active, int(docs.size()), ctrl));
            // Handed on, the key would move the focus within the drawing
            // left behind, which takes its tab back.
            return TRUE;
        }
    } else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        if (StopMarksByEscape())
            return TRUE;
    } else if (pMsg->message == WM_LBUTTONDOWN) {
        CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
        if (!wnd)
            return FALSE;
        POINT pt{short(LOWORD(pMsg->lParam)), short(HIWORD(pMsg->lParam))};
        kvt::OnUiVoid([&] {
            if (QWidget* w = wnd->GetWidget()) {
                const QPoint g = w->mapToGlobal(QPoint(pt.x, pt.y));
                pt = POINT{g.x(), g.y()};
            }
        });
        if (OnStatusBarClick(pt))
            return TRUE;
    }
    return CBaseFrame::PreTranslateMessage(pMsg);
}
