// The frame's settings commands: the system-parameters dialog and what its
// OK changes at once (auto-save timer, run log, layout reset, the view's
// switches, the look, redraws, texts), and the remote server's dialog.
#include "AppMessages.h"
#include "ChildFrame.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "DlgSetting.h"
#include "DlgTcpMark.h"
#include "Fonts.h"
#include "FrameCalls.h"
#include "IniFile.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"

namespace {

// The child's toggle runs only where its switch differs from the parameter.
void FollowSwitch(CChildFrame* child, int shown, BOOL wanted, UINT nToggle)
{
    if ((shown != 0) != (wanted != FALSE))
        child->SendMessage(WM_COMMAND, nToggle, 0);
}

bool RebuildText(CBaseShape* s)
{
    auto* text = dynamic_cast<CFonts*>(s);
    if (!text || s->GetShapeKind() != CAD_SHAPE_TEXT)
        return false;
    const tagFontsData d(*text);
    text->SetFonts(d.text, d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
    return true;
}

// Builds every text again from its own settings (top-level texts and the
// direct members of groups): not an edit, so no undo step. The count rebuilt.
int RebuildTexts(COrvCADDoc* doc)
{
    int n = 0;
    for (CBaseShape* s : doc->GetShapeList()) {
        if (s->GetShapeKind() == CAD_SHAPE_GROUP) {
            for (CBaseShape* m : s->GetMembers())
                n += RebuildText(m) ? 1 : 0;
        } else {
            n += RebuildText(s) ? 1 : 0;
        }
    }
    if (n > 0)
        doc->UpdateSelectionRect();
    return n;
}

}  // namespace

void CMainFrame::OnSystemParameters()
{
    CParaMgr* para = CParaMgr::Instance();
    tagSysPar& sys = para->m_SysPar;
    const BOOL bOldTextHeight = para->m_DrawPar.bStardardTextHeight;
    const int nOldAutoSave = sys.bAutoSave ? sys.nAutoSaveMinutes : 0;

    CDlgSetting dlg(&sys, &para->m_DrawPar, L"config\\KvtCAD.cfg", nullptr);
    dlg.SetCurrentLoginName(GetLoginUserName());
    const CString strOldLang = dlg.GetLangFile();
    if (dlg.DoModal() != IDOK)
        return;

    const int nAutoSave = sys.bAutoSave ? sys.nAutoSaveMinutes : 0;
    if (nAutoSave != nOldAutoSave) {
        KillTimer(ID_TIMER_AUTOSAVE);
        if (nAutoSave > 0)
            SetTimer(ID_TIMER_AUTOSAVE, UINT(nAutoSave) * 60000u, nullptr);
    }

    CLogger::Instance()->SetLevel(dlg.GetLogLevel());
    CLogger::Instance()->SetLeaveDayIndex(dlg.GetLogLeaveDay());

    // A new language takes effect at the next start, with a fresh layout.
    if (dlg.GetLangFile() != strOldLang) {
        if (CIniFile* ini = GetIniFilePtr()) {
            ini->SetString(L"SYSPAR", L"RESETLAYOUT", L"1");
            ini->SetString(L"SYSPAR", L"bFirstInitToolBar", L"1");
        }
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_LANG_NEXT_START"), MB_OK | MB_ICONINFORMATION);
    }

    const tagDrawPar& draw = para->m_DrawPar;
    if (auto* child = dynamic_cast<CChildFrame*>(MDIGetActive())) {
        FollowSwitch(child, child->m_bShowGrid, draw.bShowGrid, ID_VIEW_GRID);
        FollowSwitch(child, child->m_bShowGuideLine, draw.bShowGuideLine, ID_VIEW_GUIDE);
        FollowSwitch(child, child->m_bShowRuler, draw.bShowRuler, ID_VIEW_RULER);
    }

    ApplyAppLook(sys.nAppLook);

    for (CDocument* doc : GetAllDocs())
        for (CView* v : doc->GetViews()) {
            if (auto* view = dynamic_cast<COrvCADView*>(v))
                view->InvalidateShapeCache();
            v->Invalidate();
        }
    m_bRedraw = 1;
    ObjPropRefreshPages(m_paneObjProp.GetDialog());

    if ((bOldTextHeight != FALSE) != (draw.bStardardTextHeight != FALSE))
        if (auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc()); doc && RebuildTexts(doc) > 0) {
            doc->RefreshTransformPages(1, 1);
            for (CView* v : doc->GetViews()) {
                if (auto* view = dynamic_cast<COrvCADView*>(v))
                    view->InvalidateShapeCache();
                v->Invalidate();
                v->SetFocus();
            }
        }
}

void CMainFrame::OnUpdateSystemParameters(CCmdUI* pCmdUI)
{
    if (!IsHaveUserPower(4))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnTcpMarkServer()
{
    if (!CheckDeviceOnline(GetCurDevID()))
        return;
    CDlgTcpMark dlg;
    dlg.DoModal();
}
