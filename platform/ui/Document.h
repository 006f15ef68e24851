// CDocument: the data behind one or more views: title, path, modified flag,
// new/open/save/close, and change notices to its views.
#pragma once

#include <vector>

#include "CmdTarget.h"
#include "String.h"

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path; the title becomes its file name.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Calls OnUpdate of every view but pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // Life cycle. The base open reads nothing and the base save writes an
    // empty file; documents with content override them.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // After a step of the life cycle is complete: the template raises
    // onAfterOpenDocument once the opened document has its path.
    enum DocumentEvent { onAfterNewDocument, onAfterOpenDocument, onAfterSaveDocument, onAfterCloseDocument };
    virtual void OnDocumentEvent(DocumentEvent /*deEvent*/) {}
    // The document shows the file at lpszPathName: its own path, or a file it
    // was read from under another name.
    virtual BOOL IsOpenedFrom(LPCTSTR lpszPathName) const;
    // Closes every frame of the document and deletes it when auto-deleting.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // Asks to save a modified document: FALSE when the user cancels or the save
    // fails.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd* /*pFrame*/) {}
    // Saves under lpszPathName, or asks for a name when null; bReplace keeps the
    // new name.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    virtual void OnChangedViewList();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;
    BOOL m_bEmbedded = FALSE;

protected:
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();

    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()

private:
    friend class CDocTemplate;
    std::vector<CView*> m_views;  // not owned: views delete themselves
    bool m_bClosing = false;
};
