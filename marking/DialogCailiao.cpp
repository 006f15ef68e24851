/*
 * Lets the operator set up a grid of test cells, generate and preview it, and run it as a mark or
 * with the red light. OnGenerate turns the controls and the fill settings into shapes and pens,
 * and StartRun passes these to the marking manager on a worker thread. The worker posts
 * WM_CAILIAO_STARTED when that call returns, and a timer then polls the state of the card. The
 * worker only borrows pointers to the shapes, so it must be joined before the grid is freed.
 */
#include "DialogCailiao.h"

#include <QWidget>

#include "BaseMarkMgr.h"
#include "Button.h"
#include "ComboBox.h"
#include "DialogTemplate.h"
#include "DlgFill.h"
#include "FilledShape.h"
#include "Format.h"
#include "IniFile.h"
#include "Lang.h"
#include "MarkMgr.h"
#include "MyStatic.h"

namespace {

// The worker has handed the job to the card: state polling starts.
const UINT WM_CAILIAO_STARTED = WM_USER + 0x580;
const wchar_t* const kDlgParFile = L"config/DlgPar.cfg";
const wchar_t* const kFillFile = L"config/fillPara_cl.cfg";
const int kRepeatForever = 99999999;

CString CailiaoText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The controls EnableInputs switches off during a run. The minimum, step and single-value edits
// are not among them, and neither is the mark button, which has to stay usable for stopping.
const int kInputs[] = {IDC_CAILIAO_MAPX,   IDC_CAILIAO_MAPY, IDC_CAILIAO_NUMX,     IDC_CAILIAO_NUMY, IDC_CAILIAO_WIDTH,
                       IDC_CAILIAO_HEIGHT, IDC_CAILIAO_GAP,  IDC_CAILIAO_GENERATE, IDC_CAILIAO_FILL};

// Describes the dialog's layout in code and registers it under IDD_DLG_CAILIAO; constructing one
// object is enough.
struct CDialogCailiaoTemplate {
    CDialogCailiaoTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t;
        t.caption = L"MENU_LAS_CAILIAO";
        t.cx = 825;
        t.cy = 470;
        auto& c = t.controls;
        c.push_back({CtrlKind::Static, IDC_CAILIAO_PREVIEW, 10, 10, 420, 420, L""});
        // Both axes share this layout and differ only in y and ids. A box is 118 high, so the
        // first, at 8, ends at 126 and leaves 6 before the second at 132.
        const auto axis = [&](int group, const wchar_t* title, int y, int mapLabel, int map, int minLabel, int min,
                              int gapLabel, int gap, int numLabel, int num) {
            c.push_back({CtrlKind::GroupBox, group, 440, y, 375, 118, title});
            c.push_back({CtrlKind::Static, mapLabel, 452, y + 22, 90, 20, L"IDS_CAILIAO_YS"});
            c.push_back({CtrlKind::ComboBox, map, 545, y + 20, 210, 24, L""});
            c.push_back({CtrlKind::Static, minLabel, 452, y + 52, 60, 20, L"IDC_MIN"});
            c.push_back({CtrlKind::Edit, min, 515, y + 50, 70, 24, L""});
            c.push_back({CtrlKind::Static, gapLabel, 600, y + 52, 70, 20, L"IDS_CAILIAO_INCRESS"});
            c.push_back({CtrlKind::Edit, gap, 675, y + 50, 80, 24, L""});
            c.push_back({CtrlKind::Static, numLabel, 452, y + 84, 90, 20, L"IDS_CAILIAO_NUM"});
            c.push_back({CtrlKind::ComboBox, num, 545, y + 82, 80, 24, L""});
        };
        axis(2053, L"IDS_XCOORD", 8, 2068, IDC_CAILIAO_MAPX, 2049, IDC_CAILIAO_MINX, 2048, IDC_CAILIAO_GAPX, 2052,
             IDC_CAILIAO_NUMX);
        axis(2054, L"IDS_YCOORD", 132, 2069, IDC_CAILIAO_MAPY, 2050, IDC_CAILIAO_MINY, 2047, IDC_CAILIAO_GAPY, 2051,
             IDC_CAILIAO_NUMY);
        // Two columns, at x 440 and 630. An edit starts 124 after its label and is 60 wide, so the
        // left column ends at 624, just short of the right one.
        const struct {
            int label, edit;
            const wchar_t* key;
            int x, y;
        } values[] = {
            {2058, IDC_CAILIAO_SPEED, L"IDS_SPEED", 440, 262},
            {2060, IDC_CAILIAO_POWER, L"IDS_LASER_POWER", 630, 262},
            {2062, IDC_CAILIAO_FREQ, L"IDC_STATIC_FREQK", 440, 292},
            {2064, IDC_CAILIAO_QPULSE, L"IDS_QMK", 630, 292},
            {2055, IDC_CAILIAO_WIDTH, L"IDS_CAILIAO_WIDTH", 440, 322},
            {2056, IDC_CAILIAO_HEIGHT, L"IDS_CAILIAO_HEIGHT", 630, 322},
            {2057, IDC_CAILIAO_GAP, L"IDS_CAILIAO_GAP", 440, 352},
        };
        for (const auto& v : values) {
            // Room for the longest label of both languages ("Q pulse width (us)").
            c.push_back({CtrlKind::Static, v.label, v.x, v.y + 2, 122, 20, v.key});
            c.push_back({CtrlKind::Edit, v.edit, v.x + 124, v.y, 60, 24, L""});
        }
        c.push_back({CtrlKind::CheckBox, IDC_CAILIAO_SELONLY, 630, 352, 185, 24, L"IDC_CHECK_SELECT"});
        c.push_back({CtrlKind::Button, IDC_CAILIAO_GENERATE, 440, 390, 90, 30, L"IDC_BUTTON_AUTOGEN"});
        c.push_back({CtrlKind::Button, IDC_CAILIAO_FILL, 535, 390, 90, 30, L"DLG_FILL_TITLE"});
        c.push_back({CtrlKind::Button, IDC_CAILIAO_REDLIGHT, 630, 390, 90, 30, L"MSG_RED_LIGHT"});
        c.push_back({CtrlKind::Button, IDC_CAILIAO_MARK, 725, 390, 90, 30, L"IDS_MARK"});
        c.push_back({CtrlKind::Static, IDC_CAILIAO_STATUS, 10, 438, 805, 22, L"IDS_READY"});
        kvt::RegisterDialogTemplate(IDD_DLG_CAILIAO, t);
    }
};

// With %g a whole number shows no decimals: 200.0 becomes "200" and 2.5 stays "2.5".
CString CailiaoNumber(double v)
{
    return CString(kvt::Format(L"%g", v).c_str());
}

}  // namespace

IMPLEMENT_DYNAMIC(CDialogCailiao, CDialogEx)

BEGIN_MESSAGE_MAP(CDialogCailiao, CDialogEx)
ON_WM_TIMER()
ON_MESSAGE(WM_CAILIAO_STARTED, OnStarted)
ON_BN_CLICKED(IDC_CAILIAO_MARK, OnMark)
ON_BN_CLICKED(IDC_CAILIAO_REDLIGHT, OnRedLight)
ON_BN_CLICKED(IDC_CAILIAO_GENERATE, OnGenerate)
ON_BN_CLICKED(IDC_CAILIAO_FILL, OnFill)
ON_CBN_SELCHANGE(IDC_CAILIAO_MAPX, UpdateParamEdits)
ON_CBN_SELCHANGE(IDC_CAILIAO_MAPY, UpdateParamEdits)
END_MESSAGE_MAP()

CDialogCailiao::CDialogCailiao(CMarkMgr& mgr, const CString& docPath, const std::vector<tagPenPar>& pens,
                               const tagZdcPar& zdc, tagCailiaoFrame frame, CWnd* pParent)
    : CDialogEx(IDD_DLG_CAILIAO, pParent),
      m_mgr(mgr),
      m_strDocPath(docPath),
      m_vecPens(pens),
      m_zdc(zdc),
      m_frame(std::move(frame))
{
    // A function static, so the template is registered once, by the first dialog constructed,
    // however often the dialog is opened.
    static CDialogCailiaoTemplate s_template;
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined here
// too, even if neither OnOK nor OnCancel ran.
CDialogCailiao::~CDialogCailiao()
{
    JoinWorker();
}

BOOL CDialogCailiao::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(CailiaoText(L"MENU_LAS_CAILIAO"));
    // The order must follow the CAILIAO_MAP_* values, because the selected index is stored
    // directly as the mapped parameter.
    const wchar_t* maps[] = {L"IDS_SPEED", L"IDS_LASER_POWER", L"IDC_STATIC_FREQK", L"IDS_QMK", L"IDC_STATIC_LISTDIST"};
    for (int id : {IDC_CAILIAO_MAPX, IDC_CAILIAO_MAPY})
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            for (const wchar_t* key : maps)
                combo->AddString(CailiaoText(key));
    // Entry n sits at index n - 1, which is what the settings hold: a stored 3 selects the entry
    // "4".
    for (int id : {IDC_CAILIAO_NUMX, IDC_CAILIAO_NUMY})
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            for (int n = 1; n <= CAILIAO_MAX_COUNT; ++n)
                combo->AddString(CString(std::to_wstring(n).c_str()));
    // The preview takes the place of its template control.
    if (CWnd* place = GetDlgItem(IDC_CAILIAO_PREVIEW); place && place->GetWidget() && GetWidget()) {
        // Created as a child of the dialog's widget, so Qt deletes it together with the parent.
        m_pPreview = new CMyStatic(GetWidget());
        m_pPreview->setGeometry(place->GetWidget()->geometry());
        place->ShowWindow(SW_HIDE);
        m_pPreview->show();
    }
    m_fill.ReadFromIni(&CBaseMarkMgr::InstanceOfIni(kFillFile, 0, 0));
    // Chosen once on opening; starting a run, StopRun and the state polling all use this device.
    m_strDevId = m_mgr.GetFirstValidDevNoByDocId(m_strDocPath);
    m_ctl = tagMarkCtlData();
    SetDlgItemText(IDC_CAILIAO_MARK, CailiaoText(L"IDS_MARK"));
    EnableInputs(true);
    if (CWnd* mark = GetDlgItem(IDC_CAILIAO_MARK))
        mark->EnableWindow(FALSE);
    SetStatus(CailiaoText(L"IDS_READY"));
    // Comes after the combo boxes are filled, since the stored selections need their entries, and
    // before UpdateParamEdits, which reads those selections.
    LoadSettings();
    UpdateParamEdits();
    // Marking by IO is suspended while the dialog is open; OnOK and OnCancel enable it again. The
    // frame's callbacks may be left unset, so each is tested before its call.
    if (m_frame.suspendIoMark)
        m_frame.suspendIoMark();
    if (m_frame.endAutoRedLight)
        m_frame.endAutoRedLight();
    return TRUE;
}

void CDialogCailiao::SetStatus(const CString& text)
{
    SetDlgItemText(IDC_CAILIAO_STATUS, text);
}

void CDialogCailiao::EnableInputs(bool on)
{
    for (int id : kInputs)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    // The red light needs a generated grid as well, so enabling the inputs alone does not bring
    // its button back.
    if (CWnd* red = GetDlgItem(IDC_CAILIAO_REDLIGHT))
        red->EnableWindow(on && m_bGenerated);
}

// Disables the single-value edit of a parameter that an axis varies. With speed on X (0) and power
// on Y (1), only frequency and Q pulse width stay editable. Spacing (4) has no edit here, so
// mapping it disables nothing.
void CDialogCailiao::UpdateParamEdits()
{
    const auto sel = [this](int id) {
        auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id));
        return combo ? combo->GetCurSel() : -1;
    };
    const int x = sel(IDC_CAILIAO_MAPX), y = sel(IDC_CAILIAO_MAPY);
    const int edits[] = {IDC_CAILIAO_SPEED, IDC_CAILIAO_POWER, IDC_CAILIAO_FREQ, IDC_CAILIAO_QPULSE};
    for (int m = 0; m < 4; ++m)
        if (CWnd* w = GetDlgItem(edits[m]))
            w->EnableWindow(x != m && y != m);
}

// Copies the form into m_set. Text that does not start with a number reads as 0, and the
// whole-number fields stop at a decimal point, so "50.7" gives 50. The minimum and step values
// stay text. nContinuous has no control here and keeps its loaded value.
void CDialogCailiao::ReadControls()
{
    const auto text = [this](int id) {
        CString s;
        GetDlgItemText(id, s);
        return s;
    };
    // With nothing selected, the earlier setting is kept instead of storing -1.
    const auto sel = [this](int id, int def) {
        auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id));
        const int v = combo ? combo->GetCurSel() : -1;
        return v < 0 ? def : v;
    };
    m_set.nMapX = sel(IDC_CAILIAO_MAPX, m_set.nMapX);
    m_set.nMapY = sel(IDC_CAILIAO_MAPY, m_set.nMapY);
    m_set.nNumX = sel(IDC_CAILIAO_NUMX, m_set.nNumX);
    m_set.nNumY = sel(IDC_CAILIAO_NUMY, m_set.nNumY);
    m_set.strMinX = text(IDC_CAILIAO_MINX);
    m_set.strGapX = text(IDC_CAILIAO_GAPX);
    m_set.strMinY = text(IDC_CAILIAO_MINY);
    m_set.strGapY = text(IDC_CAILIAO_GAPY);
    m_set.nSpeed = int(std::wcstol(text(IDC_CAILIAO_SPEED).GetString(), nullptr, 10));
    m_set.nPower = int(std::wcstol(text(IDC_CAILIAO_POWER).GetString(), nullptr, 10));
    m_set.fFreq = float(std::wcstod(text(IDC_CAILIAO_FREQ).GetString(), nullptr));
    m_set.fQPulse = float(std::wcstod(text(IDC_CAILIAO_QPULSE).GetString(), nullptr));
    m_set.fWidth = float(std::wcstod(text(IDC_CAILIAO_WIDTH).GetString(), nullptr));
    m_set.fHeight = float(std::wcstod(text(IDC_CAILIAO_HEIGHT).GetString(), nullptr));
    m_set.fGap = float(std::wcstod(text(IDC_CAILIAO_GAP).GetString(), nullptr));
    if (auto* check = dynamic_cast<CButton*>(GetDlgItem(IDC_CAILIAO_SELONLY)))
        m_set.bSelMark = check->GetCheck();
}

// The reverse of ReadControls; a field added to one has to be added to the other, or saving would
// write back a stale value.
void CDialogCailiao::WriteControls()
{
    const auto setSel = [this](int id, int v) {
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            combo->SetCurSel(v);
    };
    setSel(IDC_CAILIAO_MAPX, m_set.nMapX);
    setSel(IDC_CAILIAO_MAPY, m_set.nMapY);
    setSel(IDC_CAILIAO_NUMX, m_set.nNumX);
    setSel(IDC_CAILIAO_NUMY, m_set.nNumY);
    SetDlgItemText(IDC_CAILIAO_MINX, m_set.strMinX);
    SetDlgItemText(IDC_CAILIAO_GAPX, m_set.strGapX);
    SetDlgItemText(IDC_CAILIAO_MINY, m_set.strMinY);
    SetDlgItemText(IDC_CAILIAO_GAPY, m_set.strGapY);
    SetDlgItemText(IDC_CAILIAO_SPEED, CString(std::to_wstring(m_set.nSpeed).c_str()));
    SetDlgItemText(IDC_CAILIAO_POWER, CString(std::to_wstring(m_set.nPower).c_str()));
    SetDlgItemText(IDC_CAILIAO_FREQ, CailiaoNumber(m_set.fFreq));
    SetDlgItemText(IDC_CAILIAO_QPULSE, CailiaoNumber(m_set.fQPulse));
    SetDlgItemText(IDC_CAILIAO_WIDTH, CailiaoNumber(m_set.fWidth));
    SetDlgItemText(IDC_CAILIAO_HEIGHT, CailiaoNumber(m_set.fHeight));
    SetDlgItemText(IDC_CAILIAO_GAP, CailiaoNumber(m_set.fGap));
    if (auto* check = dynamic_cast<CButton*>(GetDlgItem(IDC_CAILIAO_SELONLY)))
        check->SetCheck(m_set.bSelMark);
}

void CDialogCailiao::LoadSettings()
{
    m_set.Load(CBaseMarkMgr::InstanceOfIni(kDlgParFile, 0, 0));
    WriteControls();
}

// Reads the form first, so it has to run while the controls still exist.
void CDialogCailiao::SaveSettings()
{
    ReadControls();
    m_ctl.nContinuous = m_set.nContinuous;
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kDlgParFile, 0, 0);
    m_set.Save(ini);
    ini.Save();
}

void CDialogCailiao::OnGenerate()
{
    ReadControls();
    // Tested before building so that this case gets its own message; the builder's refusal would
    // name no parameter for it.
    if (m_set.nMapX == m_set.nMapY) {
        MessageBox(CailiaoText(L"IDS_CAILIAO_YSERR"), nullptr, MB_OK);
        return;
    }
    // Built into a local list, so a refused grid leaves the previous one in place, ready to be
    // marked.
    std::vector<std::unique_ptr<CBaseShape>> grid;
    tagCailiaoRefusal refusal;
    if (!BuildCailiaoGrid(m_set, m_fill, m_vecPens, grid, nullptr, &refusal)) {
        MessageBox(CailiaoRefusalText(refusal), nullptr, MB_OK);
        return;
    }
    m_vecGrid = std::move(grid);
    m_bGenerated = true;
    if (CWnd* mark = GetDlgItem(IDC_CAILIAO_MARK))
        mark->EnableWindow(TRUE);
    if (CWnd* red = GetDlgItem(IDC_CAILIAO_REDLIGHT))
        red->EnableWindow(TRUE);
    // The preview works with raw pointers into m_vecGrid, so it is given the new shapes in the
    // same call that replaced the old ones.
    if (m_pPreview) {
        std::vector<CBaseShape*> shapes;
        for (const auto& c : m_vecGrid)
            shapes.push_back(c.get());
        m_pPreview->SetShapes(shapes, m_vecPens);
    }
}

void CDialogCailiao::OnMark()
{
    StartRun(false);
}

void CDialogCailiao::OnRedLight()
{
    StartRun(true);
}

// Turns the mark button into the stop button and back. The red light button is disabled during a
// run through EnableInputs.
void CDialogCailiao::SetRunningUi(bool running)
{
    SetDlgItemText(IDC_CAILIAO_MARK, running ? CailiaoText(L"STOP") : CailiaoText(L"IDS_MARK"));
    EnableInputs(!running);
    SetStatus(running ? CailiaoText(L"IDS_MARKING") : CailiaoText(L"IDS_READY"));
}

// Clearing the flag first matters when the worker is still busy: its message then arrives with the
// flag down and OnStarted sets no timer. The worker is not joined here but in OnStarted or before
// the next start.
void CDialogCailiao::StopRun()
{
    m_bRunning = false;
    m_mgr.StopMark(m_strDevId, 1);
    KillTimer(ID_TIMER_MARKSTATE);
    SetRunningUi(false);
}

void CDialogCailiao::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CDialogCailiao::StartRun(bool redLight)
{
    if (m_frame.devicePresent && !m_frame.devicePresent()) {
        MessageBox(CailiaoText(L"IDC_NON_AVAILABLE_DEVICE"), nullptr, MB_OK);
        return;
    }
    // While a run is on, both buttons only ever stop it.
    if (m_bRunning) {
        StopRun();
        return;
    }
    if (!m_bGenerated)
        return;
    // Picks up the current select-only choice. The grid is not rebuilt, so sizes or ranges edited
    // since the last Generate have no effect on this run.
    ReadControls();
    m_bRunning = true;
    m_bRedLight = redLight;
    SetRunningUi(true);
    m_ctl.nRedLight = redLight ? 1 : 0;
    // The red light always runs continuously, with a repeat count of 99999999; a mark with
    // nContinuous 0 runs once.
    m_ctl.nContinuous = redLight ? 1 : m_set.nContinuous;
    m_ctl.nRepeat = m_ctl.nContinuous ? kRepeatForever : 1;
    m_ctl.nMode1 = 0;
    m_ctl.nMode2 = 0;
    // Assigning to a std::thread that is still joinable would end the program, so the previous
    // worker is joined first.
    JoinWorker();
    // Raw pointers into m_vecGrid, in grid order. With select-only ticked just the selected cells
    // go in, for the red light as well.
    std::vector<CBaseShape*> cells;
    for (const auto& c : m_vecGrid)
        if (!m_set.bSelMark || c->IsSelected())
            cells.push_back(c.get());
    // The list is captured by value because it outlives this function; the pens and control data
    // are read through this, so the dialog must outlive the worker.
    m_worker = std::thread([this, cells] {
        m_mgr.MarkManyShape(m_strDevId, cells, m_vecPens, m_zdc, m_ctl);
        PostMessage(WM_CAILIAO_STARTED);
    });
}

// The worker has nothing left to do after posting, so the join is short. If the run was stopped in
// the meantime, no polling starts.
LRESULT CDialogCailiao::OnStarted(WPARAM, LPARAM)
{
    JoinWorker();
    if (m_bRunning)
        SetTimer(ID_TIMER_MARKSTATE, 50, nullptr);
    return 0;
}

void CDialogCailiao::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_MARKSTATE)
        return;
    tagMarkerState st;
    const BOOL ok = m_mgr.GetMarkState(m_strDevId, st);
    // A failed query ends the run just like these states. State 3 only stops the polling and
    // leaves the run flag and the stop label as they are.
    if (!ok || st.nState == 0 || st.nState == 4 || st.nState == 5 || st.nState == 10) {
        KillTimer(ID_TIMER_MARKSTATE);
        // The form and the flag stay in step: a red light that ended by
        // itself leaves the dialog idle too, so STOP never starts a mark.
        m_bRunning = false;
        SetRunningUi(false);
    } else if (st.nState == 3) {
        KillTimer(ID_TIMER_MARKSTATE);
    }
    // Comes last so that the state's text replaces the ready text SetRunningUi has just set.
    if (ok)
        SetStatus(CailiaoStateText(st.nState));
}

// New fill settings are stored at once but reach the shapes only at the next Generate. Cancelling
// changes neither m_fill nor its file.
void CDialogCailiao::OnFill()
{
    CDlgFill dlg(this);
    dlg.SetParam(m_fill, 0);
    dlg.SetFillDelayFlag(1);
    if (dlg.DoModal() != IDOK)
        return;
    m_fill = dlg.GetParam();
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kFillFile, 0, 0);
    m_fill.SaveToIni(&ini);
    ini.Save();
}

void CDialogCailiao::StopAndRelease()
{
    // Either condition can hold alone: after StopRun the worker may still be unjoined, and once
    // OnStarted has joined it the card may still be marking.
    if (m_worker.joinable() || m_bRunning) {
        if (m_frame.setStopMark)
            m_frame.setStopMark();
        // The stop requests go out before the join, which blocks the UI thread until MarkManyShape
        // returns.
        m_mgr.StopMark(L"", 1);
        JoinWorker();
    }
    m_mgr.EmergenyStop(L"");
    m_bRunning = false;
    // The preview's list is emptied before the shapes it points to are freed.
    if (m_pPreview)
        m_pPreview->SetShapes({}, m_vecPens);
    m_vecGrid.clear();
    SaveSettings();
    KillTimer(ID_TIMER_MARKSTATE);
}

void CDialogCailiao::OnOK()
{
    if (m_frame.enableIoMark)
        m_frame.enableIoMark();
    // Runs before the base class closes the dialog, because saving still reads the controls.
    StopAndRelease();
    CDialogEx::OnOK();
}

// Cancel releases and saves just as OK does, so edited settings are kept; only the dialog's result
// differs.
void CDialogCailiao::OnCancel()
{
    if (m_frame.enableIoMark)
        m_frame.enableIoMark();
    StopAndRelease();
    CDialogEx::OnCancel();
}
