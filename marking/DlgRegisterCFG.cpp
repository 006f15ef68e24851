/*
 * Lists network cards in two tables and turns clicks on their cells into calls to
 * CFrameCardService, which holds the real data. The constructor switches the card search on and
 * End switches it off, so OnOK and OnCancel both close through End. While the dialog is open a
 * timer polls the found cards and redraws them on a change; the bound table is read anew at the
 * start and after a bind or delete. The click handlers take address and action from the text in
 * the cells, so column order and link texts are part of the logic.
 */
#include "DlgRegisterCFG.h"

#include <QHeaderView>
#include <QTableWidget>

#include "CardTable.h"
#include "DeviceSetupRules.h"
#include "DialogTemplate.h"
#include "FrameCardService.h"
#include "InputIPDlg.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OnUi.h"

using namespace kvt::devsetup;

IMPLEMENT_DYNAMIC(CDlgRegisterCFG, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgRegisterCFG, CDialogEx)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// Built once as a static in the dialog's constructor. Only the two captions are declared here; the
// tables are Qt widgets that BuildTables adds below them.
struct CDlgRegisterCFGTemplate {
    CDlgRegisterCFGTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_REGISTERCFG,
                                    {L"IDC_BTN_UDPDEV_SETTING",
                                     1000,
                                     400,
                                     {{CtrlKind::Static, IDC_REGISTERCFG_ALLDEVS, 10, 8, 400, 22, L""},
                                      {CtrlKind::Static, IDC_REGISTERCFG_RECORD, 600, 8, 390, 22, L""}}});
    }
};

CString BindText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

QString BindQText(const CString& s)
{
    return QString::fromWCharArray(s.GetString());
}

// Each pair is a heading and its width in pixels.
void BindSetHeadings(QTableWidget* table, const std::vector<std::pair<CString, int>>& cols)
{
    // The columns must exist first, as Qt sets header labels only on columns the table already
    // has.
    table->setColumnCount(int(cols.size()));
    QStringList labels;
    for (const auto& c : cols)
        labels << BindQText(c.first);
    table->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < int(cols.size()); ++i)
        table->setColumnWidth(i, cols[size_t(i)].second);
}

// Reads the cell on the UI thread and hands the text back as a copy. Capturing by reference works
// because the result is there only once the lambda has run.
CString BindCell(QTableWidget* table, int row, int col)
{
    return kvt::OnUi<CString>([&] { return CardCell(table, row, col); });
}

CString BindRowNumber(int i)
{
    CString no;
    no.Format(L"%d", i);
    return no;
}

}  // namespace

CDlgRegisterCFG::CDlgRegisterCFG() : CDialogEx(IDD_DLG_REGISTERCFG)
{
    static CDlgRegisterCFGTemplate s_template;
    // The search starts with the object, before the window opens, so cards may already be known at
    // the first timer tick.
    CFrameCardService::Get().SetNeedFindCard(true);
    m_vecBound = CFrameCardService::Get().GetBoundCards();
}

// The order matters: FillBound does nothing without a table, and the timer starts last so that its
// ticks find both tables built.
BOOL CDlgRegisterCFG::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(BindText(L"IDC_BTN_UDPDEV_SETTING"));
    SetDlgItemText(IDC_REGISTERCFG_RECORD, BindText(L"IDC_STATIC_RECORD"));
    SetDlgItemText(IDC_REGISTERCFG_ALLDEVS, BindText(L"IDC_ALLDEVS"));
    BuildTables();
    FillBound();
    SetTimer(ID_TIMER_UDPLIST, 200, nullptr);
    return TRUE;
}

// The tables are children of the dialog's widget, which deletes them; the members only point to
// them. The column order is fixed by the handlers: address in column 2 of both tables, link in
// column 5 of the found table and column 4 of the bound one.
void CDlgRegisterCFG::BuildTables()
{
    kvt::OnUiVoid([this] {
        QWidget* dlg = GetWidget();
        if (!dlg)
            return;
        m_pFound = MakeCardTable(dlg, "foundCards", 10, 34, 580, 356);
        m_pBound = MakeCardTable(dlg, "boundCards", 600, 34, 390, 356);
        BindSetHeadings(m_pFound, {{BindText(L"IDS_SERI"), 50},
                                   {L"MAC", 135},
                                   {L"IP", 110},
                                   {L"HOST IP", 110},
                                   {BindText(L"IDC_BIND_STATE"), 80},
                                   {BindText(L"IDS_MENU_OPER"), 80}});
        BindSetHeadings(m_pBound, {{BindText(L"IDS_SERI"), 50},
                                   {L"MAC", 135},
                                   {L"IP", 110},
                                   {L"HOST IP", 110},
                                   {BindText(L"IDS_MENU_OPER"), 80}});
        // Passing the dialog's widget as context ends the connection when that widget is
        // destroyed, so the captured pointer is not used after it.
        QObject::connect(m_pFound, &QTableWidget::cellClicked, dlg, [this](int r, int c) { OnFoundClick(r, c); });
        QObject::connect(m_pFound, &QTableWidget::cellDoubleClicked, dlg,
                         [this](int r, int c) { OnFoundDblClick(r, c); });
        QObject::connect(m_pBound, &QTableWidget::cellClicked, dlg, [this](int r, int c) { OnBoundClick(r, c); });
    });
}

void CDlgRegisterCFG::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == ID_TIMER_UDPLIST)
        RefreshFound();
}

// Called five times a second, so it compares the count and the bind states with those last shown
// and leaves the table alone if they match. Rows are prepared first, and only the filling runs on
// the UI thread.
void CDlgRegisterCFG::RefreshFound()
{
    const std::vector<tagNetCardRow> cards = CFrameCardService::Get().GetFoundCards();
    // The bind states are compared as a list: a number made of one bit per
    // card would overflow past 31 cards.
    const std::vector<int> states = BindStates(cards);
    if (int(cards.size()) == m_nShownRows && states == m_vecShownStates)
        return;
    std::vector<std::vector<CString>> rows;
    for (int i = 0; i < int(cards.size()); ++i) {
        const tagIPandHost& rec = cards[size_t(i)].rec;
        const bool bound = states[size_t(i)] == 1;
        // m_bSameIp matters only for a bound card, where it picks between two texts; an unbound
        // card gets the third.
        const wchar_t* state = bound ? (rec.m_bSameIp ? L"IDC_AREADY_BIND" : L"IDC_AREADY_CONTROL") : L"IDC_NO_BIND";
        // The link names the opposite of the state: a bound card offers unbinding, another offers
        // binding. OnFoundClick later decides by this very text. Numbering starts at 0.
        rows.push_back({BindRowNumber(i), MacText(rec.szCardMac), Ipv4Text(rec.szIp), Ipv4Text(rec.szHostAddr),
                        BindText(state), BindText(bound ? L"IDC_UNBIND" : L"IDC_BIND")});
    }
    kvt::OnUiVoid([&] {
        if (!m_pFound)
            return;
        m_pFound->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            SetCardRow(m_pFound, r, rows[size_t(r)], 5);
    });
    m_nShownRows = int(cards.size());
    m_vecShownStates = states;
}

// Rebuilds the whole table from the service's list instead of patching rows, so it can be called
// after any change, successful or not.
void CDlgRegisterCFG::FillBound()
{
    m_vecBound = CFrameCardService::Get().GetBoundCards();
    std::vector<std::vector<CString>> rows;
    for (int i = 0; i < int(m_vecBound.size()); ++i) {
        const tagIPandHost& rec = m_vecBound[size_t(i)];
        rows.push_back({BindRowNumber(i), MacText(rec.szCardMac), Ipv4Text(rec.szIp), Ipv4Text(rec.szHostAddr),
                        BindText(L"IDC_BUTTON_DEL")});
    }
    kvt::OnUiVoid([&] {
        if (!m_pBound)
            return;
        m_pBound->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            SetCardRow(m_pBound, r, rows[size_t(r)], 4);
    });
}

// Clicks outside the link column are ignored, as are rows without an address, since the address is
// the key the service is given.
void CDlgRegisterCFG::OnFoundClick(int row, int col)
{
    if (col != 5 || row < 0)
        return;
    const CString action = BindCell(m_pFound, row, 5);
    const CString ip = BindCell(m_pFound, row, 2);
    if (ip.IsEmpty())
        return;
    // Compares the cell with the text of the current language, without regard to case. If both
    // actions had the same text, binding would win.
    if (action.CompareNoCase(BindText(L"IDC_BIND")) == 0) {
        if (!CFrameCardService::Get().BindCard(ip)) {
            const CString text =
                BindText(L"IDC_BIND") + BindText(L"IDS_COMMAND_FAILURE") + L"," + BindText(L"IDS_BIND_SAME_SUBNET");
            AfxMessageBox(text.GetString(), MB_OK);
        }
        // Runs after a failure as well, so the table shows what the service really holds. The
        // found table follows at the next timer tick once the bind state differs.
        FillBound();
    } else if (action.CompareNoCase(BindText(L"IDC_UNBIND")) == 0) {
        // The saved record stays: the user deletes it in the other table.
        if (!CFrameCardService::Get().UnbindCard(ip))
            AfxMessageBox((BindText(L"IDC_UNBIND") + BindText(L"IDS_COMMAND_FAILURE")).GetString(), MB_OK);
    }
}

// Tests the cell's text as well as its column before deleting, then reads the list again even if
// the row had no address.
void CDlgRegisterCFG::OnBoundClick(int row, int col)
{
    if (col != 4 || row < 0 || BindCell(m_pBound, row, 4).CompareNoCase(BindText(L"IDC_BUTTON_DEL")) != 0)
        return;
    const CString ip = BindCell(m_pBound, row, 2);
    if (!ip.IsEmpty())
        CFrameCardService::Get().DeleteBoundCard(ip);
    FillBound();
}

void CDlgRegisterCFG::OnFoundDblClick(int row, int col)
{
    if (col != 2 || row < 0)
        return;
    // Read before the input dialog opens: the timer may refill the table meanwhile, and the row
    // could then belong to another card.
    const CString old = BindCell(m_pFound, row, 2);
    CInputIPDlg dlg;
    dlg.SetAddress(old);
    if (dlg.DoModal() != IDOK)
        return;
    CString now;
    dlg.GetAddress(now);
    // An address confirmed without a change sends nothing to the card service.
    if (now != old)
        CFrameCardService::Get().ChangeCardAddress(old, now);
}

// The timer goes first, so no refresh runs once the search is off and the dialog is closing.
void CDlgRegisterCFG::End(int result)
{
    KillTimer(ID_TIMER_UDPLIST);
    CFrameCardService::Get().SetNeedFindCard(false);
    EndDialog(result);
}

void CDlgRegisterCFG::OnOK()
{
    End(IDOK);
}

void CDlgRegisterCFG::OnCancel()
{
    End(IDCANCEL);
}
