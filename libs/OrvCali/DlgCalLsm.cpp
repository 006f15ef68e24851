/*
 * Runs the dialog that calibrates a field from nine measured points: it can mark a grid of
 * crosses, takes the measured places and fits a correction to them. It works on its own copy of
 * the parameter set, which SetParam has to fill before the dialog opens. DoDataExchange moves the
 * numbers between the controls and that copy, so marking, fitting and OK begin with UpdateData and
 * stop when a value is refused. The fit is done by FitFieldCalib, and m_bCleared records that the
 * correction was switched off and not successfully fitted since.
 */
#include "DlgCalLsm.h"

#include <algorithm>
#include <mutex>

#include "DialogTemplate.h"
#include "FieldCalibFit.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "UiTextSource.h"
#include "ZdcParRange.h"

namespace {
const double kCrossArm = 2.0;  // mm

kvt::DialogTemplate MakeCalLsmTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_CAL_TITLE", 420, 470, {}};
    t.controls.push_back({CtrlKind::Static, -1, 10, 14, 200, 20, L"IDS_CAL_GRID"});
    t.controls.push_back({CtrlKind::Edit, IDC_CAL_GRID, 220, 12, 90, 22, L""});
    t.controls.push_back({CtrlKind::Button, IDC_CAL_MARK, 320, 10, 90, 26, L"IDS_CAL_MARK"});
    t.controls.push_back({CtrlKind::Static, -1, 10, 46, 400, 20, L"IDS_CAL_MEASURED"});
    // Row i uses the base ids plus i, so each of the three id ranges needs nine consecutive
    // values. The last row starts at 314 and ends at 336, just above the result text at 350.
    for (int i = 0; i < 9; ++i) {
        const int y = 74 + i * 30;
        t.controls.push_back({CtrlKind::Static, IDC_CAL_LABEL0 + i, 10, y + 2, 200, 20, L""});
        t.controls.push_back({CtrlKind::Edit, IDC_CAL_X0 + i, 220, y, 90, 22, L""});
        t.controls.push_back({CtrlKind::Edit, IDC_CAL_Y0 + i, 320, y, 90, 22, L""});
    }
    t.controls.push_back({CtrlKind::Static, IDC_CAL_RESULT, 10, 350, 400, 40, L""});
    t.controls.push_back({CtrlKind::Button, IDC_CAL_FIT, 10, 400, 120, 26, L"IDS_CAL_FIT"});
    t.controls.push_back({CtrlKind::Button, IDC_CAL_CLEAR, 140, 400, 120, 26, L"IDS_CAL_CLEAR"});
    t.controls.push_back({CtrlKind::Button, IDOK, 220, 436, 90, 26, L"IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 320, 436, 90, 26, L"IDCANCEL"});
    return t;
}

const wchar_t* FitErrorKey(CalibFitResult r)
{
    switch (r) {
        case CalibFitResult::BadGrid:
            return L"IDS_CAL_BAD_GRID";
        case CalibFitResult::FarFromGrid:
            return L"IDS_CAL_FAR";
        // Fit asks for a key after a failure, so what remains here is the singular case.
        default:
            return L"IDS_CAL_SINGULAR";
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCalLsm, CDialog)
ON_BN_CLICKED(IDC_CAL_MARK, OnMarkGrid)
ON_BN_CLICKED(IDC_CAL_FIT, OnFit)
ON_BN_CLICKED(IDC_CAL_CLEAR, OnClear)
END_MESSAGE_MAP()

CDlgCalLsm::CDlgCalLsm() : CDialog(IDD_DLG_CALLSM)
{
    static std::mutex s_mutex;
    // The lock makes look-up and registration one step, so two threads cannot both find the
    // template missing and register it twice.
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!kvt::FindDialogTemplate(IDD_DLG_CALLSM))
        kvt::RegisterDialogTemplate(IDD_DLG_CALLSM, MakeCalLsmTemplate());
}

void CDlgCalLsm::SetParam(const tagZdcPar& zdc)
{
    m_zdc = zdc;
    // A set never calibrated starts from the nominal places.
    bool typed = false;
    // One coordinate other than zero is enough to count as measured, and then all nine points stay
    // as they are.
    for (const auto& p : m_zdc.calib.dMeasured)
        typed = typed || p[0] != 0.0 || p[1] != 0.0;
    if (!typed)
        for (int i = 0; i < 9; ++i)
            NominalGridPoint(i, m_zdc.calib.dGrid, m_zdc.calib.dMeasured[i][0], m_zdc.calib.dMeasured[i][1]);
}

void CDlgCalLsm::SetMarkTarget(CMarkMgr* pMarkMgr, const CString& strDevId)
{
    m_pMarkMgr = pMarkMgr;
    m_strDevId = strDevId;
}

BOOL CDlgCalLsm::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kvt::UiText(L"IDS_CAL_TITLE") + L" - " + m_zdc.strName);
    ShowLabels();
    // Shows the state the set came with; no fit has run yet.
    if (CWnd* w = GetDlgItem(IDC_CAL_RESULT))
        w->SetWindowText(kvt::UiText(m_zdc.calib.nEnable ? L"IDS_CAL_ACTIVE" : L"IDS_CAL_NONE"));
    return TRUE;
}

// The nominal places depend on the grid spacing, so marking and fitting call this again once a new
// spacing has been read from the controls.
void CDlgCalLsm::ShowLabels()
{
    for (int i = 0; i < 9; ++i) {
        double x, y;
        NominalGridPoint(i, m_zdc.calib.dGrid, x, y);
        CString text;
        text.Format(kvt::UiFormat(L"IDS_CAL_POINT", L"Point %d (%.3f, %.3f)"), i + 1, x, y);
        if (CWnd* w = GetDlgItem(IDC_CAL_LABEL0 + i))
            w->SetWindowText(text);
    }
}

void CDlgCalLsm::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CAL_GRID, m_zdc.calib.dGrid);
    // The outer points must stay within the field: a field size of 110 allows 1 to 55. The inner
    // max keeps the upper limit from falling below the lower one for tiny fields. A DDV call has
    // to follow the DDX call of its own control, because a refused value puts the focus on the
    // control exchanged last.
    DDV_MinMaxDouble(pDX, m_zdc.calib.dGrid, 1.0, std::max(1.0, m_zdc.dFieldSize / 2.0));
    // The measured points as the set's file may hold them.
    const ZdcParRange::tagKeyRange* mx = ZdcParRange::Find(L"CALIB_MX");
    const ZdcParRange::tagKeyRange* my = ZdcParRange::Find(L"CALIB_MY");
    for (int i = 0; i < 9; ++i) {
        DDX_Text(pDX, IDC_CAL_X0 + i, m_zdc.calib.dMeasured[i][0]);
        // The limits are read straight from the looked-up entries, so both keys have to stay in
        // the ZdcParRange table.
        DDV_MinMaxDouble(pDX, m_zdc.calib.dMeasured[i][0], mx->dMin, mx->dMax);
        DDX_Text(pDX, IDC_CAL_Y0 + i, m_zdc.calib.dMeasured[i][1]);
        DDV_MinMaxDouble(pDX, m_zdc.calib.dMeasured[i][1], my->dMin, my->dMax);
    }
}

void CDlgCalLsm::OnMarkGrid()
{
    if (!UpdateData(TRUE))
        return;
    ShowLabels();
    if (!m_pMarkMgr || m_strDevId.IsEmpty()) {
        AfxMessageBox(kvt::UiText(L"IDS_EXT_NO_CARD"), MB_OK | MB_ICONHAND);
        return;
    }
    // The grid shows the head's own error: marked without any correction.
    tagZdcPar raw = m_zdc;
    // Switched off in the copy alone; the dialog's own set keeps its correction.
    raw.calib.nEnable = 0;
    if (!m_pMarkMgr->MarkPaths(m_strDevId, GridCrossPaths(m_zdc.calib.dGrid, kCrossArm, 0), {}, &raw, false))
        AfxMessageBox(kvt::UiText(L"IDS_EXT_NOT_MARKED"), MB_OK | MB_ICONHAND);
}

bool CDlgCalLsm::Fit(bool bTell)
{
    double residual = 0.0;
    // A failed fit leaves m_zdc.calib untouched, with its earlier coefficients and enable flag.
    const CalibFitResult r = FitFieldCalib(m_zdc.calib, residual);
    CString text;
    if (r == CalibFitResult::Ok)
        text.Format(kvt::UiFormat(L"IDS_CAL_RESIDUAL", L"Largest deviation left: %.3f mm"), residual);
    else
        text = kvt::UiText(FitErrorKey(r));
    if (CWnd* w = GetDlgItem(IDC_CAL_RESULT))
        w->SetWindowText(text);
    if (r != CalibFitResult::Ok && bTell)
        AfxMessageBox(text, MB_OK | MB_ICONHAND);
    return r == CalibFitResult::Ok;
}

void CDlgCalLsm::OnFit()
{
    if (UpdateData(TRUE)) {
        ShowLabels();
        // Fit stands first so that it runs whatever m_bCleared holds. Success resets the flag;
        // after a failure it keeps its value, so a cleared set stays cleared.
        m_bCleared = !Fit(true) && m_bCleared;
    }
}

void CDlgCalLsm::OnClear()
{
    // Measured points and coefficients stay, so a new fit can follow without typing them again.
    m_zdc.calib.nEnable = 0;
    m_bCleared = true;
    if (CWnd* w = GetDlgItem(IDC_CAL_RESULT))
        w->SetWindowText(kvt::UiText(L"IDS_CAL_NONE"));
}

void CDlgCalLsm::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The fields may have changed since the last fit, so it is repeated here, and a failure keeps
    // the dialog open. After a clear the fit is skipped, as it would switch the correction on
    // again.
    if (!m_bCleared && !Fit(true))
        return;
    m_bChanged = true;
    EndDialog(IDOK);
}
