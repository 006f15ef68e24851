#include "DocTemplate.h"

#include <algorithm>

#include "CreateContext.h"
#include "Document.h"
#include "FrameWnd.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    // Documents outliving the template forget it.
    for (CDocument* d : m_docs)
        d->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* o = m_pDocClass->CreateObject();
    auto* pDoc = dynamic_cast<CDocument*>(o);
    if (!pDoc) {
        delete o;
        return nullptr;
    }
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* o = m_pFrameClass->CreateObject();
    auto* pFrame = dynamic_cast<CFrameWnd*>(o);
    if (!pFrame) {
        delete o;
        return nullptr;
    }
    // A failed frame has already deleted itself with its window.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    m_docs.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    for (auto it = m_docs.begin(); it != m_docs.end(); ++it)
        if (*it == pDoc) {
            m_docs.erase(it);
            pDoc->m_pDocTemplate = nullptr;
            return;
        }
}

bool CDocTemplate::HasDocument(const CDocument* pDoc) const
{
    return std::find(m_docs.begin(), m_docs.end(), pDoc) != m_docs.end();
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return kvt::FirstPos(m_docs);
}

CDocument* CDocTemplate::GetNextDoc(POSITION& rPos) const
{
    return kvt::NextAt(m_docs, rPos);
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    while (!m_docs.empty()) {
        CDocument* d = m_docs.back();
        const size_t before = m_docs.size();
        d->OnCloseDocument();
        if (m_docs.size() == before)  // not auto-deleting: only drop it from the list
            RemoveDocument(d);
    }
}

BOOL CDocTemplate::SaveAllModified()
{
    const std::vector<CDocument*> docs = m_docs;
    for (CDocument* d : docs)
        if (!d->SaveModified())
            return FALSE;
    return TRUE;
}
