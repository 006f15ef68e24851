/*
 * Carries the marking dialogs from opening to the end of a job. The constructor registers a window
 * layout made from the field list, and a mark click reads the fields, lets the derived class build
 * its parts, joins them into one path list and hands that to the mark manager. From then on a
 * timer polls the device and m_bMarking blocks a second start. SetParam and SetMarkTarget have to
 * be called before the window opens, since OnInitDialog already shows the document title and the
 * card status.
 */
#include "ExtMarkDlg.h"

#include <mutex>

#include "BaseShape.h"
#include "ComboBox.h"
#include "Core.h"
#include "Document.h"
#include "ExtMarkIds.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "UiTextSource.h"

namespace {
const UINT_PTR kExtStatusTimer = 1;
const int kExtRow = 30;

kvt::DialogTemplate MakeExtTemplate(const wchar_t* caption, const std::vector<tagExtField>& fields)
{
    using kvt::CtrlKind;
    const int rows = static_cast<int>(fields.size());
    // Three fields give a height of 150 + 3 * 30 = 240; the fixed 150 holds the two text lines and
    // the button row.
    kvt::DialogTemplate t{caption, 360, 150 + rows * kExtRow, {}};
    for (int i = 0; i < rows; ++i) {
        const tagExtField& f = fields[i];
        const int y = 12 + i * kExtRow;
        // A check box carries its own label and takes the full width, so it needs no separate text
        // on the left.
        if (f.kind == CtrlKind::CheckBox) {
            t.controls.push_back({CtrlKind::CheckBox, f.nId, 10, y, 330, 20, f.pszLabelKey});
            continue;
        }
        t.controls.push_back({CtrlKind::Static, -1, 10, y + 2, 190, 20, f.pszLabelKey});
        t.controls.push_back({f.kind, f.nId, 210, y, 130, 22, L""});
    }
    const int y = 12 + rows * kExtRow;
    t.controls.push_back({CtrlKind::Static, IDC_EXT_INFO, 10, y, 330, 20, L""});
    t.controls.push_back({CtrlKind::Static, IDC_EXT_STATUS, 10, y + 26, 330, 20, L""});
    t.controls.push_back({CtrlKind::Button, IDC_EXT_MARK, 10, y + 62, 100, 26, L"IDS_EXT_MARK"});
    t.controls.push_back({CtrlKind::Button, IDC_EXT_STOP, 125, y + 62, 100, 26, L"IDS_EXT_STOP"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 240, y + 62, 100, 26, L"IDS_EXT_CLOSE"});
    return t;
}

void FillCombo(CWnd* wnd, std::initializer_list<const wchar_t*> keys)
{
    // A dialog without this field passes null here, and the cast keeps it null, so OnInitDialog
    // can offer the lists to every dialog.
    auto* combo = dynamic_cast<CComboBox*>(wnd);
    if (!combo)
        return;
    for (const wchar_t* key : keys)
        combo->AddString(kvt::UiText(key));
}
}  // namespace

BEGIN_MESSAGE_MAP(CExtMarkDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_EXT_MARK, OnMarkClicked)
ON_BN_CLICKED(IDC_EXT_STOP, OnStopClicked)
END_MESSAGE_MAP()

CExtMarkDlg::CExtMarkDlg(UINT nIDTemplate, const wchar_t* pszCaptionKey, const std::vector<tagExtField>& fields)
    : CDialog(nIDTemplate)
{
    // Lookup and registration have to be one step, or two dialogs built at the same time could
    // both register the id. A later dialog with the same id keeps the first caption and fields.
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!kvt::FindDialogTemplate(nIDTemplate))
        kvt::RegisterDialogTemplate(nIDTemplate, MakeExtTemplate(pszCaptionKey, fields));
}

CExtMarkDlg::~CExtMarkDlg() = default;

void CExtMarkDlg::SetParam(CDocument* pDoc, CView* pView, CParaMgr* pParaMgr)
{
    m_pDoc = pDoc;
    m_pView = pView;
    m_pParaMgr = pParaMgr;
}

void CExtMarkDlg::SetMarkTarget(CMarkMgr* pMarkMgr, const CString& strDevId, const std::vector<tagPenPar>& pens)
{
    m_pMarkMgr = pMarkMgr;
    m_strDevId = strDevId;
    m_vecPens = pens;
}

BOOL CExtMarkDlg::OnInitDialog()
{
    // The lists are filled before the values are put into them.
    FillCombo(GetDlgItem(IDC_EXT_AXIS), {L"IDS_EXT_AXIS0", L"IDS_EXT_AXIS1"});
    // The "none" entry comes first here, so axis 0 is index 1 in this list but index 0 in the one
    // above.
    FillCombo(GetDlgItem(IDC_EXT_AXIS_Y), {L"IDS_EXT_AXIS_NONE", L"IDS_EXT_AXIS0", L"IDS_EXT_AXIS1"});
    FillCombo(GetDlgItem(IDC_EXT_DIRECTION), {L"IDS_EXT_DIR_FORWARD", L"IDS_EXT_DIR_REVERSE"});
    CDialog::OnInitDialog();
    if (m_pDoc && !m_pDoc->GetPathName().IsEmpty())
        SetWindowText(kvt::UiText(L"IDS_EXT_TITLE_OF") + L" " + m_pDoc->GetTitle());
    ShowStatus(m_strDevId.IsEmpty() ? L"IDS_EXT_NO_CARD" : L"IDS_EXT_READY");
    return TRUE;
}

// Flattens each visible shape by itself, so the paths of one shape stay together in one group. The
// result is empty when the document offers no shape list.
std::vector<std::vector<tagMarkPolyline>> CExtMarkDlg::DocumentShapePaths() const
{
    std::vector<std::vector<tagMarkPolyline>> out;
    const auto* host = dynamic_cast<const CShapeListHost*>(m_pDoc);
    if (!host)
        return out;
    for (CBaseShape* shape : host->GetShapeVector()) {
        if (!shape || !shape->IsVisible())
            continue;
        std::vector<tagMarkPolyline> paths = CMarkMgr::FlattenShapes({shape});
        if (!paths.empty())
            out.push_back(std::move(paths));
    }
    return out;
}

// Same paths in the same order, but without the borders between shapes.
std::vector<tagMarkPolyline> CExtMarkDlg::DocumentPaths() const
{
    std::vector<tagMarkPolyline> out;
    for (auto& paths : DocumentShapePaths())
        out.insert(out.end(), paths.begin(), paths.end());
    return out;
}

void CExtMarkDlg::ShowStatus(const wchar_t* key)
{
    if (CWnd* status = GetDlgItem(IDC_EXT_STATUS))
        status->SetWindowText(kvt::UiText(key));
}

void CExtMarkDlg::OnMarkClicked()
{
    // The flag is tested first, so a click during a job does not touch the parameters. UpdateData
    // fails when a field is out of range, and MFC has told the user by then.
    if (m_bMarking || !UpdateData(TRUE))
        return;
    if (!m_pMarkMgr || m_strDevId.IsEmpty()) {
        AfxMessageBox(kvt::UiText(L"IDS_EXT_NO_CARD"), MB_OK | MB_ICONHAND);
        return;
    }
    std::vector<tagMarkPart> parts;
    CString errorKey;
    if (!BuildParts(parts, errorKey)) {
        AfxMessageBox(kvt::UiText(errorKey), MB_OK | MB_ICONHAND);
        return;
    }
    const std::vector<tagMarkPolyline> paths = PartsToJobPaths(parts);
    // Counts only parts that have something to mark; empty ones serve just to carry their axis
    // move.
    int marked = 0;
    for (const tagMarkPart& part : parts)
        marked += part.vecPaths.empty() ? 0 : 1;
    // Pens given to SetMarkTarget come first, the parameter manager's are the fallback.
    std::vector<tagPenPar> pens = m_vecPens;
    if (pens.empty() && m_pParaMgr)
        pens = m_pParaMgr->m_vecPens;
    tagZdcPar zdc;
    bool ownSet = false;
    if (m_nZdcParIdx >= 0) {
        // The set is copied while the lock is held, and the lock is gone again before MarkPaths
        // gets the copy. A negative or unknown index leaves ownSet false, and null is passed
        // instead.
        auto lock = m_pMarkMgr->ZdcParLock();
        if (const tagZdcPar* set = m_pMarkMgr->GetZdcParByIndex(m_nZdcParIdx)) {
            zdc = *set;
            ownSet = true;
        }
    }
    CString info;
    info.Format(kvt::UiFormat(L"IDS_EXT_PARTS", L"%d parts"), marked);
    if (CWnd* w = GetDlgItem(IDC_EXT_INFO))
        w->SetWindowText(info);
    if (!m_pMarkMgr->MarkPaths(m_strDevId, paths, pens, ownSet ? &zdc : nullptr, false)) {
        tagFieldRefusal refusal;
        // Tells a job that leaves the field from other failures, so the message can name the
        // reason.
        const bool field = m_pMarkMgr->TakeFieldRefusal(m_strDevId, refusal);
        ShowStatus(L"IDS_EXT_NOT_MARKED");
        AfxMessageBox(kvt::UiText(field ? L"IDS_EXT_OUT_OF_FIELD" : L"IDS_EXT_NOT_MARKED"), MB_OK | MB_ICONHAND);
        return;
    }
    // Set only once the job is accepted, so a refused one can be started again at once.
    m_bMarking = true;
    ShowStatus(L"IDS_EXT_MARKING");
    SetTimer(kExtStatusTimer, 100, nullptr);
}

void CExtMarkDlg::OnStopClicked()
{
    // Only requests the stop. The flag and the status change later, when OnTimer sees the new
    // state.
    if (m_pMarkMgr && !m_strDevId.IsEmpty())
        m_pMarkMgr->StopMark(m_strDevId);
}

void CExtMarkDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kExtStatusTimer || !m_pMarkMgr)
        return;
    tagMarkerState state;
    // Preparing and paused count as running, so the polling goes on through both. A state that
    // cannot be read ends it, as does any other state.
    if (m_pMarkMgr->GetMarkState(m_strDevId, state) &&
        (state.nState == MARK_STATE_MARKING || state.nState == MARK_STATE_PREPARING ||
         state.nState == MARK_STATE_PAUSED))
        return;
    KillTimer(kExtStatusTimer);
    m_bMarking = false;
    ShowStatus(state.nState == MARK_STATE_FINISHED ? L"IDS_EXT_FINISHED" : L"IDS_EXT_STOPPED");
}
