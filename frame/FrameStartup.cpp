// The start-up's document steps: the drawing documents open in tabbed child
// frames of the main frame with the drawing view.
#include "FrameStartup.h"

#include "ChildFrame.h"
#include "FrameDeviceSetup.h"
#include "FrameMenus.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ShortCutMgr.h"
#include "WinApp.h"

namespace {
// Null while there is no main window or when it is of another class; the functions below test for
// that and do nothing without a frame.
CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
}  // namespace

CFrameWnd* CFrameStartup::CreateMainFrame()
{
    // Runs before the frame's constructor, so what it installs is already in place when the frame
    // is made.
    InstallDocFrameLink();
    return new CMainFrame;
}

bool CFrameStartup::CreateDocTemplate(unsigned menuId)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    // Registered ahead of the template, which loads its menu by this same id.
    kvt::frame::RegisterDocumentMenu(menuId);
    // The application owns the template.
    auto* pTemplate = new CMultiDocTemplate(menuId, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CChildFrame),
                                            RUNTIME_CLASS(COrvCADView));
    // The filter text is read once here, so the language must be loaded before the template is
    // created.
    pTemplate->m_strFilter = CLang::Instance()->GetString(L"IDS_FILE_FILTER");
    pTemplate->m_strFilterExt = L".qdxx";  // a name typed without one is a drawing file
    app->AddDocTemplate(pTemplate);
    return true;
}

void CFrameStartup::OpenNewDocument(bool keepOpen)
{
    if (!keepOpen)
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnFileNew();
}

bool CFrameStartup::OpenDocument(const std::wstring& path)
{
    CWinApp* app = AfxGetApp();
    // A null document counts as failure, and so does a missing application object.
    return app && app->OpenDocumentFile(path.c_str()) != nullptr;
}

int CFrameStartup::AssocDocToDev(const std::wstring& path, const std::wstring& devId)
{
    CMainFrame* frame = MainFrame();
    // Without a frame the association is not attempted and the result is 0.
    return frame ? CFrameDeviceSetup::AssocDocToDev(frame, path.c_str(), devId.c_str()) : 0;
}

void CFrameStartup::RunFirstStartGuide()
{
    if (CMainFrame* frame = MainFrame())
        CFrameDeviceSetup::RunFirstStartGuide(frame);
}

void CFrameStartup::SetMenuCaptions()
{
    // The open documents are looked up at each call, so the captions follow the state of that
    // moment.
    if (CMainFrame* frame = MainFrame())
        frame->SetMenuCaptions(frame->GetAllDocs().empty());
}

bool CFrameStartup::ShortCutProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit)
{
    CMainFrame* frame = MainFrame();
    // A key that arrives before the frame or its shortcut manager exists is reported as not
    // processed.
    return frame && frame->GetShortCutMgr() && frame->GetShortCutMgr()->ProcessKey(key, ctrl, shift, alt, focusIsEdit);
}

WORD CFrameStartup::ShortCutKeyOfFunc(UINT funcId)
{
    CMainFrame* frame = MainFrame();
    // GetKeyByFuncId needs this argument, but its value is not passed on: for a function on Ctrl+S
    // the caller gets just the S.
    WORD modifier = 0;
    return (frame && frame->GetShortCutMgr()) ? frame->GetShortCutMgr()->GetKeyByFuncId(funcId, modifier) : 0;
}
