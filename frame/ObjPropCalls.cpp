// The properties pane's dialog: made here so that its apply reaches the
// active drawing (move, resize and name the selection, each one undo step).
#include "AppMessages.h"
#include "DlgObjProp.h"
#include "FrameCalls.h"
#include "MainFrame.h"
#include "ObjPropPage.h"
#include "OrvCADDoc.h"
#include "View.h"
#include "WinApp.h"

namespace {

// Null when the main window is no CMainFrame or its active document is no COrvCADDoc; ApplyValues
// then does nothing.
COrvCADDoc* ActiveDrawing()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame ? dynamic_cast<COrvCADDoc*>(frame->GetActiveDoc()) : nullptr;
}

// Turns the edited values into document operations by comparing them with the values before the
// edit, so an unchanged caption, size or position triggers no call of its own.
void ApplyValues(const tagObjPropValues& before, const tagObjPropValues& after)
{
    COrvCADDoc* doc = ActiveDrawing();
    if (!doc || !doc->HasSelection(1, false))
        return;
    // The caption is set only for a single selected shape, so a group does not get one shared
    // name.
    if (after.strCaption != before.strCaption && after.nCount == 1)
        doc->SetSelectionCaption(after.strCaption);
    const Gdiplus::RectF& a = before.rcFrame;
    const Gdiplus::RectF& b = after.rcFrame;
    // A side of no length (a line) keeps its length.
    const double fx = a.Width > 0 && b.Width > 0 ? double(b.Width) / a.Width : 1.0;
    const double fy = a.Height > 0 && b.Height > 0 ? double(b.Height) / a.Height : 1.0;
    // The resize gets the old top-left corner, and the move then adds just the corner's shift. X
    // 10 to 15 with width 20 to 30 gives fx 1.5 and a move of 5.
    if (fx != 1.0 || fy != 1.0)
        doc->ResizeSelection(tagPOINTF{a.X, a.Y}, fx, fy, true);
    if (b.X != a.X || b.Y != a.Y)
        doc->MoveSelection(b.X - a.X, b.Y - a.Y, true);
    doc->UpdateSelectionRect();
    doc->RefreshObjectList();
    for (CView* v : doc->GetViews())
        v->Invalidate();
}

}  // namespace

// Returns a raw pointer that the caller must own; CObjPropPane puts it into a unique_ptr.
CDialog* NewDlgObjProp()
{
    auto* dlg = new CDlgObjProp;
    dlg->m_fnApply = ApplyValues;
    return dlg;
}

// Like the calls below, it does nothing for null or for a dialog of another type.
void ObjPropApply(CDialog* pDlgObjProp)
{
    if (auto* dlg = dynamic_cast<CDlgObjProp*>(pDlgObjProp))
        dlg->Apply();
}

void ObjPropRefresh(CDialog* pDlgObjProp, CDocument* pDoc)
{
    if (auto* dlg = dynamic_cast<CDlgObjProp*>(pDlgObjProp))
        dlg->UpdateData(dynamic_cast<CBaseDoc*>(pDoc), 1, nullptr);
}

void ObjPropForget(CDialog* pDlgObjProp, CDocument* pDoc)
{
    if (auto* dlg = dynamic_cast<CDlgObjProp*>(pDlgObjProp))
        dlg->ForgetDocument(dynamic_cast<CBaseDoc*>(pDoc));
}

void ObjPropFocusText(CDialog* pDlgObjProp)
{
    if (auto* dlg = dynamic_cast<CDlgObjProp*>(pDlgObjProp))
        dlg->OnFocusText();
}

// The refresh is posted, not sent, so this returns before the pages handle it. Pages without a
// window are skipped.
void ObjPropRefreshPages(CDialog* pDlgObjProp)
{
    if (auto* dlg = dynamic_cast<CDlgObjProp*>(pDlgObjProp))
        for (int n = 0; n < 2; ++n)
            if (CObjPropPage* page = dlg->GetChildPage(n); page && page->GetSafeHwnd())
                page->PostMessage(WM_OBJPROP_REFRESH, 0, 0);
}
