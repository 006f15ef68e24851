#include "Document.h"

#include <QFile>
#include <algorithm>

#include "DocTemplate.h"
#include "FileDialog.h"
#include "FrameWnd.h"
#include "MsgBox.h"
#include "SameFile.h"
#include "UiTextSource.h"
#include "View.h"
#include "WidgetText.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views still attached lose their document (they are destroyed with their
    // frames).
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle ? lpszTitle : L"";
    // The frames show the name (a tab's text): a new name reaches them now.
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    for (CFrameWnd* f : frames)
        f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName ? lpszPathName : L"";
    if (bAddToMRU && !m_strPathName.IsEmpty())
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    const int slash = m_strPathName.ReverseFind(L'/');
    SetTitle(m_strPathName.Mid(slash + 1));
}

void CDocument::AddView(CView* pView)
{
    if (!pView || pView->m_pDocument == this)
        return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    for (auto it = m_views.begin(); it != m_views.end(); ++it) {
        if (*it == pView) {
            m_views.erase(it);
            pView->m_pDocument = nullptr;
            OnChangedViewList();
            return;
        }
    }
}

void CDocument::OnChangedViewList()
{
    // The last view gone ends an auto-deleting document.
    if (m_views.empty() && m_bAutoDelete && !m_bClosing)
        OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return kvt::FirstPos(m_views);
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return kvt::NextAt(m_views, rPosition);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    const std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    QFile f(kvt::ToQString(lpszPathName));
    if (!f.open(QIODevice::ReadOnly)) {
        CString text;
        text.Format(kvt::UiFormat(L"AFX_IDP_FAILED_TO_OPEN_DOC", L"Cannot open %s"), lpszPathName);
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::IsOpenedFrom(LPCTSTR lpszPathName) const
{
    return kvt::IsSameFile(m_strPathName, lpszPathName);
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    QFile f(kvt::ToQString(lpszPathName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CString text;
        text.Format(kvt::UiFormat(L"AFX_IDP_FAILED_TO_SAVE_DOC", L"Cannot save %s"), lpszPathName);
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    // By handle: destroying one frame deletes its views and may touch others.
    std::vector<HWND> frames;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame())
            frames.push_back(f->m_hWnd);
    for (HWND h : frames)
        if (CWnd* f = CWnd::FromHandle(h))
            f->DestroyWindow();
    DeleteContents();
    m_bClosing = false;
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString text;
    text.Format(kvt::UiFormat(L"AFX_IDP_ASK_TO_SAVE", L"Save changes to %s?"), name.GetString());
    switch (AfxMessageBox(text.GetString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            return FALSE;
        case IDYES:
            return DoFileSave();
        default:
            return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg)
{
    // Another frame still shows the document: nothing to ask.
    for (CView* v : m_views) {
        CFrameWnd* f = v->GetParentFrame();
        if (f && f != pFrameArg)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName ? lpszPathName : L"";
    if (path.IsEmpty()) {
        CString defExt, filter;
        if (m_pDocTemplate) {
            defExt = m_pDocTemplate->m_strFilterExt;
            filter = m_pDocTemplate->m_strFilter;
        }
        // The document's own file is proposed, in its own folder (never the
        // process's working folder); only a document without one offers its title.
        const int slash = m_strPathName.ReverseFind(L'/');
        const CString folder = slash > 0 ? m_strPathName.Left(slash) : CString(slash == 0 ? L"/" : L"");
        const CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName.Mid(slash + 1);
        CFileDialog dlg(FALSE, defExt.IsEmpty() ? nullptr : defExt.GetString(), name.GetString(),
                        OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.IsEmpty() ? nullptr : filter.GetString());
        if (!folder.IsEmpty())
            dlg.m_ofn.lpstrInitialDir = folder.GetString();
        if (dlg.DoModal() != IDOK)
            return FALSE;
        path = dlg.GetPathName();
    }
    if (!OnSaveDocument(path))
        return FALSE;
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
