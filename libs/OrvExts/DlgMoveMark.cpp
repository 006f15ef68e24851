/*
 * Marks the ticked drawings one after another on one device, with an axis move between them and,
 * if asked for, one move back at the end. The rows are taken from the open documents as the dialog
 * starts, and StartMarking turns the ticked ones into a sequence of tagged steps. A timer then
 * polls that sequence until it is done, stopped or failed, while finished steps mark their rows.
 * m_bRunning locks the list and the settings for that time.
 */
#include "DlgMoveMark.h"

#include <cmath>
#include <cwchar>
#include <mutex>

#include "Button.h"
#include "DialogTemplate.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Lang.h"
#include "MarkMgr.h"
#include "MarkSequence.h"
#include "MsgBox.h"

namespace {

enum {
    IDC_MOVEMARK_LIST = 3400,
    IDC_MOVEMARK_AXIS_LABEL = 3401,
    IDC_MOVEMARK_AXIS = 3402,
    IDC_MOVEMARK_MOVE_LABEL = 3403,
    IDC_MOVEMARK_MOVE = 3404,
    IDC_MOVEMARK_REVERSE = 3405,
    IDC_MOVEMARK_RETURN = 3406,
    IDC_MOVEMARK_MARK = 3407,
    IDC_MOVEMARK_STOP = 3408,
    IDC_MOVEMARK_STATUS = 3409,
};
// Step tags besides a drawing's row number.
const int kMoveStep = -1;
// Both tags are negative, so the end of an axis move can't be taken for a marked row.
const int kReturnStep = -2;

CString MoveMarkText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The constructor calls this within the base class's argument list, so the template is registered
// before the base receives the IDD. The once_flag lets later dialogs reuse it.
void RegisterMoveMarkTemplate()
{
    using kvt::CtrlKind;
    static std::once_flag once;
    std::call_once(once, [] {
        kvt::RegisterDialogTemplate(
            CDlgMoveMark::IDD, {L"",
                                640,
                                400,
                                {{CtrlKind::ListCtrl, IDC_MOVEMARK_LIST, 10, 10, 400, 320, L""},
                                 {CtrlKind::Static, IDC_MOVEMARK_AXIS_LABEL, 420, 12, 210, 22, L""},
                                 {CtrlKind::ComboBox, IDC_MOVEMARK_AXIS, 420, 36, 210, 24, L"", CBS_DROPDOWNLIST},
                                 {CtrlKind::Static, IDC_MOVEMARK_MOVE_LABEL, 420, 72, 210, 22, L""},
                                 {CtrlKind::Edit, IDC_MOVEMARK_MOVE, 420, 96, 210, 24, L""},
                                 {CtrlKind::CheckBox, IDC_MOVEMARK_REVERSE, 420, 130, 210, 24, L"", BS_AUTOCHECKBOX},
                                 {CtrlKind::CheckBox, IDC_MOVEMARK_RETURN, 420, 160, 210, 24, L"", BS_AUTOCHECKBOX},
                                 {CtrlKind::Button, IDC_MOVEMARK_MARK, 420, 220, 100, 34, L"", BS_DEFPUSHBUTTON},
                                 {CtrlKind::Button, IDC_MOVEMARK_STOP, 530, 220, 100, 34, L""},
                                 {CtrlKind::Static, IDC_MOVEMARK_STATUS, 10, 340, 620, 22, L""},
                                 {CtrlKind::Button, IDCANCEL, 530, 360, 100, 30, L""}}});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMoveMark, CMarkSequenceDlg)
ON_WM_TIMER()
ON_CONTROL(LCN_CLICK, IDC_MOVEMARK_LIST, OnListClicked)
ON_BN_CLICKED(IDC_MOVEMARK_MARK, OnMarkClicked)
ON_BN_CLICKED(IDC_MOVEMARK_STOP, OnStopClicked)
END_MESSAGE_MAP()

CDlgMoveMark::CDlgMoveMark(CWnd* pParent)
    : CMarkSequenceDlg((RegisterMoveMarkTemplate(), IDD), pParent, IDC_MOVEMARK_STATUS, L"moving marking")
{
}

CDlgMoveMark::~CDlgMoveMark() = default;

void CDlgMoveMark::DoDataExchange(CDataExchange* pDX)
{
    CMarkSequenceDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MOVEMARK_LIST, m_list);
    DDX_Control(pDX, IDC_MOVEMARK_AXIS, m_comboAxis);
}

BOOL CDlgMoveMark::OnInitDialog()
{
    // Has to come first: the data exchange it runs binds m_list and m_comboAxis, which are filled
    // below.
    CMarkSequenceDlg::OnInitDialog();
    SetWindowText(MoveMarkText(L"MENU_LAS_MOVEMARK"));
    static const struct {
        int id;
        const wchar_t* key;
    } texts[] = {{IDC_MOVEMARK_AXIS_LABEL, L"IDC_MOVEMARK_AXIS"},
                 {IDC_MOVEMARK_MOVE_LABEL, L"IDC_MOVEMARK_MOVE"},
                 {IDC_MOVEMARK_REVERSE, L"IDC_MOVEMARK_REVERSE"},
                 {IDC_MOVEMARK_RETURN, L"IDC_MOVEMARK_RETURN"},
                 {IDC_MOVEMARK_MARK, L"IDC_FILESMARK_MARK"},
                 {IDC_MOVEMARK_STOP, L"IDC_FILESMARK_STOP"},
                 {IDCANCEL, L"IDC_FILESMARK_CLOSE"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, MoveMarkText(t.key));
    m_list.InsertColumn(0, MoveMarkText(L"IDC_MOVEMARK_COL_USE"), LVCFMT_CENTER, 60);
    m_list.InsertColumn(1, MoveMarkText(L"IDC_MOVEMARK_COL_DRAWING"), LVCFMT_CENTER, 250);
    m_list.InsertColumn(2, MoveMarkText(L"IDC_FILESMARK_COL_MARKED"), LVCFMT_CENTER, 80);
    // The entries stand in axis order, so the selected index is the axis number itself.
    for (int axis = 0; axis < 2; ++axis) {
        CString name;
        name.Format(MoveMarkText(L"IDC_AXISCFG_AXIS_N"), axis);
        m_comboAxis.AddString(name);
    }
    m_comboAxis.SetCurSel(m_nAxis);
    CString move;
    move.Format(L"%g", m_dMove);
    SetDlgItemText(IDC_MOVEMARK_MOVE, move);
    static_cast<CButton*>(GetDlgItem(IDC_MOVEMARK_REVERSE))->SetCheck(m_bReverse ? BST_CHECKED : BST_UNCHECKED);
    static_cast<CButton*>(GetDlgItem(IDC_MOVEMARK_RETURN))->SetCheck(m_bReturn ? BST_CHECKED : BST_UNCHECKED);
    // Rows keep the path and title, not the document pointer, and start out ticked. Without a
    // template the list stays empty, and a start then ends with the "nothing" status.
    if (m_pTemplate)
        for (CDocument* doc : m_pTemplate->GetDocuments())
            m_vecRows.push_back({doc->GetPathName(), doc->GetTitle(), true, false});
    Refresh();
    SetStatus(HasCard() ? CString() : MoveMarkText(L"IDS_FILESMARK_NO_CARD"));
    return TRUE;
}

// Rebuilds the whole list from m_vecRows and sets the controls by m_bRunning, so call it after a
// change to either.
void CDlgMoveMark::Refresh()
{
    if (!m_list.m_hWnd)
        return;
    std::vector<CListCtrl::tagRow> rows;
    for (const tagDocRow& r : m_vecRows) {
        CListCtrl::tagRow row;
        row.texts = {r.bUse ? L"\u2714" : L"", r.strTitle, r.bMarked ? L"\u2714" : L""};
        rows.push_back(row);
    }
    m_list.SetRows(rows);
    // These are usable between runs only, Stop during a run only. Close is among them, so its
    // button can't end the dialog in the middle of a marking.
    const int idleOnly[] = {IDC_MOVEMARK_MARK,    IDC_MOVEMARK_AXIS,   IDC_MOVEMARK_MOVE,
                            IDC_MOVEMARK_REVERSE, IDC_MOVEMARK_RETURN, IDCANCEL};
    for (int id : idleOnly)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!m_bRunning);
    if (CWnd* stop = GetDlgItem(IDC_MOVEMARK_STOP))
        stop->EnableWindow(m_bRunning);
}

void CDlgMoveMark::OnListClicked()
{
    const int row = m_list.GetNotifyItem();
    // Ticks are fixed during a run, as its steps were already built from them. A click beside the
    // rows gives an index outside the list and is passed over.
    if (m_bRunning || row < 0 || size_t(row) >= m_vecRows.size())
        return;
    m_vecRows[size_t(row)].bUse = !m_vecRows[size_t(row)].bUse;
    Refresh();
}

// Takes the settings over from the controls. The move is checked before any member is set, so a
// bad entry leaves the earlier settings whole.
bool CDlgMoveMark::ReadSettings()
{
    CString text;
    GetDlgItemText(IDC_MOVEMARK_MOVE, text);
    text.Trim();
    wchar_t* end = nullptr;
    const double move = std::wcstod(text.GetString(), &end);
    // The number must fill the whole text: "12.5" passes, while "12mm" stops at the m and is
    // refused. "inf" and "nan" do parse, hence the isfinite test. A minus sign is refused because
    // the direction comes from the reverse box.
    if (text.IsEmpty() || *end != L'\0' || !std::isfinite(move) || move < 0.0 || move > kMaxMove) {
        CString msg;
        msg.Format(MoveMarkText(L"IDS_MOVEMARK_BAD_MOVE"), kMaxMove);
        AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_dMove = move;
    // No selection, which is -1, falls back to axis 0.
    m_nAxis = m_comboAxis.GetCurSel() == 1 ? 1 : 0;
    m_bReverse = static_cast<CButton*>(GetDlgItem(IDC_MOVEMARK_REVERSE))->GetCheck() == BST_CHECKED;
    m_bReturn = static_cast<CButton*>(GetDlgItem(IDC_MOVEMARK_RETURN))->GetCheck() == BST_CHECKED;
    return true;
}

// Builds the sequence and starts it; true means that it is running and polled. Three drawings with
// a move of 10 and the return set give: mark, +10, mark, +10, mark, -20.
bool CDlgMoveMark::StartMarking()
{
    if (m_bRunning || !HasCard() || !ReadSettings())
        return false;
    const double step = m_bReverse ? -m_dMove : m_dMove;
    m_pSeq = std::make_unique<CMarkSequence>(*m_pMarkMgr, m_strDevId);
    int used = 0;
    for (size_t i = 0; i < m_vecRows.size(); ++i) {
        m_vecRows[i].bMarked = false;
        if (!m_vecRows[i].bUse)
            continue;
        // The move goes ahead of each used drawing but the first, so rows left out cause no gap. A
        // move of zero adds no step, and all drawings are marked at one place.
        if (used++ > 0 && step != 0.0)
            m_pSeq->Add([this, step] { return m_pMarkMgr->MoveAxis(m_strDevId, m_nAxis, step); }, kMoveStep);
        // The step runs later, so it captures its own copy of the path. The row number as its tag
        // leads back to the row when it ends.
        const CString path = m_vecRows[i].strPath;
        m_pSeq->Add([this, path] { return m_pMarkMgr->MarkDocOnDev(m_strDevId, path); }, int(i));
    }
    if (used == 0) {
        m_pSeq.reset();
        SetStatus(MoveMarkText(L"IDS_MOVEMARK_NOTHING"));
        return false;
    }
    if (m_bReturn && used > 1 && step != 0.0) {
        // One move undoes all: there is one step fewer than drawings, and the sign turns, so a
        // reversed run goes back in the positive direction.
        const double back = -step * (used - 1);
        m_pSeq->Add([this, back] { return m_pMarkMgr->MoveAxis(m_strDevId, m_nAxis, back); }, kReturnStep);
    }
    // Set before Start, so that the end of the first step is not missed. Only a finished step
    // marks its row; one that failed or was stopped leaves it blank.
    m_pSeq->m_onStepEnd = [this](size_t n, int endState) {
        const int tag = m_pSeq->GetStep(n).nTag;
        if (endState == MARK_STATE_FINISHED && tag >= 0 && size_t(tag) < m_vecRows.size())
            m_vecRows[size_t(tag)].bMarked = true;
    };
    // Raised before Refresh, which locks the settings by it.
    m_bRunning = true;
    Refresh();
    SetStatus(MoveMarkText(L"IDS_MOVEMARK_RUNNING"));
    // A failed start ends through EndRun like any other run, and no polling begins.
    if (!m_pSeq->Start()) {
        EndRun(MoveMarkText(L"IDS_MOVEMARK_FAILED"));
        return false;
    }
    StartPolling();
    return true;
}

void CDlgMoveMark::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRunTimer || !m_pSeq || !m_bRunning)
        return;
    // True means that the run goes on; the list is drawn again to show rows marked since the last
    // tick.
    if (m_pSeq->Poll()) {
        Refresh();
        return;
    }
    switch (m_pSeq->GetState()) {
        case CMarkSequence::SEQ_DONE:
            EndRun(MoveMarkText(L"IDS_MOVEMARK_DONE"));
            break;
        case CMarkSequence::SEQ_STOPPED:
            EndRun(MoveMarkText(L"IDS_MOVEMARK_STOPPED"));
            break;
        // Any end other than done or stopped counts as failed.
        default:
            EndRun(MoveMarkText(L"IDS_MOVEMARK_FAILED"));
            break;
    }
}

// Does nothing when no run is under way, so it can be called at any time.
void CDlgMoveMark::StopMarking()
{
    if (!m_bRunning || !m_pSeq)
        return;
    m_pSeq->Stop();
    EndRun(MoveMarkText(L"IDS_MOVEMARK_STOPPED"));
}
