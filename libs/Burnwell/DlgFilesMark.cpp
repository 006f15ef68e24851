/*
 * Marks a list of drawing files on one card, one file after another, each as often as its row's
 * count says. StartMarking clears the tallies and calls StartFile, which loads the next file with
 * a count above zero and queues one DoMark step per pass in a CMarkSequence. OnTimer polls that
 * sequence; once it ends, EndFile saves a drawing that marking changed and frees its shapes, then
 * the next file starts or the run ends. The queued jobs hold plain pointers to m_vecShapes, so the
 * sequence has to end before the shapes are freed.
 */
#include "DlgFilesMark.h"

#include <algorithm>
#include <mutex>

#include "DialogTemplate.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FieldRefusalText.h"
#include "FileDialog.h"
#include "FileUtil.h"
#include "Files.h"
#include "Lang.h"
#include "MarkMgr.h"
#include "MarkSequence.h"
#include "MsgBox.h"
#include "ShapeArchive.h"

namespace {

enum {
    IDC_FILESMARK_LIST = 3300,
    IDC_FILESMARK_ADD = 3301,
    IDC_FILESMARK_REMOVE = 3302,
    IDC_FILESMARK_COUNT_LABEL = 3303,
    IDC_FILESMARK_COUNT = 3304,
    IDC_FILESMARK_SET_COUNT = 3305,
    IDC_FILESMARK_MARK = 3306,
    IDC_FILESMARK_STOP = 3307,
    IDC_FILESMARK_STATUS = 3308,
};

CString FilesMarkText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The constructor calls this in a comma expression ahead of IDD, so the template is registered
// before the base class is built. Dialogs made later pass straight through call_once.
void RegisterFilesMarkTemplate()
{
    using kvt::CtrlKind;
    static std::once_flag once;
    std::call_once(once, [] {
        kvt::RegisterDialogTemplate(CDlgFilesMark::IDD,
                                    {L"",
                                     640,
                                     420,
                                     {{CtrlKind::ListCtrl, IDC_FILESMARK_LIST, 10, 10, 500, 330, L""},
                                      {CtrlKind::Button, IDC_FILESMARK_ADD, 520, 10, 110, 30, L""},
                                      {CtrlKind::Button, IDC_FILESMARK_REMOVE, 520, 46, 110, 30, L""},
                                      {CtrlKind::Static, IDC_FILESMARK_COUNT_LABEL, 520, 92, 110, 22, L""},
                                      {CtrlKind::Edit, IDC_FILESMARK_COUNT, 520, 116, 110, 24, L"1", ES_NUMBER},
                                      {CtrlKind::Button, IDC_FILESMARK_SET_COUNT, 520, 146, 110, 30, L""},
                                      {CtrlKind::Button, IDC_FILESMARK_MARK, 520, 220, 110, 34, L"", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDC_FILESMARK_STOP, 520, 260, 110, 34, L""},
                                      {CtrlKind::Static, IDC_FILESMARK_STATUS, 10, 350, 620, 22, L""},
                                      {CtrlKind::Button, IDCANCEL, 520, 380, 110, 30, L""}}});
    });
}

// The shapes as bytes, to tell whether a mark stepped one of them.
std::string FilesMarkShapeBytes(const std::vector<CBaseShape*>& shapes)
{
    CShapeArchiveOut ar;
    for (const CBaseShape* s : shapes)
        CFileUtil::WriteShape(ar, *s);
    // The size is given explicitly because the bytes may contain zeros, at which a plain C string
    // would end.
    return std::string(ar.Data(), ar.Size());
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFilesMark, CMarkSequenceDlg)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_FILESMARK_ADD, OnAddClicked)
ON_BN_CLICKED(IDC_FILESMARK_REMOVE, OnRemoveClicked)
ON_BN_CLICKED(IDC_FILESMARK_SET_COUNT, OnCountClicked)
ON_BN_CLICKED(IDC_FILESMARK_MARK, OnMarkClicked)
ON_BN_CLICKED(IDC_FILESMARK_STOP, OnStopClicked)
END_MESSAGE_MAP()

CDlgFilesMark::CDlgFilesMark(CWnd* pParent)
    : CMarkSequenceDlg((RegisterFilesMarkTemplate(), IDD), pParent, IDC_FILESMARK_STATUS, L"multi-document marking")
{
}

CDlgFilesMark::~CDlgFilesMark()
{
    // The card lets go of the shapes before they are freed.
    if (m_pSeq)
        m_pSeq->Stop();
    FreeShapes();
}

std::vector<CString> CDlgFilesMark::GetFileList() const
{
    std::vector<CString> files;
    for (const tagFileRow& r : m_vecRows)
        files.push_back(r.strPath);
    return files;
}

// Refuses an empty path, a path already listed and any change during a run. A count out of range
// is clamped here, so -3 becomes 0, while SetFileCount refuses it. A row with count 0 stays listed
// but StartFile skips it.
bool CDlgFilesMark::AddFile(const CString& path, int count)
{
    if (path.IsEmpty() || m_bRunning)
        return false;
    for (const tagFileRow& r : m_vecRows)
        if (r.strPath == path)
            return false;
    m_vecRows.push_back({path, std::clamp(count, 0, kMaxCount), 0});
    Refresh();
    return true;
}

// Locked during a run because StartFile has already queued the passes from the old count.
bool CDlgFilesMark::SetFileCount(size_t row, int count)
{
    if (m_bRunning || row >= m_vecRows.size() || count < 0 || count > kMaxCount)
        return false;
    m_vecRows[row].nCount = count;
    Refresh();
    return true;
}

void CDlgFilesMark::DoDataExchange(CDataExchange* pDX)
{
    CMarkSequenceDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILESMARK_LIST, m_list);
}

BOOL CDlgFilesMark::OnInitDialog()
{
    CMarkSequenceDlg::OnInitDialog();
    SetWindowText(FilesMarkText(L"MENU_LAS_FILESMARK"));
    static const struct {
        int id;
        const wchar_t* key;
    } texts[] = {{IDC_FILESMARK_ADD, L"IDC_FILESMARK_ADD"},
                 {IDC_FILESMARK_REMOVE, L"IDC_FILESMARK_REMOVE"},
                 {IDC_FILESMARK_COUNT_LABEL, L"IDC_FILESMARK_COUNT"},
                 {IDC_FILESMARK_SET_COUNT, L"IDC_FILESMARK_SET_COUNT"},
                 {IDC_FILESMARK_MARK, L"IDC_FILESMARK_MARK"},
                 {IDC_FILESMARK_STOP, L"IDC_FILESMARK_STOP"},
                 {IDCANCEL, L"IDC_FILESMARK_CLOSE"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, FilesMarkText(t.key));
    m_list.InsertColumn(0, FilesMarkText(L"IDC_FILESMARK_COL_FILE"), LVCFMT_CENTER, 330);
    m_list.InsertColumn(1, FilesMarkText(L"IDC_FILESMARK_COL_COUNT"), LVCFMT_CENTER, 80);
    m_list.InsertColumn(2, FilesMarkText(L"IDC_FILESMARK_COL_MARKED"), LVCFMT_CENTER, 80);
    // The open drawings saved in a file come first.
    if (m_pTemplate)
        for (CDocument* doc : m_pTemplate->GetDocuments())
            if (!doc->GetPathName().IsEmpty() && GetFileAttributesW(doc->GetPathName()) != INVALID_FILE_ATTRIBUTES)
                AddFile(doc->GetPathName(), 1);
    // AddFile refreshes only when it takes a path. This call fills the list and sets the buttons
    // when no open drawing was added, and shows rows added before the window existed.
    Refresh();
    SetStatus(HasCard() ? CString() : FilesMarkText(L"IDS_FILESMARK_NO_CARD"));
    return TRUE;
}

void CDlgFilesMark::Refresh()
{
    // AddFile and SetFileCount may be called before the window is made; the rows wait in m_vecRows
    // until OnInitDialog shows them.
    if (!m_list.m_hWnd)
        return;
    // Read before SetRows replaces the rows, so that the selection can be put back by index.
    const std::vector<int> selected = m_list.GetSelectedItems();
    std::vector<CListCtrl::tagRow> rows;
    for (const tagFileRow& r : m_vecRows) {
        CListCtrl::tagRow row;
        CString count, marked;
        count.Format(L"%d", r.nCount);
        marked.Format(L"%d", r.nMarked);
        row.texts = {r.strPath, count, marked};
        rows.push_back(row);
    }
    for (int i : selected)
        if (i >= 0 && size_t(i) < rows.size())
            rows[size_t(i)].nState = LVIS_SELECTED;
    m_list.SetRows(rows);
    EnableButtons();
}

void CDlgFilesMark::EnableButtons()
{
    const bool idle = !m_bRunning;
    // Close is in this list too, so it is disabled while a run holds the card; the Mark button
    // also needs at least one row.
    const int ids[] = {IDC_FILESMARK_ADD, IDC_FILESMARK_REMOVE, IDC_FILESMARK_SET_COUNT, IDC_FILESMARK_MARK, IDCANCEL};
    for (int id : ids)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(idle && (id != IDC_FILESMARK_MARK || !m_vecRows.empty()));
    if (CWnd* stop = GetDlgItem(IDC_FILESMARK_STOP))
        stop->EnableWindow(m_bRunning);
}

void CDlgFilesMark::OnAddClicked()
{
    const CString filter = FilesMarkText(L"IDS_FILTER_QDXX") + L"|*.qdxx;*.qdx||";
    CFileDialog dlg(TRUE, L"qdxx", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT, filter, this);
    if (dlg.DoModal() != IDOK)
        return;
    // Files already in the list are passed over, since AddFile refuses duplicates and its result
    // is not looked at.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        AddFile(dlg.GetNextPathName(pos), 1);
}

void CDlgFilesMark::OnRemoveClicked()
{
    std::vector<int> selected = m_list.GetSelectedItems();
    // Erases from the back so that the indexes still to come stay valid: with rows 1 and 3
    // selected, 3 goes first and 1 still names the same row. This relies on GetSelectedItems
    // giving ascending indexes.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it >= 0 && size_t(*it) < m_vecRows.size())
            m_vecRows.erase(m_vecRows.begin() + *it);
    // Without this, Refresh would carry the old indexes over and select rows that moved up into
    // the gaps.
    m_list.SetItemStates({});
    Refresh();
}

void CDlgFilesMark::OnCountClicked()
{
    CString text;
    GetDlgItemText(IDC_FILESMARK_COUNT, text);
    wchar_t* end = nullptr;
    // The end pointer tells a whole number from a partial one: "12a" stops at the "a" and is
    // refused. Empty text is tested apart, as it would read as a valid 0.
    const long count = std::wcstol(text.GetString(), &end, 10);
    if (text.IsEmpty() || *end != L'\0' || count < 0 || count > kMaxCount) {
        CString msg;
        msg.Format(FilesMarkText(L"IDS_FILESMARK_BAD_COUNT"), kMaxCount);
        AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::vector<int> selected = m_list.GetSelectedItems();
    if (selected.empty())  // no row chosen: every file
        for (size_t i = 0; i < m_vecRows.size(); ++i)
            selected.push_back(int(i));
    for (int i : selected)
        if (i >= 0 && size_t(i) < m_vecRows.size())
            m_vecRows[size_t(i)].nCount = int(count);
    Refresh();
}

// Returns true only when a first file is being marked. With every count at 0, StartFile finds
// nothing to do, reports the run as done and this returns false.
bool CDlgFilesMark::StartMarking()
{
    if (m_bRunning || !HasCard() || m_vecRows.empty())
        return false;
    for (tagFileRow& r : m_vecRows)
        r.nMarked = 0;
    m_bRunning = true;
    m_nFile = 0;
    Refresh();
    // On each path where StartFile returns false it has already called EndRun, so no polling is
    // started and no further message is needed.
    if (!StartFile())
        return false;
    StartPolling();
    return true;
}

// Starts the first file from m_nFile on that has a count above zero, and leaves m_nFile on it for
// OnTimer and EndFile. True means a sequence is running; false means the run has ended, by a
// failure or because no file is left.
bool CDlgFilesMark::StartFile()
{
    for (; m_nFile < m_vecRows.size(); ++m_nFile) {
        tagFileRow& row = m_vecRows[m_nFile];
        if (row.nCount <= 0)
            continue;
        std::vector<CBaseShape*> loaded;
        if (!CFileUtil::LoadQdx(row.strPath, loaded, nullptr, nullptr)) {
            CString msg;
            msg.Format(FilesMarkText(L"IDS_FILESMARK_LOAD_FAILED"), row.strPath.GetString(),
                       CFileUtil::GetLastError().GetString());
            EndRun(msg);
            return false;
        }
        m_vecShapes = std::move(loaded);
        m_vecPens.clear();
        // The drawing's parameters, if present, are the first loaded shape; the pens come from
        // there. Without them the pen list stays empty.
        if (!m_vecShapes.empty())
            if (auto* par = dynamic_cast<CDocParamShape*>(m_vecShapes.front()))
                m_vecPens = par->m_param.GetPenList();
        // The state before the first pass; EndFile compares with it to decide whether the file
        // needs saving.
        m_strBefore = FilesMarkShapeBytes(m_vecShapes);
        tagDevDocs job;
        job.strDevID = m_strDevId;
        tagDocShape doc;
        doc.strDocPath = row.strPath;
        doc.vecPens = m_vecPens;
        // The parameter shape carries settings and is not marked, so it is kept out of the job but
        // stays in m_vecShapes for saving and freeing.
        for (CBaseShape* s : m_vecShapes)
            if (!dynamic_cast<CDocParamShape*>(s))
                doc.vecShapes.push_back(s);
        job.vecDocShapes.push_back(doc);
        // Replacing the old sequence destroys it. OnTimer comes here only after Poll has returned,
        // so the sequence is not destroyed from inside its own callback.
        m_pSeq = std::make_unique<CMarkSequence>(*m_pMarkMgr, m_strDevId);
        // A count of 3 queues three steps with the same job. Each step holds its own copy of the
        // job, but the shape pointers in it still lead to m_vecShapes.
        for (int i = 0; i < row.nCount; ++i)
            m_pSeq->Add([this, job] { return m_pMarkMgr->DoMark({job}, nullptr, nullptr, false); }, i);
        // Counts only passes that finished, so a stopped or failed pass does not appear in the
        // tally.
        m_pSeq->m_onStepEnd = [this](size_t, int endState) {
            if (endState == MARK_STATE_FINISHED && m_nFile < m_vecRows.size())
                ++m_vecRows[m_nFile].nMarked;
        };
        CString msg;
        msg.Format(FilesMarkText(L"IDS_FILESMARK_MARKING"), int(m_nFile + 1), int(m_vecRows.size()),
                   row.strPath.GetString());
        SetStatus(msg);
        if (!m_pSeq->Start()) {
            (void)EndFile(false);
            EndRun(FailedText(row.strPath));
            return false;
        }
        return true;
    }
    EndRun(FilesMarkText(L"IDS_FILESMARK_DONE"));
    return false;
}

// Returns an empty text, or the message of a failed save. The shapes are freed either way, so the
// sequence must have ended or been stopped before this is called.
CString CDlgFilesMark::EndFile(bool saveChanges)
{
    const tagFileRow& row = m_vecRows[m_nFile];
    CString failed;
    // A mark that stepped a variable text changed the drawing: its file
    // keeps the new values, as the open document would.
    if (saveChanges && row.nMarked > 0 && !m_vecShapes.empty() && FilesMarkShapeBytes(m_vecShapes) != m_strBefore) {
        auto* par = dynamic_cast<CDocParamShape*>(m_vecShapes.front());
        // SaveQdx takes the parameters separately, so the leading parameter shape is left out of
        // the list.
        std::vector<CBaseShape*> shapes(m_vecShapes.begin() + (par ? 1 : 0), m_vecShapes.end());
        if (par && CFileUtil::SaveQdx(row.strPath, par->m_param, shapes)) {
            m_vecChanged.push_back(row.strPath);
        } else {
            // The next run would mark the same numbers again.
            failed.Format(FilesMarkText(L"IDS_FILESMARK_SAVE_FAILED"), row.strPath.GetString(),
                          CFileUtil::GetLastError().GetString());
        }
    }
    FreeShapes();
    return failed;
}

void CDlgFilesMark::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRunTimer || !m_bRunning || !m_pSeq)
        return;
    // True while passes are still to come or running; everything below happens once per file.
    if (m_pSeq->Poll())
        return;
    const int state = m_pSeq->GetState();
    const CString unsaved = EndFile(true);
    // A failed save ends the run even if every pass succeeded, and its message takes precedence
    // over the stopped or failed one.
    if (!unsaved.IsEmpty()) {
        EndRun(unsaved);
        return;
    }
    if (state == CMarkSequence::SEQ_STOPPED) {
        CString msg;
        msg.Format(FilesMarkText(L"IDS_FILESMARK_STOPPED"), m_vecRows[m_nFile].strPath.GetString());
        EndRun(msg);
        return;
    }
    if (state != CMarkSequence::SEQ_DONE) {
        EndRun(FailedText(m_vecRows[m_nFile].strPath));
        return;
    }
    ++m_nFile;
    Refresh();
    // The result can be ignored: without another file, or on failure, StartFile ends the run
    // itself.
    StartFile();
}

void CDlgFilesMark::StopMarking()
{
    if (!m_bRunning || !m_pSeq)
        return;
    m_pSeq->Stop();
    // Passes finished before the stop may have stepped a text, so the changes are saved here as
    // after a full file.
    CString msg = EndFile(true);
    if (msg.IsEmpty())
        msg.Format(FilesMarkText(L"IDS_FILESMARK_STOPPED"), m_vecRows[m_nFile].strPath.GetString());
    EndRun(msg);
}

CString CDlgFilesMark::FailedText(const CString& path)
{
    CString text;
    text.Format(FilesMarkText(L"IDS_FILESMARK_FAILED"), path.GetString());
    // When the card's failure came from a refused field, the reason is added to the general text.
    tagFieldRefusal r;
    if (m_pMarkMgr && m_pMarkMgr->TakeFieldRefusal(m_strDevId, r))
        text += L" " + FieldRefusalText(m_strDevId, r);
    return text;
}

void CDlgFilesMark::FreeShapes()
{
    for (CBaseShape* s : m_vecShapes)
        delete s;
    // Cleared so that a second call, such as the destructor's after EndFile, finds nothing to
    // delete.
    m_vecShapes.clear();
}
