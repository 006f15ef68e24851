// The special commands that run their dialogs on the current card: the
// extended axes' settings, multi-document and moving marking, and the two
// items that stay disabled (firmware update, grid calibration).
#include <algorithm>

#include "BaseDoc.h"
#include "BaseView.h"
#include "CommandTable.h"
#include "DlgAxisCfg.h"
#include "DlgFilesMark.h"
#include "DlgMarkMcd.h"
#include "DlgMoveMark.h"
#include "DlgUpdateFpga.h"
#include "DocTemplate.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkMgr.h"
#include "ParaMgr.h"
#include "WinApp.h"

namespace {

// The marking dialog's multi-document flag stays off while a command runs
// and comes back when it ends, early or not.
class CMultiDocFlagOff {
public:
    explicit CMultiDocFlagOff(CDlgMarkMcd* mcd) : m_pMcd(mcd)
    {
        if (m_pMcd && m_pMcd->m_bMultiDoc) {
            m_bWasOn = true;
            m_pMcd->m_bMultiDoc = 0;
            Sleep(100);
        }
    }
    ~CMultiDocFlagOff()
    {
        if (m_bWasOn)
            m_pMcd->m_bMultiDoc = 1;
    }
    CMultiDocFlagOff(const CMultiDocFlagOff&) = delete;
    CMultiDocFlagOff& operator=(const CMultiDocFlagOff&) = delete;

private:
    CDlgMarkMcd* m_pMcd;
    bool m_bWasOn = false;
};

// The repeat command of the active view runs nID again.
void RecordRepeatCode(CMainFrame* frame, UINT nID)
{
    if (auto* view = dynamic_cast<CBaseView*>(frame->GetActiveView()))
        view->m_nLastCmdKind = CommandRepeatCode(nID);
}

}  // namespace

void CMainFrame::OnRotateMotionTest()
{
    if (!m_pMarkMgr || !PassSpecialCardChecks(true))
        return;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return;
    RecordRepeatCode(this, ID_AXIS_MOVE_TEST);
    const int index = m_pMarkMgr->GetZdcParIdxByDocName(doc->GetPathName());
    tagZdcPar copy;
    std::vector<CString> names;
    {
        auto lock = m_pMarkMgr->ZdcParLock();
        const tagZdcPar* set = m_pMarkMgr->GetZdcParByIndex(index);
        if (!set)
            return;
        copy = *set;
        for (int i = 0; i < m_pMarkMgr->GetZdcParCount(); ++i)
            names.push_back(m_pMarkMgr->GetZdcParByIndex(i)->strName);
    }
    CDlgAxisCfg dlg;
    dlg.m_nMode = 2;
    dlg.SetZdcPar(copy);
    if (CDlgMarkMcd* mcd = GetMarkMcdDlg()) {
        if (mcd->m_bAutoRedLight) {
            mcd->SetAutoRedLight(0);
            mcd->EndAutoRedLightThread();
        }
        mcd->EndAutoRedContinueMode();
    }
    std::vector<CString> devices;
    int devIndex = 0;
    for (const tagDevPar& d : m_pMarkMgr->GetAllDevices(1, 1)) {
        if (d.strDevID == GetCurDevID())
            devIndex = int(devices.size());
        devices.push_back(d.strDevID);
    }
    dlg.SetZdcParNames(names);
    dlg.SetDevices(devices);
    dlg.SetZdcParIndex(index);
    dlg.SetDevIndex(devIndex);
    dlg.m_bFixedSet = 1;
    if (dlg.DoModal() != IDOK)
        return;
    CString section;
    {
        auto lock = m_pMarkMgr->ZdcParLock();
        tagZdcPar* set = m_pMarkMgr->GetZdcParByIndex(dlg.GetZdcParIndex());
        if (!set)
            return;
        section = set->strName;
        *set = dlg.GetZdcPar();
        set->strName = section;
    }
    CIniFile* ini = GetIniZdcParPtr();
    if (!ini)
        return;
    tagZdcPar saved = dlg.GetZdcPar();
    saved.strName = section;
    SaveExtAxisParam(&saved);
    if (!ini->Save())
        CLogger::Instance()->Log(3, L"the axis settings of %s could not be saved", section.GetString());
}

CDocTemplate* CMainFrame::GetDrawingTemplate() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    // The template of the drawings: the one whose documents the frame shows
    // (the first with an open document), else the first one.
    CDocTemplate* first = nullptr;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = app->GetNextDocTemplate(pos);
        first = first ? first : t;
        if (!t->GetDocuments().empty())
            return t;
    }
    return first;
}

bool CMainFrame::PrepareRunOfDrawings()
{
    CDlgMarkMcd* mcd = GetMarkMcdDlg();
    if (mcd)
        mcd->SaveCurrentMarkCount();
    m_pMarkMgr->ClearMarkCount(GetCurDevID());
    // The runs mark the files: every change is saved first, or the command ends.
    for (CDocument* doc : GetAllDocs())
        if (!SaveModifiedDocument(doc))
            return false;
    if (mcd && mcd->m_bAutoRedLight)
        mcd->SetAutoRedLight(0);
    return true;
}

void CMainFrame::OnFilesMark()
{
    if (!m_pMarkMgr || !CheckDeviceOnline(GetCurDevID()))
        return;
    RecordRepeatCode(this, ID_MARK_FILES);
    CMultiDocFlagOff multiDoc(GetMarkMcdDlg());
    if (!PrepareRunOfDrawings())
        return;
    CDocTemplate* tmpl = GetDrawingTemplate();
    CDlgFilesMark dlg;
    dlg.SetDocTemplate(tmpl);
    dlg.SetParam(m_pParaMgr);
    dlg.SetCard(m_pMarkMgr, GetCurDevID());
    HoldIoMark();
    dlg.DoModal();
    ReleaseIoMark();
    if (dlg.HasChangedFiles() && !dlg.GetFileList().empty() && tmpl)
        ReopenChangedFiles(*tmpl, dlg.GetChangedFiles());
    m_pMarkMgr->ClearMarkCount(GetCurDevID());
}

void CMainFrame::ReopenChangedFiles(CDocTemplate& tmpl, const std::vector<CString>& files)
{
    CDocument* active = GetActiveDoc();
    const CString activePath = active ? active->GetPathName() : CString();
    for (const CString& path : files) {
        if (path.IsEmpty())
            continue;
        // The exact path: another file whose name differs only in case is
        // another file here.
        CDocument* open = nullptr;
        for (CDocument* doc : GetAllDocs())
            if (doc->GetPathName() == path)
                open = doc;
        if (!open)
            continue;
        open->OnCloseDocument();
        tmpl.OpenDocumentFile(path, TRUE);
    }
    if (activePath.IsEmpty())
        return;
    const std::vector<CDocument*> docs = GetAllDocs();
    for (size_t i = 0; i < docs.size(); ++i)
        if (docs[i]->GetPathName() == activePath) {
            ActivateDocTab(int(i));
            break;
        }
}

void CMainFrame::OnMoveMark()
{
    if (!m_pMarkMgr || !PassSpecialCardChecks(true))
        return;
    RecordRepeatCode(this, ID_MARK_MOVE);
    if (!PrepareRunOfDrawings())
        return;
    CDlgMoveMark dlg;
    dlg.SetDocTemplate(GetDrawingTemplate());
    dlg.SetCard(m_pMarkMgr, GetCurDevID());
    HoldIoMark();
    dlg.DoModal();
    ReleaseIoMark();
    m_pMarkMgr->ClearMarkCount(GetCurDevID());
}

void CMainFrame::OnGridMethod() {}

// The menu item stays disabled; the device manager opens the same dialog.
void CMainFrame::OnFpgaUpgrade()
{
    if (!m_pMarkMgr)
        return;
    CDlgUpdateFpga dlg(*m_pMarkMgr, this);
    dlg.DoModal();
}
