// CDlgFilesMark: drawing files marked one after another on the current card,
// each as many times as its count says. The list starts with the open
// drawings that have a file; Add, Remove and Count change it. A file whose
// variable texts the marks stepped (serial numbers, dates) is saved with its
// new values, and the dialog reports the files it changed so that the
// program can show them again. Stop ends the run on the card at once.
#pragma once

#include <string>
#include <vector>

#include "MarkSequenceDlg.h"

class CBaseShape;
class CParaMgr;
struct tagPenPar;

class CDlgFilesMark : public CMarkSequenceDlg {
public:
    enum { IDD = 8102 };
    static constexpr int kMaxCount = 99999;

    explicit CDlgFilesMark(CWnd* pParent = nullptr);
    ~CDlgFilesMark() override;

    void SetParam(CParaMgr* para) { m_pParaMgr = para; }

    // The list: file paths in marking order with their counts.
    struct tagFileRow {
        CString strPath;
        int nCount = 1;
        int nMarked = 0;
    };
    const std::vector<tagFileRow>& GetRows() const { return m_vecRows; }
    std::vector<CString> GetFileList() const;
    // A file already listed (exact path) is not added twice.
    bool AddFile(const CString& path, int count = 1);
    // The count of the file at row (0 to kMaxCount); false when there is none.
    bool SetFileCount(size_t row, int count);
    bool HasChangedFiles() const { return !m_vecChanged.empty(); }
    const std::vector<CString>& GetChangedFiles() const { return m_vecChanged; }

    // The Mark button: every file with a count > 0, in order; false when
    // nothing could start. The run goes on from the dialog's timer.
    bool StartMarking();
    void StopMarking() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnAddClicked();
    void OnRemoveClicked();
    void OnCountClicked();
    void OnMarkClicked() { StartMarking(); }
    void OnStopClicked() { StopMarking(); }
    DECLARE_MESSAGE_MAP()

private:
    // Loads and starts the file at m_nFile (skipping counts of 0); false
    // when the run ended.
    bool StartFile();
    // Frees the file's shapes, saving first what its marks stepped; the
    // status text of a save that failed, else empty.
    CString EndFile(bool saveChanges);
    // The status of a file whose mark failed or was refused, with the
    // manager's reason when it kept one.
    CString FailedText(const CString& path);
    void FreeShapes();
    void Refresh() override;
    void EnableButtons();

    CParaMgr* m_pParaMgr = nullptr;
    std::vector<tagFileRow> m_vecRows;
    std::vector<CString> m_vecChanged;

    size_t m_nFile = 0;
    std::vector<CBaseShape*> m_vecShapes;  // owned while its file is marked
    std::vector<tagPenPar> m_vecPens;
    std::string m_strBefore;  // the shapes as loaded, to see whether a mark changed them
};
