// The main frame's file and edit commands: new, open (or activate an open
// document), the rights of the document's own file commands, and the edit
// shortcuts, all handed to the active drawing document.
#include "BaseView.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "CustOpenFileDlg.h"
#include "DialogToDotted.h"
#include "DlgMarkMgr.h"
#include "DocFileKind.h"
#include "FileDialog.h"
#include "IniFile.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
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

// The view goes back to picking, so that the selection shows its tracker.
void ReturnViewToPick(CMainFrame* frame)
{
    auto* view = dynamic_cast<COrvCADView*>(frame->GetActiveView());
    if (view && (!view->m_pCurTool || view->m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK))
        view->SendMessage(WM_COMMAND, ID_TOOL_PICK, 0);
}

// Before an undo step: the view picks (its toolbars hear of it), also out of
// a zoom or pan mode.
void PutViewInPickState(CMainFrame* frame)
{
    ReturnViewToPick(frame);
    if (auto* view = dynamic_cast<CBaseView*>(frame->GetActiveView()))
        view->SetPickState();
}

}  // namespace

bool CMainFrame::IsActiveViewBusy()
{
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    return view && view->m_bBusy;
}

void CMainFrame::OnFileNew()
{
    // A busy view must not lose its drawing's place to a new one.
    if (IsActiveViewBusy())
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnFileNew();
}

void CMainFrame::OnFileOpen()
{
    if (IsActiveViewBusy())
        return;
    // Vector files open too, as new drawings of their own.
    const CString filter = kvt::frame::LangText(L"IDS_FILTER_QDXX") + L"|*.qdxx|" +
                           kvt::frame::LangText(L"IDS_FILTER_QDX") + L"|*.qdx|" + GetVectorFileFilter(false) + L"|";
    CCustOpenFileDlg dlg(TRUE, L".qdxx", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, filter.GetString(), this, 0,
                         FALSE, 5);
    dlg.m_nCenter = 0;
    if (dlg.DoModal() == IDOK)
        OpenOrActivateDocument(dlg.GetPathName());
    // Chosen or not, the pen list leaves its default parameters.
    if (CDlgMarkMgr* pens = GetMarkMgrDlg())
        pens->SetUseDefaultParam(0);
}

CDocument* CMainFrame::OpenOrActivateDocument(CString path)
{
    const std::vector<CDocument*> docs = GetAllDocs();
    for (size_t i = 0; i < docs.size(); ++i)
        // Paths compare as the file system does: "Part.qdxx" and "part.qdxx" are two files.
        if (docs[i]->IsOpenedFrom(path)) {
            GetMDITabs().SetActiveTab(int(i));
            return docs[i];
        }
    CWinApp* app = AfxGetApp();
    return app ? app->OpenDocumentFile(path) : nullptr;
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

void CMainFrame::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(1) && GetActiveDoc() != nullptr);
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
    SendToDocument(this, ID_EDIT_DELETE);
}

void CMainFrame::OnEditSelectAll()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d || IsOffsetPaneShown())
        return;
    // Inverting an empty selection selects every unlocked shape.
    d->ClearSelection();
    d->InvertSelection();
    ReturnViewToPick(this);
}

void CMainFrame::OnUpdateEditSelectAll(CCmdUI* pCmdUI)
{
    COrvCADDoc* d = ActiveDrawing(this);
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    pCmdUI->Enable(IsHaveUserPower(3) && !IsOffsetPaneShown() && d && d->HasShapes() && view && !view->m_bEditLocked);
}
bool CMainFrame::IsOffsetPaneShown()
{
    return m_paneOffset.GetSafeHwnd() && m_paneOffset.IsVisible();
}

void CMainFrame::OnEditInvertSelection()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d || IsOffsetPaneShown())
        return;
    d->InvertSelection();
    ReturnViewToPick(this);
}

void CMainFrame::OnUpdateEditInvertSelection(CCmdUI* pCmdUI)
{
    COrvCADDoc* d = ActiveDrawing(this);
    pCmdUI->Enable(IsHaveUserPower(3) && !IsOffsetPaneShown() && d && d->HasShapes());
}
void CMainFrame::OnEditCut()
{
    m_bShortcutCopy = 1;
    SendToDocument(this, ID_EDIT_CUT);
}

void CMainFrame::OnEditCopy()
{
    m_bShortcutCopy = 1;
    if (COrvCADDoc* d = ActiveDrawing(this))
        d->CopyToClipboard();
}
void CMainFrame::OnEditPaste()
{
    SendToDocument(this, ID_EDIT_PASTE);
}
void CMainFrame::OnEditUndo()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d || !IsHaveUserPower(3))
        return;
    // A drawing or node tool ends first: what it held may be what comes back.
    PutViewInPickState(this);
    d->OnEditUndo();
    d->EnableTransformPages(0);
    ReturnViewToPick(this);
    if (CView* view = GetActiveView())
        view->Invalidate();
    m_bRedraw = 1;
}
void CMainFrame::OnEditRedo()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d || !IsHaveUserPower(3))
        return;
    PutViewInPickState(this);
    if (d->OnEditRedo())
        d->SelectUndoShapes();  // the user sees what came back
}
void CMainFrame::OnUpdateEditUndoRedo(CCmdUI* pCmdUI)
{
    COrvCADDoc* d = ActiveDrawing(this);
    const bool able = d && (pCmdUI->m_nID == ID_EDIT_UNDO ? d->IsAbleToUndo() : d->IsAbleToRedo());
    pCmdUI->Enable(IsHaveUserPower(3) && able);
}
void CMainFrame::OnEditToCurve()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d || !IsHaveUserPower(3))
        return;
    ReturnViewToPick(this);
    d->ConvertToCurve();
}
void CMainFrame::OnEditGroup()
{
    SendToDocument(this, ID_EDIT_GROUP);
}
void CMainFrame::OnEditUngroup()
{
    SendToDocument(this, ID_EDIT_UNGROUP);
}
void CMainFrame::OnEditCombine()
{
    SendToDocument(this, ID_EDIT_COMBINE);
}
void CMainFrame::OnEditUncombine()
{
    SendToDocument(this, ID_EDIT_UNCOMBINE);
}
void CMainFrame::OnEditFill()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (d && IsHaveUserPower(3))
        d->ShowFillDialog(0);
    // The fill works on the selection: the offset pane goes, the system
    // toolbar with the fill's neighbours comes.
    if (m_paneOffset.GetSafeHwnd() && m_paneOffset.IsVisible())
        ShowPane(&m_paneOffset, FALSE, FALSE, FALSE);
    if (m_wndToolBar.GetSafeHwnd())
        ShowPane(&m_wndToolBar, TRUE, FALSE, TRUE);
}

void CMainFrame::OnModiSort()
{
    COrvCADDoc* d = ActiveDrawing(this);
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!d || !view)
        return;
    view->m_nLastCmdKind = CommandRepeatCode(ID_MODI_RESORT);
    view->StartSortTool();
    if (m_wndSortBar.GetSafeHwnd())
        ShowPane(&m_wndSortBar, !m_wndSortBar.IsVisible(), FALSE, TRUE);
    RecalcLayout();
}

void CMainFrame::OnModiTransform()
{
    COrvCADDoc* d = ActiveDrawing(this);
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!d || !view)
        return;
    if (!view->m_pCurTool || view->m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK)
        view->SetPickTool();
    view->m_nLastCmdKind = CommandRepeatCode(ID_MODI_TRANSFORM);
    ShowTransformPane(d, view, 0);
}

void CMainFrame::OnUpdateModiTransform(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(3) && ActiveDrawing(this));
}

void CMainFrame::OnUpdateModiSort(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(CLang::Instance()->GetString(L"MENU_MODI_RESORT"));
    COrvCADDoc* d = ActiveDrawing(this);
    pCmdUI->Enable(IsHaveUserPower(3) && d && d->HasSelection(2, true));
}

void CMainFrame::OnEditToDashed()
{
    COrvCADDoc* d = ActiveDrawing(this);
    if (!d)
        return;
    ReturnViewToPick(this);
    CDialogToDotted dlg;
    CIniFile* ini = GetIniFilePtr();
    if (ini) {
        dlg.m_fLineLength = ini->GetFloat(L"ConvertDotted", L"Length", 2.0f);
        dlg.m_fLineGap = ini->GetFloat(L"ConvertDotted", L"LineGap", 1.5f);
    }
    if (dlg.DoModal() != IDOK)
        return;
    if (ini) {
        ini->SetFloat(L"ConvertDotted", L"Length", dlg.m_fLineLength);
        ini->SetFloat(L"ConvertDotted", L"LineGap", dlg.m_fLineGap);
    }
    if (d->ConvertToDashed(dlg.m_fLineLength, dlg.m_fLineGap) < 0)
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_GAP_TIP").GetString(), MB_OK);
}

void CMainFrame::OnUpdateEditConvert(CCmdUI* pCmdUI)
{
    COrvCADDoc* d = ActiveDrawing(this);
    pCmdUI->Enable(IsHaveUserPower(3) && d && d->HasSelection(1, false));
}
