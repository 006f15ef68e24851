// The main frame's file and edit commands: new, open (or activate an open
// document), the rights of the document's own file commands, and the edit
// shortcuts, all handed to the active drawing document.
#include "FileDialog.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "WinApp.h"

namespace {

COrvCADDoc* ActiveDrawing(CMainFrame* frame)
{
    return dynamic_cast<COrvCADDoc*>(frame->GetActiveDoc());
}

// The document handles the command through its own map (ids of the Edit menu).
void SendToDocument(CMainFrame* frame, UINT id)
{
    if (COrvCADDoc* d = ActiveDrawing(frame))
        d->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

}  // namespace

void CMainFrame::OnFileNew()
{
    if (CWinApp* app = AfxGetApp())
        app->OnFileNew();
}

void CMainFrame::OnFileOpen()
{
    CFileDialog dlg(TRUE, L".qdxx", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                    L"New Orv Cad FILE(*.qdxx)|*.qdxx|Orv Cad FILE(*.qdx)|*.qdx||");
    if (dlg.DoModal() == IDOK)
        OpenOrActivateDocument(dlg.GetPathName());
}

void CMainFrame::OpenOrActivateDocument(CString path)
{
    const std::vector<CDocument*> docs = GetAllDocs();
    for (size_t i = 0; i < docs.size(); ++i)
        if (docs[i]->GetPathName().CompareNoCase(path) == 0) {
            GetMDITabs().SetActiveTab(int(i));
            return;
        }
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(path);
}

void CMainFrame::ActivateDocTab(int nIndex)
{
    if (nIndex >= 0 && nIndex < int(GetAllDocs().size()))
        GetMDITabs().SetActiveTab(nIndex);
}

void CMainFrame::OnUpdateFileNew(CCmdUI* pCmdUI)
{
    if (!IsHaveUserPower(2))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnUpdateFileOpen(CCmdUI* pCmdUI)
{
    if (!IsHaveUserPower(0))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnUpdateFileSaveAs(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(1) && ActiveDrawing(this) != nullptr);
}

void CMainFrame::OnUpdateFileClose(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(1) && ActiveDrawing(this) != nullptr);
}

void CMainFrame::OnEditDelete()
{
    SendToDocument(this, 32910);
}
void CMainFrame::OnEditSelectAll()
{
    SendToDocument(this, 57642);
}
void CMainFrame::OnEditInvertSelection()
{
    if (COrvCADDoc* d = ActiveDrawing(this))
        d->InvertSelection();
}
void CMainFrame::OnEditCut()
{
    SendToDocument(this, 57635);
}
void CMainFrame::OnEditPaste()
{
    SendToDocument(this, 57637);
}
void CMainFrame::OnEditUndo()
{
    SendToDocument(this, 57643);
}
void CMainFrame::OnEditRedo()
{
    SendToDocument(this, 57644);
}
void CMainFrame::OnEditToCurve()
{
    SendToDocument(this, 32912);
}
