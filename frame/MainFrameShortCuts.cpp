// The main frame's shortcut functions: registration, rules and actions.
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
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
#include "ShortCutIds.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

int CMainFrame::GetDefaultShortCuts(std::vector<tagShortCut>& shortcuts)
{
    return FrameDefaultShortCuts(shortcuts);
}

void CMainFrame::RegisterShortCuts()
{
    // The lambda holds this and a reference to the table row, not a copy, so both must outlive the
    // registration. It calls RunShortCut, so the gate is checked at each key press and not at
    // registration.
    for (const tagFrameShortCut& row : FrameShortCutTable())
        m_pShortCutMgr->RegisterFunc(
            row.uid, [this, &row] { return RunShortCut(row); }, LangText(row.pszDescKey));
}

bool CMainFrame::MoveWhileMarkingAllowed()
{
    const tagZdcPar* p = m_pMarkMgr ? m_pMarkMgr->GetZdcParByDev(GetCurDevID()) : nullptr;
    return p && p->nMoveWhileMarking != 0;
}

// Decides in two stages. The gate looks at the user's right and the device's work state, and a
// result of 0 or more is final: 0 answers not handled, anything above answers handled, and the
// action does not run. Only a negative result leads on to RunShortCutAction.
bool CMainFrame::RunShortCut(const tagFrameShortCut& row)
{
    const bool right = row.nRight < 0 || IsHaveUserPower(row.nRight);
    const int state = GetCurDevWorkState();
    // Only rows with the nudge gate look up whether moving is allowed during marking; others pass
    // false.
    const int gate = FrameShortCutGateResult(row, right, state, row.gate == SCGATE_NUDGE && MoveWhileMarkingAllowed());
    if (gate >= 0)
        return gate != 0;
    return RunShortCutAction(row.uid);
}

namespace {

// Runs a frame handler; answers handled.
template <class F>
bool Call(CMainFrame* frame, F handler)
{
    (frame->*handler)();
    return true;
}

// An operation of the active drawing document: not handled without one.
template <class F>
bool CallOnDocument(CDocument* doc, F operation)
{
    // The cast gives null both for no document and for one that is not a drawing, so either
    // answers not handled.
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    if (!d)
        return false;
    (d->*operation)();
    return true;
}

// The shortcuts number the nudges up, down, left, right; the document
// left, right, down, up.
int FrameToDocNudge(int nDirection)
{
    // Indexed by the shortcut direction: up, 0, becomes 3 and left, 2, becomes 0. Anything outside
    // 0 to 3 becomes -1 instead of reading past the table.
    static const int map[4] = {3, 2, 0, 1};
    return nDirection >= 0 && nDirection < 4 ? map[nDirection] : -1;
}

}  // namespace

// Maps the shortcut id to its action once the gate has let it through. True means handled, which
// includes several cases where there was nothing to act on; false means the shortcut did not
// apply, for instance without a view or document, or its id is unknown here.
bool CMainFrame::RunShortCutAction(tagFuncUID uid)
{
    CDocument* doc = GetActiveDoc();
    CView* view = GetActiveView();
    const bool multiCard = GetMarkMcdDlg() && GetMarkMcdDlg()->m_nMultiCardMode != 0;
    switch (uid) {
        case SCID_GLOBAL_MARK:
            Log(3, L"event SHORTCUT_GLOBAL_MARK");
            // This shortcut and the multi-card one post the same message, and the mode lets only
            // one of them through. The other still answers handled, but posts nothing.
            if (!multiCard)
                PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
            return true;
        case SCID_GLOBAL_MULTIMARK:
            Log(3, L"event SHORTCUT_GLOBAL_MULTIMARK");
            if (multiCard)
                PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
            return true;
        case SCID_GLOBAL_REDLIGHT:
            Log(3, L"event SHORTCUT_GLOBAL_REDLIGHT");
            PostMessage(WM_GLOBAL_SHORTCUT, 1, 0);
            return true;
        case SCID_GLOBAL_CONFIGURE:
            OnMarkParam();
            return true;
        case SCID_GLOBAL_RESETLAYOUT:
            if (COrvCADApp* app = App())
                app->OnResetWorkspaceLayout();
            return true;
        case SCID_GLOBAL_PRINT:
            return Call(this, &CMainFrame::OnFilePrint);
        case SCID_SYSTEM_FILE_NEW:
            return Call(this, &CMainFrame::OnFileNew);
        case SCID_SYSTEM_FILE_OPEN:
            return Call(this, &CMainFrame::OnFileOpen);
        case SCID_FILE_IMPORT_VECTOR:
            OnImportVectorFile();
            return true;
        case SCID_DRAW_PICTURE:
            OnDrawPicture();
            return true;
        case SCID_EDIT_TRANSFORM:
            OnModiTransform();
            return true;
        case SCID_SYSTEM_FILE_SAVE:
            return CallOnDocument(doc, &COrvCADDoc::FileSave);
        case SCID_SYSTEM_FILE_SAVEAS:
            return CallOnDocument(doc, &COrvCADDoc::FileSaveAs);
        case SCID_SYSTEM_FILE_CLOSE:
            return CallOnDocument(doc, &COrvCADDoc::FileClose);
        case SCID_SYSTEM_FILE_EXITAPP:
            PostMessage(WM_CLOSE, 0, 0);
            return true;
        case SCID_TOGGLE_SNAPGRID:
        case SCID_TOGGLE_SNAPGRIDLINE:
        case SCID_TOGGLE_SNAPOBJECT:
            if (!view)
                return false;
            // The distance from the first snap id is the index passed on, so the order of these
            // ids must match what ToggleSnap expects.
            if (auto* drawing = dynamic_cast<COrvCADView*>(view))
                drawing->ToggleSnap(int(uid - SCID_TOGGLE_SNAPGRID));
            return true;
        case SCID_EDIT_REFRESHTEXT:
            if (!view)
                return false;
            if (GetMarkMcdDlg())
                GetMarkMcdDlg()->OnBnClickedBtnRefresh();
            return true;
        case SCID_DRAW_DELETESEL:
            return Call(this, &CMainFrame::OnEditDelete);
        case SCID_DRAW_MOVESSHAPE_UP:
            return ShortcutNudgeUp();
        case SCID_DRAW_MOVESSHAPE_DOWN:
            return ShortcutNudgeDown();
        case SCID_DRAW_MOVESSHAPE_LEFT:
            return ShortcutNudgeLeft();
        case SCID_DRAW_MOVESSHAPE_RIGHT:
            return ShortcutNudgeRight();
        case SCID_DRAW_MOVESSHAPE_BIGUP:
        case SCID_DRAW_MOVESSHAPE_BIGDOWN:
        case SCID_DRAW_MOVESSHAPE_BIGLEFT:
        case SCID_DRAW_MOVESSHAPE_BIGRIGHT:
            if (!doc)
                return false;
            // The offset from the first big-step id must run up, down, left, right, as
            // FrameToDocNudge reads it: 2 is left and reaches the document as 0.
            if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
                d->NudgeSelection(FrameToDocNudge(int(uid - SCID_DRAW_MOVESSHAPE_BIGUP)), true);
            return true;
        case SCID_DRAW_MOVESSHAPE_CENTER:
            if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
                d->MoveSelectionToPosition();
            return true;
        case SCID_DRAW_ROTATESHAPE:
        case SCID_DRAW_ROTATESHAPE_ANTI:
            if (!doc)
                return false;
            if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
                d->RotateStep(uid == SCID_DRAW_ROTATESHAPE);
            return true;
        case SCID_DRAW_APPLY:
            return ShortcutApply();
        case SCID_EDIT_ENDDRAW: {
            if (!view)
                return false;
            auto* drawing = dynamic_cast<COrvCADView*>(view);
            const int kind = drawing ? drawing->GetToolKind() : 0;
            // A view that is no drawing gives kind 0, which lies in none of these ranges, so
            // drawing is known to be non-null at the call below. Kinds such as 2, 3 or 10 leave
            // the shortcut unhandled.
            const bool ends = kind == 1 || (kind >= 4 && kind <= 9) || (kind >= 11 && kind <= 15);
            if (!ends)
                return false;
            drawing->OnEndDrawShortcut();
            return true;
        }
        case SCID_EDIT_GROUP:
            return Call(this, &CMainFrame::OnEditGroup);
        case SCID_EDIT_UNGROUP:
            return Call(this, &CMainFrame::OnEditUngroup);
        case SCID_EDIT_COMBINE:
            return Call(this, &CMainFrame::OnEditCombine);
        case SCID_EDIT_UNCOMBINE:
            return Call(this, &CMainFrame::OnEditUncombine);
        case SCID_EDIT_FILL_SHAPE:
            return Call(this, &CMainFrame::OnEditFill);
        case SCID_EDIT_CONVERT_CURVE:
            return Call(this, &CMainFrame::OnEditToCurve);
        case SCID_EDIT_SEL_ALL:
            return Call(this, &CMainFrame::OnEditSelectAll);
        case SCID_EDIT_SEL_INVERT:
            return Call(this, &CMainFrame::OnEditInvertSelection);
        case SCID_EDIT_CUTSEL:
            return Call(this, &CMainFrame::OnEditCut);
        case SCID_EDIT_COPYSEL:
            return ShortcutCopy();
        case SCID_EDIT_PASTE:
            // With another window in front the paste is left unhandled instead of changing the
            // drawing behind it.
            if (!IsFrameInFront())
                return false;
            return Call(this, &CMainFrame::OnEditPaste);
        case SCID_EDIT_UNDO:
            return Call(this, &CMainFrame::OnEditUndo);
        case SCID_EDIT_REDO:
            return Call(this, &CMainFrame::OnEditRedo);
        default:
            return false;
    }
}

// Qt reports no active window while another program is in front, so the answer is then false. It
// is also false while a separate dialog of this program is active, since only the frame's own
// top-level window counts.
bool CMainFrame::IsFrameInFront() const
{
    return kvt::OnUi<bool>([&] {
        QWidget* active = QApplication::activeWindow();
        return active && GetWidget() && active == GetWidget()->window();
    });
}

// Answers true when the user's right or the work state forbids the move, and false only without a
// document. With state 1 and nMoveWhileMarking 0, for example, nothing moves and the shortcut
// still counts as handled.
bool CMainFrame::ShortcutNudge(int nDirection)
{
    if (!IsHaveUserPower(3))
        return true;
    const int state = GetCurDevWorkState();
    if (state == 1 && !MoveWhileMarkingAllowed())
        return true;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return false;
    if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
        d->NudgeSelection(FrameToDocNudge(nDirection));
    return true;
}

bool CMainFrame::ShortcutNudgeUp()
{
    return ShortcutNudge(0);
}
bool CMainFrame::ShortcutNudgeDown()
{
    return ShortcutNudge(1);
}
bool CMainFrame::ShortcutNudgeLeft()
{
    return ShortcutNudge(2);
}
bool CMainFrame::ShortcutNudgeRight()
{
    return ShortcutNudge(3);
}

// The right is checked before the window, so a user without it gets handled even while another
// window is in front.
bool CMainFrame::ShortcutCopy()
{
    if (!IsHaveUserPower(3))
        return true;
    if (!IsFrameInFront())
        return false;
    // Raised before the copy, so anything reading the flag during CopyToClipboard already sees it.
    m_bShortcutCopy = 1;
    if (auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        d->CopyToClipboard();
    return true;
}

bool CMainFrame::ShortcutApply()
{
    if (!IsHaveUserPower(3))
        return true;
    if ((GetCurDevWorkState()) == 1)
        return true;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return false;
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    // Needs something selected and a property pane dialog; lacking either, nothing is applied and
    // the answer is still handled.
    if (d && d->HasSelection(1, false) && m_paneObjProp.GetDialog())
        ObjPropApply(m_paneObjProp.GetDialog());
    return true;
}
