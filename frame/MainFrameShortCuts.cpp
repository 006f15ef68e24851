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
#include "FrameMenus.h"
#include "Files.h"
#include "FrameShortCuts.h"
#include "FrameMarkState.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OrvCADView.h"
#include "OnUi.h"
#include "ParaMgr.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"
#include "MainFrameShared.h"

using namespace kvt::frame;

int CMainFrame::GetDefaultShortCuts(std::vector<tagShortCut>& shortcuts) { return FrameDefaultShortCuts(shortcuts); }

void CMainFrame::RegisterShortCuts() {
    for (const tagFrameShortCut& row : FrameShortCutTable())
        m_pShortCutMgr->RegisterFunc(row.uid, [this, &row] { return RunShortCut(row); }, LangText(row.pszDescKey));
}

bool CMainFrame::MoveWhileMarkingAllowed() {
    const tagZdcPar* p = m_pMarkMgr ? m_pMarkMgr->GetZdcParByDev(m_strCurDevID) : nullptr;
    return p && p->nMoveWhileMarking != 0;
}

bool CMainFrame::RunShortCut(const tagFrameShortCut& row) {
    const bool right = row.nRight < 0 || IsHaveUserPower(row.nRight);
    const int state = GetCurDevWorkState();
    const int gate = FrameShortCutGateResult(row, right, state, row.gate == SCGATE_NUDGE && MoveWhileMarkingAllowed());
    if (gate >= 0)
        return gate != 0;
    return RunShortCutAction(row.uid);
}

namespace {

// Calls a weak member handler when it is linked; answers handled.
template <class F>
bool Call(CMainFrame* frame, F handler) {
    if (IsLinked(handler))
        (frame->*handler)();
    return true;
}

// An operation of the active drawing document: not handled without one.
template <class F>
bool CallOnDocument(CDocument* doc, F operation) {
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    if (!d)
        return false;
    (d->*operation)();
    return true;
}

// The shortcuts number the nudges up, down, left, right; the document
// left, right, down, up.
int FrameToDocNudge(int nDirection) {
    static const int map[4] = {3, 2, 0, 1};
    return nDirection >= 0 && nDirection < 4 ? map[nDirection] : -1;
}

}  // namespace

bool CMainFrame::RunShortCutAction(tagFuncUID uid) {
    CDocument* doc = GetActiveDoc();
    CView* view = GetActiveView();
    const bool multiCard = GetMarkMcdDlg() && GetMarkMcdDlg()->m_nMultiCardMode != 0;
    switch (uid) {
    case 0x0001:
        Log(3, L"event SHORTCUT_GLOBAL_MARK");
        if (!multiCard)
            PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        return true;
    case 0x2001:
        Log(3, L"event SHORTCUT_GLOBAL_MULTIMARK");
        if (multiCard)
            PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        return true;
    case 0x0002:
        Log(3, L"event SHORTCUT_GLOBAL_REDLIGHT");
        PostMessage(WM_GLOBAL_SHORTCUT, 1, 0);
        return true;
    case 0x0006:
        OnMarkParam();
        return true;
    case 0x1FFF:
        if (COrvCADApp* app = App())
            app->OnResetWorkspaceLayout();
        return true;
    case 0x2010: return Call(this, &CMainFrame::OnFilePrint);
    case 0x5000: return Call(this, &CMainFrame::OnFileNew);
    case 0x5001: return Call(this, &CMainFrame::OnFileOpen);
    case 0x5004: return Call(this, &CMainFrame::OnImportVectorFile);
    case 0x5005: return Call(this, &CMainFrame::OnDrawPicture);
    case 0xA107: return Call(this, &CMainFrame::OnModiTransform);
    case 0x5002: return CallOnDocument(doc, &COrvCADDoc::FileSave);
    case 0x5003: return CallOnDocument(doc, &COrvCADDoc::FileSaveAs);
    case 0x501E: return CallOnDocument(doc, &COrvCADDoc::FileClose);
    case 0x501F:
        PostMessage(WM_CLOSE, 0, 0);
        return true;
    case 0x8001:
    case 0x8002:
    case 0x8003:
        if (!view)
            return false;
        if (auto* drawing = dynamic_cast<COrvCADView*>(view))
            drawing->ToggleSnap(int(uid - 0x8001));
        return true;
    case 0xA150:
        if (!view)
            return false;
        if (GetMarkMcdDlg())
            GetMarkMcdDlg()->OnBnClickedBtnRefresh();
        return true;
    case 0x9002: return Call(this, &CMainFrame::OnEditDelete);
    case 0x9020: return ShortcutNudgeUp();
    case 0x9021: return ShortcutNudgeDown();
    case 0x9022: return ShortcutNudgeLeft();
    case 0x9023: return ShortcutNudgeRight();
    case 0x9024:
    case 0x9025:
    case 0x9026:
    case 0x9027:
        if (!doc)
            return false;
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->NudgeSelection(FrameToDocNudge(int(uid - 0x9024)), true);
        return true;
    case 0x9028:
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->MoveSelectionToPosition();
        return true;
    case 0x9029:
    case 0x9030:
        if (!doc)
            return false;
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->RotateStep(uid == 0x9029);
        return true;
    case 0x9031: return ShortcutApply();
    case 0xA100: {
        if (!view)
            return false;
        auto* drawing = dynamic_cast<COrvCADView*>(view);
        const int kind = drawing ? drawing->GetToolKind() : 0;
        const bool ends = kind == 1 || (kind >= 4 && kind <= 9) || (kind >= 11 && kind <= 15);
        if (!ends)
            return false;
        drawing->OnEndDraw();
        return true;
    }
    case 0xA101: return Call(this, &CMainFrame::OnEditGroup);
    case 0xA102: return doc != nullptr; // ungroup is not built yet
    case 0xA103: return Call(this, &CMainFrame::OnEditCombine);
    case 0xA104: return Call(this, &CMainFrame::OnEditUncombine);
    case 0xA105: return Call(this, &CMainFrame::OnEditFill);
    case 0xA106: return Call(this, &CMainFrame::OnEditToCurve);
    case 0xA200: return Call(this, &CMainFrame::OnEditSelectAll);
    case 0xA201: return Call(this, &CMainFrame::OnEditInvertSelection);
    case 0xA203: return Call(this, &CMainFrame::OnEditCut);
    case 0xA204: return ShortcutCopy();
    case 0xA205:
        if (!IsFrameInFront())
            return false;
        return Call(this, &CMainFrame::OnEditPaste);
    case 0xA206: return Call(this, &CMainFrame::OnEditUndo);
    case 0xA207: return Call(this, &CMainFrame::OnEditRedo);
    default: return false;
    }
}

bool CMainFrame::IsFrameInFront() const {
    return kvt::OnUi<bool>([&] {
        QWidget* active = QApplication::activeWindow();
        return active && GetWidget() && active == GetWidget()->window();
    });
}

bool CMainFrame::ShortcutNudge(int nDirection) {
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

bool CMainFrame::ShortcutNudgeUp() { return ShortcutNudge(0); }
bool CMainFrame::ShortcutNudgeDown() { return ShortcutNudge(1); }
bool CMainFrame::ShortcutNudgeLeft() { return ShortcutNudge(2); }
bool CMainFrame::ShortcutNudgeRight() { return ShortcutNudge(3); }

bool CMainFrame::ShortcutCopy() {
    if (!IsHaveUserPower(3))
        return true;
    if (!IsFrameInFront())
        return false;
    m_bShortcutCopy = 1;
    if (auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        d->CopyToClipboard();
    return true;
}

bool CMainFrame::ShortcutApply() {
    if (!IsHaveUserPower(3))
        return true;
    if ((GetCurDevWorkState()) == 1)
        return true;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return false;
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    if (d && d->HasSelection(1, false) && IsLinked(&ObjPropApply) &&
        m_paneObjProp.GetDialog())
        ObjPropApply(m_paneObjProp.GetDialog());
    return true;
}
