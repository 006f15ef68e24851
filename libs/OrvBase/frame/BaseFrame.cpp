/*
 * Answers the main window's questions about open documents, user rights, pens and settings files,
 * preloads fonts on a thread, and holds the device I/O states. Documents are found through the MDI
 * child windows, and the lookups by id build on that list. The mark manager must be set before the
 * window is created, since OnCreate refuses without it. The device states are read and written
 * under one mutex.
 */
#include "BaseFrame.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

#include "BaseDoc.h"
#include "BaseMarkMgr.h"
#include "Document.h"
#include "IniFile.h"
#include "Kernel.h"
#include "MDIChildWnd.h"
#include "MarkMgr.h"
#include "ParaMgr.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CBaseFrame, CMDIFrameWndEx)

BYTE CBaseFrame::s_nDefaultShortCutSnapID = 0;

BEGIN_MESSAGE_MAP(CBaseFrame, CMDIFrameWndEx)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CBaseFrame::CBaseFrame() : m_pParaMgr(CParaMgr::Instance()) {}

CBaseFrame::~CBaseFrame()
{
    // The preloading reads nothing of the frame, but it must not outlive the
    // application's font database.
    if (m_hPreloadFonts) {
        WaitForSingleObject(m_hPreloadFonts, 10000);
        CloseHandle(m_hPreloadFonts);
        m_hPreloadFonts = nullptr;
    }
}

int CBaseFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (!m_pMarkMgr)
        return -1;
    return CMDIFrameWndEx::OnCreate(lpCreateStruct);
}

void CBaseFrame::OnClose()
{
    CMDIFrameWndEx::OnClose();
}

CDocument* CBaseFrame::GetActiveDoc()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

CView* CBaseFrame::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

std::vector<CDocument*> CBaseFrame::GetAllDocs() const
{
    std::vector<CDocument*> docs;
    for (CMDIChildWnd* child : GetChildFrames()) {
        CDocument* doc = child->GetActiveDocument();
        // Two windows may show the same document; it is listed once, at its first window.
        if (doc && std::find(docs.begin(), docs.end(), doc) == docs.end())
            docs.push_back(doc);
    }
    return docs;
}

CDocument* CBaseFrame::GetDocByDocID(int nDocID) const
{
    for (CDocument* doc : GetAllDocs())
        if (auto* base = dynamic_cast<CBaseDoc*>(doc); base && base->m_nDocID == nDocID)
            return doc;
    return nullptr;
}

CString CBaseFrame::GetDocNameByDocID(int nDocID) const
{
    CDocument* doc = GetDocByDocID(nDocID);
    return doc ? doc->GetPathName() : CString();
}

int CBaseFrame::GetZdcParIdx()
{
    CDocument* doc = GetActiveDoc();
    if (!m_pMarkMgr || !doc)
        return 0;
    // A negative index becomes 0, the same answer as with no active document.
    return std::max(0, m_pMarkMgr->GetZdcParIdxByDocName(doc->GetPathName()));
}

BOOL CBaseFrame::IsHaveUserPower(int nRight) const
{
    // Rows are users and columns are rights. Rows may differ in length, so a right beyond the
    // user's row is refused: right 3 in a row of three entries gives FALSE.
    if (nRight < 0 || m_nUserIndex < 0 || m_nUserIndex >= int(m_vecPower.size()))
        return FALSE;
    const std::vector<CString>& row = m_vecPower[m_nUserIndex];
    return nRight < int(row.size()) && row[nRight] == L"1";
}

CIniFile* CBaseFrame::GetIniFilePtr() const
{
    // Null until there is a mark manager, so callers must test it. The object is not theirs to
    // delete.
    return m_pMarkMgr ? &CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg") : nullptr;
}

CIniFile* CBaseFrame::GetIniZdcParPtr() const
{
    return m_pMarkMgr ? &CBaseMarkMgr::InstanceOfIni(L"config/ZdcPar.cfg") : nullptr;
}

unsigned int CBaseFrame::GetPenColor(int nPen) const
{
    // A pen out of range gives 0, which cannot be told from a black pen.
    if (!m_pPenList || nPen < 0 || nPen >= int(m_pPenList->size()))
        return 0;
    return (*m_pPenList)[nPen].nColor;
}

unsigned CBaseFrame::ThreadPreloadFonts(void*)
{
    // The results are dropped; asking for them makes Qt load its font data here and not at first
    // use in the window.
    for (const QString& family : QFontDatabase::families())
        QFontDatabase::styles(family);
    return 0;
}

void CBaseFrame::StartPreloadFonts()
{
    // The handle stays set after the thread ends, so the preloading runs once. A failed start
    // leaves it null, and a later call tries again.
    if (!m_hPreloadFonts)
        m_hPreloadFonts = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadPreloadFonts, this, 0, nullptr));
}

tagDevIoState CBaseFrame::GetDevIoState(int nIndex) const
{
    if (nIndex < 0 || nIndex >= kDevIoStateCount)
        return tagDevIoState();
    std::lock_guard<std::mutex> lock(m_mtxDevIoState);
    // The copy is made before the lock is released, so the caller gets a whole state and not one
    // half overwritten.
    return m_arrDevIoState[size_t(nIndex)];
}

void CBaseFrame::SetDevIoState(int nIndex, const tagDevIoState& state)
{
    // An index out of range is ignored here, while reading one gives a default state.
    if (nIndex < 0 || nIndex >= kDevIoStateCount)
        return;
    std::lock_guard<std::mutex> lock(m_mtxDevIoState);
    m_arrDevIoState[size_t(nIndex)] = state;
}
