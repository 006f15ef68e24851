// What the drawing document asks of the main frame: the object list, the
// status bar and the no-document state after the last close.
#include "DocFrameLink.h"
#include "FrameCalls.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MarkMgr.h"
#include "OrvCADDoc.h"
#include "WinApp.h"

namespace {

// Passes the drawing document's requests on to the main frame, so that the document needs only the
// CDocFrameLink interface. InstallDocFrameLink hands one link object to COrvCADDoc, and each call
// looks the main window up again through this function. If there is no main window, or it is not a
// CMainFrame, the call does nothing or returns false or -1.
CMainFrame* Main()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// Keeps no frame pointer of its own, so it holds nothing stale when the frame goes or is made
// again.
class CMainFrameDocLink : public CDocFrameLink {
public:
    void RefreshObjectList(int nMode) override
    {
        if (CMainFrame* f = Main())
            f->RefreshObjectList(nMode);
    }
    void SetStatusText(const CString& text) override
    {
        if (CMainFrame* f = Main())
            f->SetMessageText(text.GetString());
    }
    // Replaces the text only if doc is active and the first pane still shows was; a newer message
    // from elsewhere is kept.
    void ReplaceStatusText(CDocument* doc, const CString& was, const CString& now) override
    {
        CMainFrame* f = Main();
        if (f && doc == f->GetActiveDoc() && f->m_wndStatusBar.GetSafeHwnd() && f->m_wndStatusBar.GetPaneText(0) == was)
            f->SetMessageText(now.GetString());
    }
    bool SuspendIoMark() override
    {
        CMainFrame* f = Main();
        return f && f->SuspendIoMark();
    }
    void SetIoMarkEnable(bool bEnable) override
    {
        if (CMainFrame* f = Main())
            f->SetIoMarkEnable(bEnable);
    }
    // Returns -1 without a frame, manager or device, otherwise the input state of the first device
    // listed.
    int ReadFirstInputPort() override
    {
        CMainFrame* f = Main();
        CMarkMgr* mgr = f ? f->GetMarkMgr() : nullptr;
        if (!mgr)
            return -1;
        const std::vector<tagDevPar> devices = mgr->GetAllDevices(1, 0);
        return devices.empty() ? -1 : int(mgr->GetInPortState(devices.front().strDevID, false));
    }
    // A change reported by a document that is not the active one is dropped.
    void ActiveDocumentChanged(CDocument* doc, CView* view) override
    {
        if (CMainFrame* f = Main(); f && doc == f->GetActiveDoc())
            f->OnActiveDocumentChanged(doc, view, true);
    }
    // Panes that remember a document let go of it here; a new pane that keeps a document pointer
    // needs its own line.
    void DocumentGone(CDocument* doc) override
    {
        if (CMainFrame* f = Main()) {
            f->m_dlgTransform.ForgetDocument(doc);
            f->m_dlgShapeOverlap.Forget(doc);
            f->ForgetPens(doc);
            if (CDialog* prop = f->m_paneObjProp.GetDialog())
                ObjPropForget(prop, doc);
        }
    }
    void SetCurrentPen(CDocument* doc, int pen) override
    {
        if (CMainFrame* f = Main())
            f->SetCurrentPen(doc, pen);
    }
    void RefreshTransformPages(CDocument* doc) override
    {
        if (CMainFrame* f = Main()) {
            f->m_dlgTransform.NotifyRefresh(doc);
            f->RefreshObjectList(2);  // the property pane shows the new place and size
        }
    }
    void EnableTransformPages(CDocument* doc, bool bEnable) override
    {
        if (CMainFrame* f = Main())
            f->m_dlgTransform.NotifyEnable(doc, bEnable);
    }
    void EnableOverlayButton(bool bEnable) override
    {
        if (CMainFrame* f = Main(); f && f->m_dlgShapeOverlap.GetSafeHwnd())
            f->m_dlgShapeOverlap.EnableStart(bEnable);
    }
    void OnLastDocumentClosed() override
    {
        if (CMainFrame* f = Main()) {
            f->RefreshObjectList(0);
            f->SetMenuCaptions(true);
            f->FollowPens(nullptr);
            // No drawing, no selection to describe.
            f->SetMessageText(CLang::Instance()->GetString(L"IDS_READY"));
        }
    }
};

}  // namespace

void InstallDocFrameLink()
{
    // The static object lasts until the program ends, so the stored pointer stays valid, and a
    // repeated call sets the same one.
    static CMainFrameDocLink link;
    COrvCADDoc::SetFrameLink(&link);
}
