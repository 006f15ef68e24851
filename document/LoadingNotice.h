// The file-loading notice shown over a view while a long document step
// (a delayed fill, a DXF read) runs; the document keeps it in its member
// for that time. The notice is modeless and deletes itself when destroyed.
#pragma once

class CShowDlg;
class CWnd;

class CLoadingNotice {
public:
    CLoadingNotice(CShowDlg*& rSlot, CWnd* pParent);
    ~CLoadingNotice();
    CLoadingNotice(const CLoadingNotice&) = delete;
    CLoadingNotice& operator=(const CLoadingNotice&) = delete;

    // Hides and destroys a notice still held in rSlot (the document's end).
    static void Close(CShowDlg*& rSlot);

private:
    CShowDlg*& m_rSlot;
};
