/*
 * Runs the window around one open document. Construction copies three display switches from the
 * shared drawing parameters; each View command then flips its copy, stores it back and refreshes
 * the view, while the update handlers show the copy as a check mark. Closing goes from the save
 * question to the document's output port and then to destroying the window, and backing out at the
 * question stops everything after it.
 */
#include "ChildFrame.h"

#include "BaseMarkMgr.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "Document.h"
#include "FrameCalls.h"
#include "IniFile.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "MarkMgr.h"
#include "OrvCADView.h"
#include "ParSave.h"
#include "ParaMgr.h"
#include "View.h"
#include "WinApp.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWndEx)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWndEx)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND(ID_VIEW_RULER, OnViewRuler)
ON_COMMAND(ID_VIEW_GRID, OnViewGrid)
ON_COMMAND(ID_VIEW_GUIDE, OnViewGuideLine)
ON_UPDATE_COMMAND_UI(ID_VIEW_RULER, OnUpdateViewRuler)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GUIDE, OnUpdateViewGuideLine)
END_MESSAGE_MAP()

namespace {

CIniFile& Config()
{
    return CBaseMarkMgr::InstanceOfIni(kvt::frame::kConfigFile);
}

}  // namespace

CChildFrame::CChildFrame()
{
    // Null when there is no main window or it is of another class, so later uses test it first.
    m_pMainFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // Copied once, here: a toggle in one child window does not reach the copies another open
    // window holds.
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    m_bShowRuler = par.bShowRuler;
    m_bShowGrid = par.bShowGrid;
    m_bShowGuideLine = par.bShowGuideLine;
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = 0x01048000;  // maximised, sizing border, document name in the title
    return TRUE;
}

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // A view class without a splitter place (none given) falls back to the plain view.
    if (pContext && pContext->m_pNewViewClass && m_wndSplitter.CreateRulers(this, pContext))
        return TRUE;
    return CMDIChildWndEx::OnCreateClient(lpcs, pContext);
}

int CChildFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Any base result other than -1 is reported as 0, which lets creation go on.
    return CMDIChildWndEx::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CChildFrame::ActivateFrame(int)
{
    // The requested show state is ignored, which keeps the child maximised at each activation.
    CMDIChildWndEx::ActivateFrame(SW_SHOWMAXIMIZED);
}

void CChildFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CMDIChildWndEx::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    if (bActivate)
        if (CWnd* top = GetTopLevelParent())
            top->SetForegroundWindow();
}

void CChildFrame::OnClose()
{
    CDocument* doc = GetActiveDocument();
    if (!doc) {
        DestroyWindow();
        return;
    }
    const std::vector<CView*>& views = doc->GetViews();
    // Without views this window itself is the one to destroy; otherwise it is the frame around the
    // first view.
    CFrameWnd* frame = views.empty() ? this : views.front()->GetParentFrame();
    // With no main frame the right counts as missing, so nothing is asked.
    const bool mayAsk = m_pMainFrame && m_pMainFrame->IsHaveUserPower(1);
    if (mayAsk && doc->IsModified()) {
        const CString text = kvt::frame::SavePromptText(doc->GetTitle());
        const int answer = MessageBox(text, AfxGetAppName(), MB_YESNOCANCEL | MB_ICONINFORMATION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDNO) {
            doc->SetModifiedFlag(FALSE);
        } else if (!doc->DoFileSave()) {
            // A failed save asks a second time. Only Yes drops the changes and goes on closing;
            // any other answer leaves the window open and the port untouched.
            const CString giveUp = kvt::frame::GiveUpSaveText(doc->GetTitle());
            if (MessageBox(giveUp, AfxGetAppName(), MB_YESNO) != IDYES)
                return;
            doc->SetModifiedFlag(FALSE);
        }
    } else if (doc->IsModified()) {
        doc->SetModifiedFlag(FALSE);  // no right to save: the changes are dropped
    }
    // The document's output port goes back to its level.
    if (m_pMainFrame && m_pMainFrame->GetMarkMgr()) {
        const tagZdcPar* p = m_pMainFrame->GetZdcParByDocName(doc->GetPathName());
        // No record for the document, or a nFollowOut of -1, skips the port.
        if (p && p->nFollowOut != -1) {
            CMarkMgr* mgr = m_pMainFrame->GetMarkMgr();
            // The level is 1 for any nonzero nFollowOutInvert and 0 otherwise.
            mgr->SetIoOutput(mgr->GetDevNoByDocId(doc->GetPathName()), p->nFollowOutInvert ? 1 : 0);
        }
    }
    if (frame)
        frame->DestroyWindow();
}

// The pointer to member picks the setting, so the three View commands share this path; the whole
// parameter record is saved after each toggle.
void CChildFrame::StoreDisplay(BOOL tagDrawPar::*member, int value)
{
    tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    par.*member = value;
    SaveDrawPar(Config(), par);
}

void CChildFrame::RedrawActiveView()
{
    if (CView* view = GetActiveView())
        view->Invalidate(TRUE);
    if (m_pMainFrame)
        m_pMainFrame->m_bRedraw = 1;
}

void CChildFrame::OnViewRuler()
{
    m_bShowRuler = !m_bShowRuler;
    StoreDisplay(&tagDrawPar::bShowRuler, m_bShowRuler);
    // The rulers belong to the splitter, so they are switched there before the view, if it is a
    // COrvCADView, updates itself.
    m_wndSplitter.ShowRulers(m_bShowRuler);
    if (auto* view = dynamic_cast<COrvCADView*>(GetActiveView()))
        view->OnUpdate(nullptr, 0, nullptr);
}

void CChildFrame::OnViewGrid()
{
    m_bShowGrid = !m_bShowGrid;
    StoreDisplay(&tagDrawPar::bShowGrid, m_bShowGrid);
    RedrawActiveView();
}

void CChildFrame::OnViewGuideLine()
{
    m_bShowGuideLine = !m_bShowGuideLine;
    StoreDisplay(&tagDrawPar::bShowGuideLine, m_bShowGuideLine);
    RedrawActiveView();
}

void CChildFrame::OnUpdateViewRuler(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bShowRuler);
    pCmdUI->SetText(CLang::Instance()->GetString(L"MENU_VIEW_RULER"));
}

void CChildFrame::OnUpdateViewGrid(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bShowGrid);
    pCmdUI->SetText(CLang::Instance()->GetString(L"MENU_VIEW_GRID"));
}

void CChildFrame::OnUpdateViewGuideLine(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bShowGuideLine);
    pCmdUI->SetText(CLang::Instance()->GetString(L"MENU_VIEW_GUILD"));
}
