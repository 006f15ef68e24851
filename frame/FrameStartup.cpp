// The start-up's document steps: the documents open in tabbed child frames of
// the main frame, with the base document and view until the drawing document
// takes their place.
#include "FrameStartup.h"

#include "BaseDoc.h"
#include "BaseView.h"
#include "ChildFrame.h"
#include "FrameMenus.h"
#include "MainFrame.h"
#include "MultiDocTemplate.h"
#include "ShortCutMgr.h"
#include "WinApp.h"

namespace {
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
}  // namespace

CFrameWnd* CFrameStartup::CreateMainFrame() { return new CMainFrame; }

bool CFrameStartup::CreateDocTemplate(unsigned menuId)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    kvt::frame::RegisterDocumentMenu(menuId);
    // The application owns the template.
    app->AddDocTemplate(new CMultiDocTemplate(menuId, RUNTIME_CLASS(CBaseDoc), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(CBaseView)));
    return true;
}

void CFrameStartup::OpenNewDocument(bool keepOpen)
{
    if (!keepOpen)
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnFileNew();
}

void CFrameStartup::SetMenuCaptions()
{
    if (CMainFrame* frame = MainFrame())
        frame->SetMenuCaptions(frame->GetAllDocs().empty());
}

bool CFrameStartup::ShortCutProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit)
{
    CMainFrame* frame = MainFrame();
    return frame && frame->GetShortCutMgr() && frame->GetShortCutMgr()->ProcessKey(key, ctrl, shift, alt, focusIsEdit);
}

WORD CFrameStartup::ShortCutKeyOfFunc(UINT funcId)
{
    CMainFrame* frame = MainFrame();
    WORD modifier = 0;
    return (frame && frame->GetShortCutMgr()) ? frame->GetShortCutMgr()->GetKeyByFuncId(funcId, modifier) : 0;
}
