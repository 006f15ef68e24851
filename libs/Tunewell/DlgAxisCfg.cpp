/*
 * Lets the user edit the parameters of two axes in one dialog that shows one axis at a time. A
 * table gives each field its label, kind and range, and the same index picks its control and,
 * through g_AxisKeys, its member of tagAxisPar. m_zdc holds the working values: ShowAxis copies an
 * axis from it to the controls, and ReadAxis parses the controls back into it. ReadAxis must run
 * before the controls are refilled, or the typed text is lost. Ranges and the order of the speeds
 * are tested on OK, for both axes.
 */
#include "DlgAxisCfg.h"

#include <cmath>
#include <cwchar>
#include <mutex>

#include "Button.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"

namespace {

// The field number is added to the last two bases, so field 5 has its edit at 3005 and its label
// at 3105. The bases lie 100 apart; with more fields than that the ids would collide.
enum {
    IDC_AXISCFG_SET = 3200,
    IDC_AXISCFG_DEVICE = 3201,
    IDC_AXISCFG_AXIS = 3202,
    IDC_AXISCFG_AXIS_LABEL = 3203,
    IDC_AXISCFG_FIELD = 3000,  // + field number: its edit or check box
    IDC_AXISCFG_LABEL = 3100,  // + field number: its label
};

// A Check carries its own text and has no separate label, an Int must be a whole number, and a
// Float may have a fraction.
enum class AxisFieldKind { Check, Int, Float };

// The 23 fields in the order of the axis keys, with the range a value of an
// enabled axis must keep.
struct tagAxisField {
    const wchar_t* pszLabel;  // language key of its label
    AxisFieldKind kind;
    // Both bounds are themselves allowed. CheckAxis applies them on OK and ReadAxis does not, so a
    // disabled axis may keep a number outside them.
    double dMin;
    double dMax;
};
constexpr double kAxisMaxPps = 1000000.0;
constexpr tagAxisField kAxisFields[CDlgAxisCfg::kFieldCount] = {
    {L"IDC_AXISCFG_EAX_ENABLE", AxisFieldKind::Check, 0, 1},                   // enabled
    {L"IDC_AXISCFG_EAX_ROTAXIS", AxisFieldKind::Check, 0, 1},                  // rotary axis
    {L"IDC_AXISCFG_EAX_REVROT", AxisFieldKind::Check, 0, 1},                   // reverse rotation
    {L"IDC_AXISCFG_EAX_PPR", AxisFieldKind::Int, 1, 65535},                    // pulses per revolution
    {L"IDC_AXISCFG_EAX_LPR", AxisFieldKind::Float, 0.001, 100000},             // length per revolution
    {L"IDC_AXISCFG_EAX_MINCOORD", AxisFieldKind::Float, -100000, 100000},      // minimum coordinate
    {L"IDC_AXISCFG_EAX_MAXCOORD", AxisFieldKind::Float, -100000, 100000},      // maximum coordinate
    {L"IDC_AXISCFG_EAX_MINPPS", AxisFieldKind::Float, 1, kAxisMaxPps},         // minimum speed
    {L"IDC_AXISCFG_EAX_MAXPPS", AxisFieldKind::Float, 1, kAxisMaxPps},         // maximum speed
    {L"IDC_AXISCFG_EAX_RUNPPS", AxisFieldKind::Float, 1, kAxisMaxPps},         // running speed
    {L"IDC_AXISCFG_EAX_STTPPS", AxisFieldKind::Float, 1, kAxisMaxPps},         // start speed
    {L"IDC_AXISCFG_EAX_ACCTIME", AxisFieldKind::Float, 0, 10000},              // acceleration time, ms
    {L"IDC_AXISCFG_EAX_ZEROTYPE", AxisFieldKind::Int, 0, 3},                   // homing type
    {L"IDC_AXISCFG_EAX_BHREVROTATE", AxisFieldKind::Check, 0, 1},              // reverse while homing
    {L"IDC_AXISCFG_EAX_ZEROPPS", AxisFieldKind::Float, 1, kAxisMaxPps},        // homing speed
    {L"IDC_AXISCFG_EAX_TIMEOUT", AxisFieldKind::Int, 0, 3600},                 // time-out, s
    {L"IDC_AXISCFG_EAX_ACCUR2ZERO", AxisFieldKind::Check, 0, 1},               // accurate return to zero
    {L"IDC_AXISCFG_EAX_PPDEC", AxisFieldKind::Float, 0, kAxisMaxPps},          // pulses per deceleration step
    {L"IDC_AXISCFG_EAX_MOTORMODE", AxisFieldKind::Int, 0, 3},                  // motor mode
    {L"IDC_AXISCFG_EAX_ORIGNLEVEL", AxisFieldKind::Check, 0, 1},               // origin input level
    {L"IDC_AXISCFG_EAX_BUFFERTIME", AxisFieldKind::Float, 0, 10000},           // buffer time, ms
    {L"IDC_AXISCFG_EAX_DISLOCCOMPENSATE", AxisFieldKind::Float, -1000, 1000},  // dislocation compensation
    {L"IDC_AXISCFG_EAX_GAPCOMPENSATE", AxisFieldKind::Float, -1000, 1000},     // gap compensation
};
// Row i of the table and g_AxisKeys[i] must describe the same parameter. Differing counts stop the
// build here, but a swapped order would compile and store values in the wrong member.
static_assert(std::size(g_AxisKeys) == CDlgAxisCfg::kFieldCount);

CString AxisText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

CString AxisFieldLabel(size_t i)
{
    return AxisText(kAxisFields[i].pszLabel);
}

// A key names a WORD member or a float member: when pWord is null, pFloat is used and must be set.
// A double holds either type exactly.
double AxisFieldValue(const tagAxisPar& a, size_t i)
{
    const tagAxisKey& k = g_AxisKeys[i];
    return k.pWord ? double(a.*k.pWord) : double(a.*k.pFloat);
}

// The caller must make sure that a WORD value lies in 0 to 65535, as ReadAxis does, since the cast
// would turn 65536 into 0.
void SetAxisFieldValue(tagAxisPar& a, size_t i, double v)
{
    const tagAxisKey& k = g_AxisKeys[i];
    if (k.pWord)
        a.*k.pWord = static_cast<WORD>(std::lround(v));
    else
        a.*k.pFloat = static_cast<float>(v);
}

// Gives up to six significant digits without trailing zeros: 0.5 stays 0.5 and 1000000 becomes
// 1e+06, a form that ReadAxis can parse.
CString AxisNumberText(double v)
{
    CString s;
    s.Format(L"%g", v);
    return s;
}

// The constructor calls this in a comma expression ahead of IDD, so the template is registered
// before the base class receives its id. The texts are left empty for OnInitDialog to fill in the
// current language.
void RegisterAxisCfgTemplate()
{
    using kvt::CtrlKind;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<kvt::DialogControl> c = {
            {CtrlKind::Static, IDC_AXISCFG_SET, 15, 12, 300, 22, L""},
            {CtrlKind::Static, IDC_AXISCFG_DEVICE, 330, 12, 300, 22, L""},
            {CtrlKind::Static, IDC_AXISCFG_AXIS_LABEL, 15, 44, 120, 22, L""},
            {CtrlKind::ComboBox, IDC_AXISCFG_AXIS, 140, 42, 160, 24, L"", CBS_DROPDOWNLIST},
        };
        // 23 fields make 12 rows: fields 0 to 11 stand on the left and 12 to 22 on the right.
        // Field 14, for example, lands at x 330 and y 80 + 2 * 30 = 140.
        const int rows = (CDlgAxisCfg::kFieldCount + 1) / 2;
        for (int i = 0; i < CDlgAxisCfg::kFieldCount; ++i) {
            const int x = i < rows ? 15 : 330, y = 80 + (i % rows) * 30;
            if (kAxisFields[i].kind == AxisFieldKind::Check) {
                c.push_back({CtrlKind::CheckBox, IDC_AXISCFG_FIELD + i, x, y, 290, 24, L"", BS_AUTOCHECKBOX});
                continue;
            }
            c.push_back({CtrlKind::Static, IDC_AXISCFG_LABEL + i, x, y + 2, 190, 22, L""});
            c.push_back({CtrlKind::Edit, IDC_AXISCFG_FIELD + i, x + 195, y, 100, 24, L""});
        }
        const int bottom = 80 + rows * 30 + 10;
        c.push_back({CtrlKind::Button, IDOK, 420, bottom, 95, 30, L"", BS_DEFPUSHBUTTON});
        c.push_back({CtrlKind::Button, IDCANCEL, 525, bottom, 95, 30, L""});
        kvt::RegisterDialogTemplate(CDlgAxisCfg::IDD, {L"", 640, bottom + 45, std::move(c)});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAxisCfg, CDialogEx)
ON_CBN_SELCHANGE(IDC_AXISCFG_AXIS, OnAxisChanged)
END_MESSAGE_MAP()

CDlgAxisCfg::CDlgAxisCfg(CWnd* pParent) : CDialogEx((RegisterAxisCfgTemplate(), IDD), pParent) {}

void CDlgAxisCfg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AXISCFG_AXIS, m_comboAxis);
}

BOOL CDlgAxisCfg::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds m_comboAxis, so it must come before the combo
    // is filled.
    CDialogEx::OnInitDialog();
    SetWindowText(AxisText(L"MENU_ROTOTA_MOVE_TEST"));
    // An index outside the name list, such as -1, falls back to the name held in m_zdc. The device
    // has no such fallback and stays blank.
    const CString set =
        m_nZdcIndex >= 0 && size_t(m_nZdcIndex) < m_vecNames.size() ? m_vecNames[size_t(m_nZdcIndex)] : m_zdc.strName;
    const CString dev =
        m_nDevIndex >= 0 && size_t(m_nDevIndex) < m_vecDevices.size() ? m_vecDevices[size_t(m_nDevIndex)] : CString();
    SetDlgItemText(IDC_AXISCFG_SET, AxisText(L"IDC_AXISCFG_SET") + L" " + set);
    SetDlgItemText(IDC_AXISCFG_DEVICE, AxisText(L"IDC_AXISCFG_DEVICE") + L" " + dev);
    SetDlgItemText(IDC_AXISCFG_AXIS_LABEL, AxisText(L"IDC_AXISCFG_AXIS"));
    for (int i = 0; i < kFieldCount; ++i)
        SetDlgItemText(kAxisFields[i].kind == AxisFieldKind::Check ? IDC_AXISCFG_FIELD + i : IDC_AXISCFG_LABEL + i,
                       AxisFieldLabel(size_t(i)));
    SetDlgItemText(IDOK, AxisText(L"IDOK"));
    SetDlgItemText(IDCANCEL, AxisText(L"IDCANCEL"));
    // The items are added in axis order because OnAxisChanged takes the item's index as the axis
    // number.
    for (int axis = 0; axis < 2; ++axis) {
        CString name;
        name.Format(AxisText(L"IDC_AXISCFG_AXIS_N"), axis);
        m_comboAxis.AddString(name);
    }
    m_comboAxis.SetCurSel(0);
    ShowAxis(0);
    return TRUE;
}

// Records the axis together with filling the controls, because ReadAxis is later told to store
// them under m_nAxisShown.
void CDlgAxisCfg::ShowAxis(int axis)
{
    m_nAxisShown = axis;
    const tagAxisPar& a = m_zdc.axis[axis];
    for (int i = 0; i < kFieldCount; ++i) {
        const double v = AxisFieldValue(a, size_t(i));
        if (kAxisFields[i].kind == AxisFieldKind::Check) {
            if (auto* check = static_cast<CButton*>(GetDlgItem(IDC_AXISCFG_FIELD + i)))
                check->SetCheck(v != 0.0 ? BST_CHECKED : BST_UNCHECKED);
        } else {
            SetDlgItemText(IDC_AXISCFG_FIELD + i, AxisNumberText(v));
        }
    }
}

// Fills a copy and stores it after the last field has passed, so a bad entry leaves m_zdc as it
// was. On failure the user sees the message, the focus goes to the field, and the caller must
// leave the controls alone.
bool CDlgAxisCfg::ReadAxis(int axis)
{
    tagAxisPar a = m_zdc.axis[axis];
    for (int i = 0; i < kFieldCount; ++i) {
        if (kAxisFields[i].kind == AxisFieldKind::Check) {
            auto* check = static_cast<CButton*>(GetDlgItem(IDC_AXISCFG_FIELD + i));
            SetAxisFieldValue(a, size_t(i), check && check->GetCheck() == BST_CHECKED ? 1.0 : 0.0);
            continue;
        }
        CString text;
        GetDlgItemText(IDC_AXISCFG_FIELD + i, text);
        text.Trim();
        const wchar_t* s = text.GetString();
        wchar_t* end = nullptr;
        const double v = std::wcstod(s, &end);
        // In an Int field 12.0 and 1e3 pass, while 12.5 is refused.
        const bool whole = kAxisFields[i].kind != AxisFieldKind::Int || v == std::floor(v);
        // A WORD field takes no value it cannot hold, enabled axis or not.
        const bool fits = !g_AxisKeys[i].pWord || (v >= 0 && v <= 65535);
        // end == s means no number was found, and a character left at end means trailing text, as
        // in "12mm". wcstod also reads "inf" and "nan", which isfinite turns away.
        if (text.IsEmpty() || end == s || *end != L'\0' || !std::isfinite(v) || !whole || !fits) {
            CString msg;
            msg.Format(AxisText(L"IDS_AXISCFG_NUMBER"), axis, AxisFieldLabel(size_t(i)).GetString());
            AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
            GotoDlgCtrl(GetDlgItem(IDC_AXISCFG_FIELD + i));
            return false;
        }
        SetAxisFieldValue(a, size_t(i), v);
    }
    m_zdc.axis[axis] = a;
    return true;
}

// Returns the message for the first rule broken, or an empty text if the axis passes. A disabled
// axis passes with whatever values it has.
CString CDlgAxisCfg::CheckAxis(const tagAxisPar& a, unsigned n)
{
    if (!a.wEnable)
        return CString();
    CString msg;
    for (size_t i = 0; i < std::size(kAxisFields); ++i) {
        const double v = AxisFieldValue(a, i);
        if (v < kAxisFields[i].dMin || v > kAxisFields[i].dMax) {
            msg.Format(AxisText(L"IDS_AXISCFG_RANGE"), n, AxisFieldLabel(i).GetString(),
                       AxisNumberText(kAxisFields[i].dMin).GetString(),
                       AxisNumberText(kAxisFields[i].dMax).GetString());
            return msg;
        }
    }
    if (a.fMinCoord >= a.fMaxCoord) {
        msg.Format(AxisText(L"IDS_AXISCFG_TRAVEL"), n);
        return msg;
    }
    // Speeds of 100 minimum, 500 start, 2000 running and 5000 maximum pass; equal neighbours pass
    // too. The homing speed is compared with the maximum alone.
    if (a.fMinPPS > a.fSttPPS || a.fSttPPS > a.fRunPPS || a.fRunPPS > a.fMaxPPS || a.fZeroPPS > a.fMaxPPS) {
        msg.Format(AxisText(L"IDS_AXISCFG_SPEEDS"), n);
        return msg;
    }
    return CString();
}

// The combo already has its new selection here, so the axis to store comes from m_nAxisShown. If
// its input is bad the old selection is put back; SetCurSel sends no change message, so this
// handler is not entered again.
void CDlgAxisCfg::OnAxisChanged()
{
    const int next = m_comboAxis.GetCurSel();
    if (next == m_nAxisShown || next < 0 || next > 1)
        return;
    if (!ReadAxis(m_nAxisShown)) {
        m_comboAxis.SetCurSel(m_nAxisShown);
        return;
    }
    ShowAxis(next);
    m_comboAxis.SetCurSel(next);
}

void CDlgAxisCfg::OnOK()
{
    if (!ReadAxis(m_nAxisShown))
        return;
    // The axis not on show is checked too, since its stored values may break a rule without ever
    // having been displayed.
    for (unsigned n = 0; n < 2; ++n) {
        const CString msg = CheckAxis(m_zdc.axis[n], n);
        if (msg.IsEmpty())
            continue;
        // The controls were stored by ReadAxis above, so refilling them with the faulty axis loses
        // no input.
        if (int(n) != m_nAxisShown) {
            m_comboAxis.SetCurSel(int(n));
            ShowAxis(int(n));
        }
        AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDialogEx::OnOK();
}
