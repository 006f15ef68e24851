#include "DlgZdcPar.h"

#include "BurnwellIds.h"
#include "DialogTemplates.h"
#include "UiTextSource.h"
#include "ZdcParRange.h"

namespace {
kvt::DialogTemplate MakeZdcParTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_ZDC_TITLE", 300, 320, {}};
    const wchar_t* labels[] = {L"IDS_ZDC_FIELD",         L"IDS_ZDC_JUMP_SPEED", L"IDS_ZDC_RED_SPEED",
                               L"IDS_ZDC_OUTLINE_SPEED", L"IDS_ZDC_DOOR_INPUT", L"IDS_ZDC_FOLLOW_OUTPUT",
                               L"IDS_ZDC_ALARM_OUTPUT",  L"IDS_ZDC_STOP_OUTPUT"};
    const int ids[] = {IDC_ZDC_FIELD,   IDC_ZDC_JUMP_SPEED, IDC_ZDC_RED_SPEED, IDC_ZDC_OUTLINE_SPEED,
                       IDC_ZDC_DOOR_IN, IDC_ZDC_FOLLOW_OUT, IDC_ZDC_ALARM_OUT, IDC_ZDC_STOP_OUT};
    for (int i = 0; i < 8; ++i) {
        t.controls.push_back({CtrlKind::Static, -1, 10, 12 + i * 30, 160, 20, labels[i]});
        t.controls.push_back({CtrlKind::Edit, ids[i], 180, 10 + i * 30, 100, 22, L""});
    }
    t.controls.push_back({CtrlKind::CheckBox, IDC_ZDC_INFINITE_RED, 10, 250, 270, 20, L"IDS_ZDC_INFINITE_RED"});
    t.controls.push_back({CtrlKind::Button, IDOK, 60, 285, 80, 24, L"IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 160, 285, 80, 24, L"IDCANCEL"});
    return t;
}

// A value of the set within the range the set's file and the remote server
// allow as well.
void DDV_SetValue(CDataExchange* pDX, double value, const wchar_t* key)
{
    const ZdcParRange::tagKeyRange* range = ZdcParRange::Find(key);
    DDV_MinMaxDouble(pDX, value, range->dMin, range->dMax);
}

void DDX_Port(CDataExchange* pDX, int id, int& port, const wchar_t* key)
{
    DDX_Text(pDX, id, port);
    DDV_SetValue(pDX, port, key);
}
}  // namespace

CDlgZdcPar::CDlgZdcPar(const tagZdcPar& set, CWnd* pParent) : CDialog(IDD_DLG_ZDCPAR, pParent), m_zdc(set)
{
    RegisterTemplateOnce(IDD_DLG_ZDCPAR, MakeZdcParTemplate);
}

BOOL CDlgZdcPar::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kvt::UiText(L"IDS_ZDC_TITLE") + L" - " + m_zdc.strName);
    return TRUE;
}

void CDlgZdcPar::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ZDC_FIELD, m_zdc.dFieldSize);
    DDV_SetValue(pDX, m_zdc.dFieldSize, L"FIELD_SIZE");
    DDX_Text(pDX, IDC_ZDC_JUMP_SPEED, m_zdc.dJumpSpeed);
    DDV_SetValue(pDX, m_zdc.dJumpSpeed, L"JUMP_SPEED");
    DDX_Text(pDX, IDC_ZDC_RED_SPEED, m_zdc.dRedLightSpeed);
    DDV_SetValue(pDX, m_zdc.dRedLightSpeed, L"REDLIGHT_SPEED");
    DDX_Text(pDX, IDC_ZDC_OUTLINE_SPEED, m_zdc.fOutlineSpeed);
    DDV_SetValue(pDX, m_zdc.fOutlineSpeed, L"SPEED");
    DDX_Port(pDX, IDC_ZDC_DOOR_IN, m_zdc.nDoorIn, L"DOOR_IN");
    DDX_Port(pDX, IDC_ZDC_FOLLOW_OUT, m_zdc.nFollowOut, L"FOLLOW_OUT");
    DDX_Port(pDX, IDC_ZDC_ALARM_OUT, m_zdc.nAlarmOut, L"ALARM_OUT");
    DDX_Port(pDX, IDC_ZDC_STOP_OUT, m_zdc.nStopOut, L"STOP_OUT");
    DDX_Check(pDX, IDC_ZDC_INFINITE_RED, m_zdc.nInfiniteRedLight);
}
