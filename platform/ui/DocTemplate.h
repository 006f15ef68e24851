// CDocTemplate: makes documents with their frames and views from three
// run-time classes, and keeps the list of its open documents.
#pragma once

#include <vector>

#include "CmdTarget.h"
#include "String.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;

    // A new document (null path) or the file at lpszPathName, with its frame
    // and view; null when it cannot be made or read.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    // A new frame for pDoc (owned by its window: it deletes itself when
    // destroyed).
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& rPos) const;
    const std::vector<CDocument*>& GetDocuments() const { return m_docs; }
    bool HasDocument(const CDocument* pDoc) const;
    // Closes every document (without asking); SaveAllModified asks for each.
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();

    UINT GetResourceID() const { return m_nIDResource; }

    UINT m_nIDResource;
    CString m_strDocName;    // base of new documents' titles; empty: the language's "Untitled"
    CString m_strFilterExt;  // e.g. ".qdx"
    CString m_strFilter;     // file dialog filter

protected:
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::vector<CDocument*> m_docs;  // not owned: documents delete themselves
};
