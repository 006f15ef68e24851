// The frame's vector-file and picture commands, the replace message of the
// marking side, and files dropped on the window.
#include "AppMessages.h"
#include "BaseMarkMgr.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DocFileKind.h"
#include "DropFiles.h"
#include "IniFile.h"
#include "Lang.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "WinApp.h"

namespace {
COrvCADView* ActiveDrawingView(CMainFrame* frame)
{
    return dynamic_cast<COrvCADView*>(frame->GetActiveView());
}

// The import runs with the auto-save timer off: no save while the dialog
// is open and the file is read.
void ImportInView(CMainFrame* frame, int bReplace)
{
    COrvCADView* view = ActiveDrawingView(frame);
    if (!view)
        return;
    frame->KillTimer(ID_TIMER_AUTOSAVE);
    view->ImportVectorFile(bReplace);
    const tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    if (sys.bAutoSave)
        frame->SetTimer(ID_TIMER_AUTOSAVE, UINT(sys.nAutoSaveMinutes) * 60000u, nullptr);
}
}  // namespace

void CMainFrame::OnImportVectorFile()
{
    ImportInView(this, 0);
    RunToolSteps(false);
}

void CMainFrame::OnReplaceVectorFile()
{
    ImportInView(this, 1);
    RunToolSteps(false);
}

LRESULT CMainFrame::OnReplaceVectorFileMsg(WPARAM, LPARAM)
{
    OnReplaceVectorFile();
    return 0;
}

void CMainFrame::OnDrawPicture()
{
    if (COrvCADView* view = ActiveDrawingView(this))
        view->SetPictureTool();
    RunToolSteps(false);
}

void CMainFrame::OnUpdateImportCmd(CCmdUI* pCmdUI)
{
    if (const CommandRow* row = FindCommand(pCmdUI->m_nID))
        pCmdUI->SetText(CLang::Instance()->GetString(row->pszMenuKey));
    pCmdUI->Enable(IsHaveUserPower(3) && ActiveDrawingView(this) != nullptr);
}

void CMainFrame::OnDropFiles(void* hDropInfo)
{
    // By the final extension, case ignored: "LOGO.DXF" is a drawing, "x.csv" is not.
    for (const std::wstring& p : kvt::GetDroppedFiles(static_cast<HDROP>(hDropInfo))) {
        const CString path(p.c_str());
        const DOC_FILE_KIND kind = GetDocFileKind(path);
        if (kind == DOCFILE_NATIVE) {
            OpenOrActivateDocument(path);
        } else if (kind == DOCFILE_VECTOR) {
            auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
            if (!doc)
                break;
            // An import like the menu's: one undo step, the options of the import dialog.
            CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/DlgPar.cfg");
            doc->LoadVectors(path, ini.GetInt(L"CUSTOPENFILEDLG", L"nDxfInch", 0),
                             ini.GetInt(L"CUSTOPENFILEDLG", L"nCenter", 1) != 0, true);
            for (CView* v : doc->GetViews())
                if (auto* view = dynamic_cast<COrvCADView*>(v))
                    view->InvalidateShapeCache();
        }
    }
    DragFinish(static_cast<HDROP>(hDropInfo));
}
