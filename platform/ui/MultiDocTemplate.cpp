#include "MultiDocTemplate.h"

#include "Document.h"
#include "FrameWnd.h"

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title = m_strDocName;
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
    const HWND hFrame = pFrame->m_hWnd;
    auto closeFrame = [hFrame, dropDoc] {
        if (CWnd* f = CWnd::FromHandle(hFrame))
            f->DestroyWindow();
        dropDoc();
    };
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
        pDoc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
