// The Modify and Special commands: array, shaping, offset, trim, remove
// cross points, automatic connection and change text. Each records its repeat
// code in the view and hands the work to its dialog and the document.
#include "DialogAutoConn.h"
#include "DialogCutCross.h"
#include "DialogOffset.h"
#include "DlgChangeText.h"
#include "DlgModifyArray.h"
#include "FrameCalls.h"
#include "IniFile.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

namespace {

// The active drawing and its view, the view back on the pick tool and the
// command's repeat code recorded; false without both.
bool Prepare(CMainFrame* frame, int code, COrvCADDoc*& doc, COrvCADView*& view)
{
    // Both pointers are written before the test, so after false either may be null; callers leave
    // them uninitialised and must return at once.
    doc = dynamic_cast<COrvCADDoc*>(frame->GetActiveDoc());
    view = dynamic_cast<COrvCADView*>(frame->GetActiveView());
    if (!doc || !view)
        return false;
    view->m_nLastCmdKind = code;
    // SetPickTool is called only when there is no current tool or it is of another kind; a pick
    // tool already in place is left as it is.
    if (!view->m_pCurTool || view->m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK)
        view->SetPickTool();
    return true;
}

}  // namespace

void CMainFrame::OnModiArray()
{
    COrvCADDoc* doc;
    COrvCADView* view;
    if (!Prepare(this, 33, doc, view))
        return;
    CDlgModifyArray dlg;
    dlg.m_pDoc = doc;
    dlg.m_pView = view;
    dlg.DoModal();
}

void CMainFrame::OnUpdateModiArray(CCmdUI* pCmdUI)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    pCmdUI->Enable(IsHaveUserPower(3) && doc && doc->HasSelection(1, true));
}

// One suitable shape is enough: a locked polyline selected with an unlocked group still enables
// the command, while the locked polyline alone does not.
void CMainFrame::OnUpdateModiPathClean(CCmdUI* pCmdUI)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    bool any = false;
    if (IsHaveUserPower(3) && doc)
        for (CBaseShape* s : doc->GetSelShapeArray()) {
            const int kind = s->GetShapeKind();
            if (!s->IsLocked() && ((kind >= CAD_SHAPE_POLYLINE && kind <= CAD_SHAPE_POLYGON) ||
                                   kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE))
                any = true;
        }
    pCmdUI->Enable(any);
}

void CMainFrame::OnModiShaping()
{
    COrvCADDoc* doc;
    COrvCADView* view;
    if (!Prepare(this, 35, doc, view))
        return;
    // The window is modeless and belongs to the frame: it is created on first use and reused
    // later, so each call must hand it the current drawing and view before showing it.
    if (!m_dlgShapeOverlap.GetSafeHwnd())
        m_dlgShapeOverlap.Create(IDD_DLG_SHAPEOVERLAP, this);
    m_dlgShapeOverlap.SetDocView(doc, view);
    m_dlgShapeOverlap.ShowWindow(SW_SHOW);
    m_dlgShapeOverlap.EnableStart(doc->HasSelection(1, false));
    m_dlgShapeOverlap.CenterWindow();
    m_dlgShapeOverlap.SetFocus();
}

void CMainFrame::OnEditOffset()
{
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!view)
        return;
    if (m_paneOffset.GetSafeHwnd()) {
        m_paneOffset.ShowPane(TRUE, FALSE, TRUE);
        RecalcLayout();
    }
    view->StartOffset();
}

// The three outputs are written only on success, so on false the caller's values stand. UpdateData
// comes last because it needs the live window, and it fails when a field does not validate.
bool CMainFrame::GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition)
{
    auto* dlg = dynamic_cast<CDialogOffset*>(m_paneOffset.GetDialog());
    if (!dlg || !m_paneOffset.GetSafeHwnd() || !m_paneOffset.IsVisible() || !dlg->UpdateData(TRUE))
        return false;
    fLength = dlg->m_fOffsetLength;
    bDeleteOld = dlg->m_bDeleteOld != 0;
    bArcTransition = dlg->m_bArcTransition != 0;
    return true;
}

void CMainFrame::OnModiTrim()
{
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!view || !dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        return;
    view->StartCutTool();
}

void CMainFrame::OnModiRemoveCrossPoints()
{
    COrvCADDoc* doc;
    COrvCADView* view;
    if (!Prepare(this, 37, doc, view))
        return;
    CDialogCutCross dlg;
    CIniFile* ini = GetIniFilePtr();
    // The last accepted length is offered again, or 1.0 without a stored one. Accepting 2.5 stores
    // 2.5 for the next opening; cancelling stores nothing, though the pick tool and repeat code 37
    // are already set.
    dlg.m_fCutLength = ini ? ini->GetFloat(L"DelCrossPoint", L"CutLength", 1.0f) : 1.0f;
    if (dlg.DoModal() != IDOK)
        return;
    if (ini)
        ini->SetFloat(L"DelCrossPoint", L"CutLength", dlg.m_fCutLength);
    doc->RemoveCrossPoints(dlg.m_fCutLength);
}

void CMainFrame::OnModiAutoConnect()
{
    COrvCADDoc* doc;
    COrvCADView* view;
    if (!Prepare(this, 38, doc, view))
        return;
    CDialogAutoConn dlg;
    CIniFile* ini = GetIniFilePtr();
    // Same pattern as the cut length, with 0.05 as the fallback gap; the drawing is touched only
    // after OK.
    dlg.m_fGap = ini ? ini->GetFloat(L"AutoConnect", L"Gap", 0.05f) : 0.05f;
    if (dlg.DoModal() != IDOK)
        return;
    if (ini)
        ini->SetFloat(L"AutoConnect", L"Gap", dlg.m_fGap);
    doc->AutoConnect(dlg.m_fGap);
}

void CMainFrame::OnSpecialChangeText()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!doc || !view)
        return;
    // Set directly, not through Prepare, so the current tool stays selected.
    view->m_nLastCmdKind = 32;
    CDlgChangeText dlg;
    dlg.m_pDoc = doc;
    dlg.m_pView = view;
    if (dlg.DoModal() != IDOK)
        return;
    // After OK the view is repainted and the property pane refreshed, since both may still show
    // the old text.
    view->Invalidate(TRUE);
    ObjPropRefresh(m_paneObjProp.GetDialog(), doc);
}
