/*
 * Opens documents, new or from a path, each with a frame of its own. OpenDocumentFile creates the
 * document, then the frame, which loads the shared menu on first use, then fills the document and
 * lets the frame do its first update. A failure at any step undoes the earlier ones and returns
 * null.
 */
#include "MultiDocTemplate.h"

#include "Document.h"
#include "FrameWnd.h"
#include "Menu.h"
#include "UiTextSource.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::~CMultiDocTemplate()
{
    // A frame still showing the menu goes back to its own first.
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        pFrame && m_hMenuShared && pFrame->GetMenu() && pFrame->GetMenu()->m_hMenu == m_hMenuShared)
        pFrame->OnUpdateFrameMenu(nullptr);
}

void CMultiDocTemplate::LoadTemplate()
{
    if (m_bLoaded)
        return;
    // Set before the attempt, so a missing menu is not looked up again; m_hMenuShared then stays
    // null.
    m_bLoaded = true;
    auto menu = std::make_unique<CMenu>();
    if (menu->LoadMenu(m_nIDResource)) {
        m_pMenuShared = std::move(menu);
        m_hMenuShared = m_pMenuShared->m_hMenu;
    }
}

CFrameWnd* CMultiDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // Comes first so that m_hMenuShared is set before the base class builds the frame.
    LoadTemplate();
    return CDocTemplate::CreateNewFrame(pDoc, pOther);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title = m_strDocName.IsEmpty() ? kvt::UiText(L"AFX_IDS_UNTITLED", L"Untitled") : m_strDocName;
    // The count rises only after a new document succeeds, hence the + 1: with the name "Plan" and
    // a count of 2 the title is "Plan3", and a failed attempt leaves that number free.
    title += CString(std::to_wstring(m_nUntitledCount + 1).c_str());
    pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc)
        return nullptr;
    // The frame's views take over the document: destroying the frame ends it.
    // A document that no view took over (or that survived its frame) goes here.
    auto dropDoc = [this, pDoc] {
        if (HasDocument(pDoc))
            delete pDoc;
    };
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    if (!pFrame) {
        dropDoc();
        return nullptr;
    }
    // The handle is kept rather than the pointer, since the frame may be gone by the time
    // closeFrame runs; FromHandle then finds nothing and only the document is left to drop.
    const HWND hFrame = pFrame->m_hWnd;
    auto closeFrame = [hFrame, dropDoc] {
        if (CWnd* f = CWnd::FromHandle(hFrame))
            f->DestroyWindow();
        dropDoc();
    };
    // A null or empty path means a new document.
    if (!lpszPathName || !*lpszPathName) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            closeFrame();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!pDoc->OnOpenDocument(lpszPathName)) {
            closeFrame();
            return nullptr;
        }
        // The path is stored only after a successful load, and before the event, so its receivers
        // can read it.
        pDoc->SetPathName(lpszPathName);
        pDoc->OnDocumentEvent(CDocument::onAfterOpenDocument);
    }
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
