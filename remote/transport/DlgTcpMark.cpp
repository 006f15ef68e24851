/*
 * Builds the settings dialog of the marking server and carries values between its controls and the
 * server object. On opening, the server's settings are copied into members, the texts and combo
 * boxes are filled, and one data exchange puts the members on screen. Edits stay in the dialog
 * until Apply, which reads the controls back, hands everything to the server, saves it and
 * restarts the listener and the serial port. Combo boxes exchange positions rather than values, so
 * the order of their entries has to agree with the tables and port list the server uses.
 */
#include "DlgTcpMark.h"

#include <mutex>

#include "CodePage.h"
#include "ComPorts.h"
#include "DialogTemplate.h"
#include "ExeAttachPrag.h"
#include "Files.h"
#include "Lang.h"
#include "MsgBox.h"
#include "TcpMark.h"

namespace {

enum {
    IDC_CHECK_TCP_MARK = 2020,
    IDC_CHECK_AUTO_START = 2021,
    IDC_CHECK_MARKED_SEND_TEXT = 2022,
    IDC_EDIT_PORT = 2025,
    IDC_EDIT_TCP_STATE = 2026,
    IDC_EDIT_COM_STATE = 2027,
    IDC_EDIT_FIXED_LEN = 2028,
    IDC_BTN_TCPDOC = 2035,
    IDC_STATIC_COM_PORT = 2091,
    IDC_STATIC_LINKSTATE = 2092,
    IDC_BTN_APPLY = 1105,
    IDC_STATIC_DATABIT = 2136,
    IDC_COMBO_PORT = 2137,
    IDC_COMBO_BAUD = 2138,
    IDC_COMBO_DATABITS = 2139,
    IDC_COMBO_STOPBITS = 2140,
    IDC_COMBO_PARITY = 2141,
    IDC_CHECK_COM_MARK = 2142,
    IDC_STATIC_COM_LINKSTATE = 2143,
    IDC_STATIC_PORT = 2144,
    IDC_STATIC_BIT = 2145,
    IDC_STATIC_MOD = 2146,
    IDC_STATIC_STPBIT = 2147,
    IDC_CHECK_FIXED_LEN = 2148,
};

// The constructor calls this in a comma expression inside the base-class initialiser, so the
// template is registered before CDialogEx is given its IDD.
void RegisterTemplate()
{
    using kvt::CtrlKind;
    static std::once_flag once;
    std::call_once(once, [] {
        // Most texts are empty because InitTexts fills them in; the fixed-length box carries its
        // key here and is not in that table. The right column ends at 395 + 95 = 490, which leaves
        // the left margin's 15 free in the width of 505; the long check boxes (15 + 475) and the
        // Apply button (370 + 120) end there too.
        kvt::RegisterDialogTemplate(
            CDlgTcpMark::IDD,
            {L"",
             505,
             357,
             {{CtrlKind::Static, IDC_STATIC_LINKSTATE, 15, 15, 100, 22, L""},
              {CtrlKind::Edit, IDC_EDIT_TCP_STATE, 120, 13, 100, 24, L"", ES_READONLY},
              {CtrlKind::Static, IDC_STATIC_COM_PORT, 15, 45, 100, 22, L""},
              {CtrlKind::Edit, IDC_EDIT_PORT, 120, 43, 100, 24, L"", ES_NUMBER},
              {CtrlKind::CheckBox, IDC_CHECK_FIXED_LEN, 240, 45, 150, 22, L"IDS_TCP_FIXED_LEN", BS_AUTOCHECKBOX},
              {CtrlKind::Edit, IDC_EDIT_FIXED_LEN, 395, 43, 95, 24, L"", ES_NUMBER},
              {CtrlKind::CheckBox, IDC_CHECK_TCP_MARK, 15, 75, 200, 22, L"", BS_AUTOCHECKBOX},
              {CtrlKind::Static, IDC_STATIC_PORT, 15, 110, 100, 22, L""},
              {CtrlKind::ComboBox, IDC_COMBO_PORT, 120, 108, 100, 24, L"", CBS_DROPDOWNLIST},
              {CtrlKind::Static, IDC_STATIC_BIT, 240, 110, 150, 22, L""},
              {CtrlKind::ComboBox, IDC_COMBO_BAUD, 395, 108, 95, 24, L"", CBS_DROPDOWNLIST},
              {CtrlKind::Static, IDC_STATIC_DATABIT, 15, 140, 100, 22, L""},
              {CtrlKind::ComboBox, IDC_COMBO_DATABITS, 120, 138, 100, 24, L"", CBS_DROPDOWNLIST},
              {CtrlKind::Static, IDC_STATIC_STPBIT, 240, 140, 150, 22, L""},
              {CtrlKind::ComboBox, IDC_COMBO_STOPBITS, 395, 138, 95, 24, L"", CBS_DROPDOWNLIST},
              {CtrlKind::Static, IDC_STATIC_MOD, 15, 170, 100, 22, L""},
              {CtrlKind::ComboBox, IDC_COMBO_PARITY, 120, 168, 100, 24, L"", CBS_DROPDOWNLIST},
              {CtrlKind::CheckBox, IDC_CHECK_COM_MARK, 15, 200, 200, 22, L"", BS_AUTOCHECKBOX},
              {CtrlKind::Static, IDC_STATIC_COM_LINKSTATE, 240, 200, 150, 22, L""},
              {CtrlKind::Edit, IDC_EDIT_COM_STATE, 395, 198, 95, 24, L"", ES_READONLY},
              // A row each: the texts run longer than half the dialog in English.
              {CtrlKind::CheckBox, IDC_CHECK_AUTO_START, 15, 235, 475, 22, L"", BS_AUTOCHECKBOX},
              {CtrlKind::CheckBox, IDC_CHECK_MARKED_SEND_TEXT, 15, 262, 475, 22, L"", BS_AUTOCHECKBOX},
              {CtrlKind::Button, IDC_BTN_TCPDOC, 15, 307, 120, 30, L""},
              {CtrlKind::Button, IDC_BTN_APPLY, 370, 307, 120, 30, L""}}});
    });
}

CString LangText(const wchar_t* pKey)
{
    return CLang::Instance()->GetString(pKey);
}

}  // namespace

// Of the check boxes only the fixed-length one reacts to a click; the others are just read on
// Apply.
BEGIN_MESSAGE_MAP(CDlgTcpMark, CDialogEx)
ON_BN_CLICKED(IDC_BTN_APPLY, OnBnClickedApply)
ON_BN_CLICKED(IDC_BTN_TCPDOC, OnBnClickedTcpDoc)
ON_BN_CLICKED(IDC_CHECK_FIXED_LEN, OnBnClickedFixedLen)
END_MESSAGE_MAP()

CDlgTcpMark::CDlgTcpMark(CTcpMark* pServer, CWnd* pParent)
    : CDialogEx((RegisterTemplate(), IDD), pParent), m_pServer(pServer ? pServer : CTcpMark::GetInstance())
{
    // m_pServer is not null from here on, as the single server steps in when none was given.
    // OnInitDialog reads these values again, so changes made between construction and opening are
    // shown.
    m_bMark = m_pServer->GetTcpMark();
    m_bStartMark = m_pServer->GetStartMark();
    m_nPort = m_pServer->GetPort();
    m_bMarkedSendText = m_pServer->GetMarkedSendText();
}

CDlgTcpMark::~CDlgTcpMark() = default;

void CDlgTcpMark::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_PORT, m_nPort);
    DDX_Check(pDX, IDC_CHECK_TCP_MARK, m_bMark);
    DDX_Check(pDX, IDC_CHECK_AUTO_START, m_bStartMark);
    DDX_Check(pDX, IDC_CHECK_MARKED_SEND_TEXT, m_bMarkedSendText);
    // The combo boxes must be bound to their controls before the index exchanges below and before
    // InitComCombos fills them.
    DDX_Control(pDX, IDC_COMBO_PORT, m_comboPort);
    DDX_Control(pDX, IDC_COMBO_BAUD, m_comboBaudRate);
    DDX_Control(pDX, IDC_COMBO_DATABITS, m_comboDataBits);
    DDX_Control(pDX, IDC_COMBO_STOPBITS, m_comboStopBits);
    DDX_Control(pDX, IDC_COMBO_PARITY, m_comboParity);
    // These members hold list positions: a baud rate of 7 stands for 19200, the eighth entry. With
    // nothing selected the position is -1, which OpenCom rejects for the port and BaudRateOfIndex
    // turns into 9600.
    DDX_CBIndex(pDX, IDC_COMBO_PORT, m_nComPort);
    DDX_CBIndex(pDX, IDC_COMBO_BAUD, m_nBaudRate);
    DDX_CBIndex(pDX, IDC_COMBO_DATABITS, m_nDataBits);
    DDX_CBIndex(pDX, IDC_COMBO_STOPBITS, m_nStopBits);
    DDX_CBIndex(pDX, IDC_COMBO_PARITY, m_nParity);
    DDX_Check(pDX, IDC_CHECK_COM_MARK, m_bComMark);
    DDX_Check(pDX, IDC_CHECK_FIXED_LEN, m_bFixedLen);
    DDX_Text(pDX, IDC_EDIT_FIXED_LEN, m_nFixedLen);
    // Has to follow the exchange of its own field directly, since a failed check sends the focus
    // back to the control exchanged last.
    DDV_MinMaxInt(pDX, m_nFixedLen, CTcpMark::MIN_FIXED_LEN, CTcpMark::MAX_FIXED_LEN);
}

BOOL CDlgTcpMark::OnInitDialog()
{
    // Runs first because its data exchange binds the combo box members that InitComCombos uses.
    CDialogEx::OnInitDialog();
    InitTexts();
    m_bMark = m_pServer->GetTcpMark();
    m_bStartMark = m_pServer->GetStartMark();
    m_bMarkedSendText = m_pServer->GetMarkedSendText();
    m_nPort = m_pServer->GetPort();
    m_bFixedLen = m_pServer->GetFixedLenEnable();
    m_nFixedLen = m_pServer->GetFixedLen();
    GetDlgItem(IDC_EDIT_FIXED_LEN)->EnableWindow(m_bFixedLen ? TRUE : FALSE);
    InitComCombos();
    ShowStates();
    // The base call already exchanged data once, with older values such as the default length of
    // 128; this puts the values just read on screen.
    UpdateData(FALSE);
    return TRUE;
}

void CDlgTcpMark::InitTexts()
{
    SetWindowText(LangText(L"MENU_TCP_MARK_SERVER"));
    // The keys cannot be derived from the control ids: both server check boxes and the Apply
    // button use keys that differ from their id names.
    static const struct {
        int id;
        const wchar_t* key;
    } texts[] = {{IDC_STATIC_LINKSTATE, L"IDC_STATIC_LINKSTATE"},
                 {IDC_STATIC_COM_PORT, L"IDC_STATIC_COM_PORT"},
                 {IDC_CHECK_TCP_MARK, L"IDC_CHECK_TCP_MAKR_STATUS"},
                 {IDC_STATIC_PORT, L"IDC_STATIC_PORT"},
                 {IDC_STATIC_BIT, L"IDC_STATIC_BIT"},
                 {IDC_STATIC_DATABIT, L"IDC_STATIC_DATABIT"},
                 {IDC_STATIC_STPBIT, L"IDC_STATIC_STPBIT"},
                 {IDC_STATIC_MOD, L"IDC_STATIC_MOD"},
                 {IDC_CHECK_COM_MARK, L"IDC_CHECK_COM_MAKR_STATUS"},
                 {IDC_STATIC_COM_LINKSTATE, L"IDC_STATIC_COM_LINKSTATE"},
                 {IDC_CHECK_AUTO_START, L"IDC_CHECK_AUTO_START"},
                 {IDC_CHECK_MARKED_SEND_TEXT, L"IDC_CHECK_MARKED_SEND_TEXT"},
                 {IDC_BTN_TCPDOC, L"IDC_BTN_TCPDOC"},
                 {IDC_BTN_APPLY, L"ID_BUTTON_APPLY"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, LangText(t.key));
}

void CDlgTcpMark::InitComCombos()
{
    m_nComPort = m_pServer->GetComPort();
    m_nBaudRate = m_pServer->GetBaudRate();
    // The result is a position in the list "7", "8": a stored 8 becomes 1, where position 8 would
    // not exist.
    m_nDataBits = m_pServer->GetDataBits() ? 1 : 0;  // any non-zero value means eight
    m_nStopBits = m_pServer->GetStopBits();
    m_nParity = m_pServer->GetParity();
    m_bComMark = m_pServer->GetComMark();

    m_vecComPorts.clear();
    // The count of free ports is ignored and busy ports are listed too. OpenCom enumerates again
    // and takes the entry at the stored position, so sorting or filtering here would select
    // another port: with COM1 and COM3 present, position 1 means COM3.
    EnumComPorts(m_vecComPorts);
    m_comboPort.ResetContent();
    for (int nPort : m_vecComPorts) {
        CString strName;
        strName.Format(L"COM%d", nPort);
        m_comboPort.AddString(strName);
    }
    // The baud rates must keep the order of the table in BaudRateOfIndex. Stop bit and parity
    // positions go to the port unchanged, so their order is part of the stored setting as well.
    struct {
        CComboBox* combo;
        std::initializer_list<const wchar_t*> items;
    } lists[] = {
        {&m_comboBaudRate,
         {L"110", L"130", L"600", L"1200", L"2400", L"4800", L"9600", L"19200", L"38400", L"57600", L"115200"}},
        {&m_comboDataBits, {L"7", L"8"}},
        {&m_comboStopBits, {L"1", L"1.5", L"2"}},
    };
    for (const auto& list : lists) {
        list.combo->ResetContent();
        for (const wchar_t* item : list.items)
            list.combo->AddString(item);
    }
    m_comboParity.ResetContent();
    for (const wchar_t* key :
         {L"IDS_PARITY_NONE", L"IDS_PARITY_ODD", L"IDS_PARITY_EVEN", L"IDS_PARITY_MARK", L"IDS_PARITY_SPACE"})
        m_comboParity.AddString(LangText(key));
    // Selections come after filling, because ResetContent clears them. A stored position beyond
    // the list, such as 2 with two ports present, leaves the box without a selection.
    m_comboPort.SetCurSel(m_nComPort);
    m_comboBaudRate.SetCurSel(m_nBaudRate);
    m_comboDataBits.SetCurSel(m_nDataBits);
    m_comboStopBits.SetCurSel(m_nStopBits);
    m_comboParity.SetCurSel(m_nParity);
}

void CDlgTcpMark::ShowStates()
{
    // The states come from the server and not from the check boxes, so a start that failed shows
    // as stopped.
    SetDlgItemText(IDC_EDIT_TCP_STATE, LangText(m_pServer->IsListening() ? L"IDC_STARTED" : L"IDCANCELED"));
    SetDlgItemText(IDC_EDIT_COM_STATE, LangText(m_pServer->IsComOpen() ? L"IDC_STARTED" : L"IDCANCELED"));
    // Only the port choice is locked while the port is open; Apply still reads its selection.
    m_comboPort.EnableWindow(m_pServer->IsComOpen() ? FALSE : TRUE);
}

void CDlgTcpMark::OnBnClickedApply()
{
    if (!UpdateData(TRUE))
        return;  // the range message was shown; nothing is stored or restarted
    m_pServer->SetTcpMark(m_bMark);
    m_pServer->SetStartMark(m_bStartMark);
    m_pServer->SetMarkedSendText(m_bMarkedSendText);
    // The port number's range is not checked here: BindListenSocket refuses anything outside 1 to
    // 65535, as 70000 cut to 16 bits would name port 4464.
    m_pServer->SetPort(m_nPort);
    m_pServer->SetComParams(m_nComPort, m_nBaudRate, m_nDataBits, m_nStopBits, m_nParity, m_bComMark);
    m_pServer->SetFixedLenEnable(m_bFixedLen);
    m_pServer->SetFixedLen(m_nFixedLen);
    // The settings apply for this run either way; a failed write is said.
    if (!m_pServer->SaveSettings())
        AfxMessageBox(LangText(L"IDS_TCPSET_SAVE_FAIL"), MB_OK | MB_ICONWARNING);

    // Start skips a listener that is already running, so a new port number needs this stop first.
    // It also disconnects every TCP client.
    if (m_pServer->IsListening())
        m_pServer->StopTcp();
    // Start closes a serial port it finds open and returns without reopening it, so the port has
    // to be closed beforehand.
    if (m_pServer->IsComOpen())
        m_pServer->CloseCom();
    // One call serves both, since Start tests each flag itself; with both off everything stays
    // stopped.
    if (m_bMark || m_bComMark)
        m_pServer->Start();
    ShowStates();
}

void CDlgTcpMark::OnBnClickedFixedLen()
{
    // An automatic check box has already toggled when the click arrives, so GetCheck gives the new
    // state. m_bFixedLen itself changes only on Apply.
    CButton* pCheck = static_cast<CButton*>(GetDlgItem(IDC_CHECK_FIXED_LEN));
    GetDlgItem(IDC_EDIT_FIXED_LEN)->EnableWindow(pCheck && pCheck->GetCheck() ? TRUE : FALSE);
}

void CDlgTcpMark::OnBnClickedTcpDoc()
{
    // The protocol is a chapter of the user guide (in the table's language).
    const CString strPath = m_pServer->GetExeDir() + L"help/" + LangText(L"IDS_HELPDOC_FILE");
    if (!PathFileExistsW(strPath)) {
        AfxMessageBox(LangText(L"IDS_NO_HELPDOC"), MB_OK);
        return;
    }
    if (!OpenDocumentPage(strPath, L"remote")) {
        CString text;
        // The translated text is itself the format and receives one argument, the path, so each
        // translation must keep exactly that one placeholder.
        text.Format(LangText(L"IDS_HELPDOC_OPEN_FAIL").GetString(), strPath.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
}
