/*
 * Drives the settings dialog of the mark server against a server with a listening TCP port and a
 * pseudo-terminal in the place of a serial port. Run hands the open dialog to a test's steps,
 * which set and read controls by id and press Apply or Help. The tests then compare the server's
 * state, the stored settings and the messages gathered by the base fixture. Most expected texts
 * are language keys, so a test that loads real language files has to unload them again.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "Button.h"
#include "ComboBox.h"
#include "DlgTcpMark.h"
#include "Lang.h"
#include "RemoteTestSupport.h"
#include "WinApp.h"

using namespace remotetest;

namespace {

std::string Text(CDialog* d, int id)
{
    CString text;
    d->GetDlgItemText(id, text);
    return kvt::WideToUtf8Str(text.str());
}

// The cast is unchecked, so the id has to belong to a push button or check box of this dialog.
CButton* Button(CDialog* d, int id)
{
    return static_cast<CButton*>(d->GetDlgItem(id));
}
CComboBox* Combo(CDialog* d, int id)
{
    return static_cast<CComboBox*>(d->GetDlgItem(id));
}

}  // namespace

// Adds one serial port to the server fixture: a pseudo-terminal, published through an environment
// variable.
class DlgTcpMarkTest : public ServerTest {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        ServerTest::SetUp();
        char name[256] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_strDevice = name;
        // The form is number=device, so "1=/dev/pts/3" makes that terminal appear as COM1. setenv
        // copies the string, so the temporary may go.
        setenv("KVT_COM_PORTS", ("1=" + m_strDevice).c_str(), 1);
    }
    void TearDown() override
    {
        // Run leaves its last steps installed, and they may refer to locals of the finished test
        // body, so they are removed first.
        kvt::SetModalDialogHook(nullptr);
        ServerTest::TearDown();
        unsetenv("KVT_COM_PORTS");
        close(m_master);
        close(m_slave);
    }
    // Runs the dialog modally with the test's steps.
    void Run(CTcpMark* pServer, const std::function<void(CDialog*)>& steps)
    {
        CDlgTcpMark dlg(pServer);
        // DoModal returns only when the dialog has ended, so the steps have to be installed before
        // it.
        kvt::SetModalDialogHook(steps);
        dlg.DoModal();
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_strDevice;
};

TEST_F(DlgTcpMarkTest, FreshSettingsShowTheirDefaults)
{
    // The fixture wrote its settings; this server gets a program folder without any.
    std::filesystem::create_directories(At("fresh/config"));
    // Has to come before Init, so that the new server starts from the empty folder.
    SetCoreProgramFolderForTests(coretest::Wide(At("fresh")));
    CTcpMark fresh;
    fresh.Init(&m_host);
    // The checks sit inside the hook; without this flag the test would pass if the hook were not
    // called.
    bool ran = false;
    Run(&fresh, [&](CDialog* d) {
        ran = true;
        EXPECT_EQ(Text(d, 2025), "7890");
        EXPECT_EQ(Combo(d, 2138)->GetCurSel(), 0);
        CString baud;
        Combo(d, 2138)->GetLBText(0, baud);
        EXPECT_EQ(baud, CString(L"110"));
        EXPECT_EQ(Combo(d, 2139)->GetCurSel(), 0);  // seven data bits
        EXPECT_EQ(Combo(d, 2140)->GetCurSel(), 0);  // one stop bit
        EXPECT_EQ(Combo(d, 2141)->GetCurSel(), 0);  // no parity
        EXPECT_EQ(Button(d, 2148)->GetCheck(), 0);
        EXPECT_EQ(Text(d, 2028), "128");
        // The length can be edited only while the fixed length box 2148 is ticked; the click at
        // the end of these steps enables the field.
        EXPECT_FALSE(d->GetDlgItem(2028)->IsWindowEnabled());
        EXPECT_EQ(Text(d, 2026), "IDCANCELED");
        EXPECT_EQ(Text(d, 2027), "IDCANCELED");
        EXPECT_EQ(Combo(d, 2137)->GetCount(), 1);  // the pseudo-terminal as COM1
        // Language keys stand for their texts here; the misspellings are the keys' own.
        CString title;
        d->GetWindowText(title);
        EXPECT_EQ(title, CString(L"MENU_TCP_MARK_SERVER"));
        struct {
            int id;
            const char* text;
        } texts[] = {
            {2092, "IDC_STATIC_LINKSTATE"},       {2091, "IDC_STATIC_COM_PORT"},      {2148, "IDS_TCP_FIXED_LEN"},
            {2020, "IDC_CHECK_TCP_MAKR_STATUS"},  {2144, "IDC_STATIC_PORT"},          {2145, "IDC_STATIC_BIT"},
            {2136, "IDC_STATIC_DATABIT"},         {2147, "IDC_STATIC_STPBIT"},        {2146, "IDC_STATIC_MOD"},
            {2142, "IDC_CHECK_COM_MAKR_STATUS"},  {2143, "IDC_STATIC_COM_LINKSTATE"}, {2021, "IDC_CHECK_AUTO_START"},
            {2022, "IDC_CHECK_MARKED_SEND_TEXT"}, {2035, "IDC_BTN_TCPDOC"},           {1105, "ID_BUTTON_APPLY"}};
        for (const auto& t : texts)
            EXPECT_EQ(Text(d, t.id), t.text) << t.id;
        struct {
            int id;
            // Compared in order, because the selections above are checked by index: index 0 of
            // 2139 is "7".
            std::vector<std::string> items;
        } combos[] = {
            {2138, {"110", "130", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
            {2139, {"7", "8"}},
            {2140, {"1", "1.5", "2"}},
            {2141, {"IDS_PARITY_NONE", "IDS_PARITY_ODD", "IDS_PARITY_EVEN", "IDS_PARITY_MARK", "IDS_PARITY_SPACE"}}};
        for (const auto& c : combos) {
            std::vector<std::string> items;
            for (int i = 0; i < Combo(d, c.id)->GetCount(); ++i) {
                CString item;
                Combo(d, c.id)->GetLBText(i, item);
                items.push_back(kvt::WideToUtf8Str(item.str()));
            }
            EXPECT_EQ(items, c.items) << c.id;
        }
        Button(d, 2148)->Click();
        EXPECT_TRUE(d->GetDlgItem(2028)->IsWindowEnabled());
    });
    EXPECT_TRUE(ran);
}

// In either language every label and check box shows its whole text.
TEST_F(DlgTcpMarkTest, EveryTextShowsWholeInBothLanguages)
{
    const std::string langs = std::string(getenv("KVT_SOURCE_DIR")) + "/dist/lang/";
    for (const char* file : {"lang_en.ini", "lang_chs.ini"}) {
        SCOPED_TRACE(file);
        // 0 means the file was loaded. This comes before Run so that the dialog is built with the
        // new texts.
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(coretest::Wide(langs + file)));
        Run(m_pServer.get(), [&](CDialog* d) {
            QWidget* dlg = d->GetWidget();
            // The search is recursive, so controls nested in other widgets are checked too.
            for (QWidget* w : dlg->findChildren<QWidget*>()) {
                auto* button = qobject_cast<QAbstractButton*>(w);
                auto* label = qobject_cast<QLabel*>(w);
                // isVisibleTo leaves out controls hidden on their own account, whether or not the
                // dialog itself is on screen.
                if (!(button || label) || !w->isVisibleTo(dlg))
                    continue;
                const QString text = button ? button->text() : label->text();
                // The size hint is the width the text needs in its font: a hint of 120 in a
                // control 100 wide fails.
                EXPECT_LE(w->sizeHint().width(), w->width()) << text.toStdString() << " is cut off";
                // A widget's position is relative to its parent, so its corner is mapped to the
                // dialog's coordinates first.
                EXPECT_TRUE(dlg->rect().contains(QRect(w->mapTo(dlg, QPoint(0, 0)), w->size())))
                    << text.toStdString() << " lies outside the dialog";
            }
        });
    }
    // The other tests read the keys themselves.
    const std::string none = At("keys.ini");
    // CLang is one shared instance and would keep the last language. A file with a single
    // unrelated key makes lookups fall back to the keys; the temporary stream closes at the end of
    // this statement, before the file is loaded.
    std::ofstream(none) << "KVT_NONE=-\n";
    ASSERT_EQ(0, CLang::Instance()->LoadLangIni(coretest::Wide(none)));
}

TEST_F(DlgTcpMarkTest, ApplyStoresRestartsWithClientsAndStops)
{
    StartListening();
    // Connected before Apply, so that the restart has a client to drop.
    auto client = Connect();
    Run(m_pServer.get(), [&](CDialog* d) {
        EXPECT_EQ(Text(d, 2026), "IDC_STARTED");
        Button(d, 2148)->Click();
        d->SetDlgItemText(2028, L"256");
        Button(d, 2142)->Click();  // serial port on
        Button(d, 1105)->Click();
        EXPECT_TRUE(m_pServer->IsListening());
        EXPECT_TRUE(m_pServer->IsComOpen());
        EXPECT_EQ(Text(d, 2026), "IDC_STARTED");
        EXPECT_EQ(Text(d, 2027), "IDC_STARTED");
        EXPECT_FALSE(d->GetDlgItem(2137)->IsWindowEnabled());
        EXPECT_TRUE(m_vecMessages.empty());

        // A click toggles, so this relies on both boxes being ticked: 2020 because the server
        // listens, 2142 from the click above.
        Button(d, 2020)->Click();  // both off
        Button(d, 2142)->Click();
        Button(d, 1105)->Click();
        EXPECT_FALSE(m_pServer->IsListening());
        EXPECT_FALSE(m_pServer->IsComOpen());
        EXPECT_EQ(Text(d, 2026), "IDCANCELED");
        EXPECT_EQ(Text(d, 2027), "IDCANCELED");
    });
    EXPECT_FALSE(client->Drain());  // dropped by the first restart
    // Reads the file anew instead of asking the server. The default of -1 matches no expected
    // value, so a missing key fails the check.
    CIniFile reread(L"config/DlgPar.cfg");
    EXPECT_EQ(reread.GetInt(L"TCPCONFIG", L"ISFIXEDLEN", -1), 1);
    EXPECT_EQ(reread.GetInt(L"TCPCONFIG", L"FIXEDLEN", -1), 256);
    EXPECT_EQ(reread.GetInt(L"TCPCONFIG", L"BMARK", -1), 0);
    EXPECT_EQ(m_pServer->GetFixedLen(), 256);
}

// A settings file that cannot be written (a folder stands in its place):
// Apply says so and the settings still take effect for this run.
TEST_F(DlgTcpMarkTest, ApplySaysWhenTheSettingsCannotBeSaved)
{
    StartListening();
    std::filesystem::remove(At("config/DlgPar.cfg"));
    // A folder under the file's name makes writing fail even for a user whom file permissions
    // would not stop.
    ASSERT_TRUE(std::filesystem::create_directory(At("config/DlgPar.cfg")));
    Run(m_pServer.get(), [&](CDialog* d) {
        Button(d, 2148)->Click();
        d->SetDlgItemText(2028, L"256");
        Button(d, 1105)->Click();
    });
    EXPECT_EQ(m_vecMessages, std::vector<std::string>{"IDS_TCPSET_SAVE_FAIL"});
    EXPECT_EQ(m_pServer->GetFixedLen(), 256);
    EXPECT_TRUE(m_pServer->IsListening());
}

TEST_F(DlgTcpMarkTest, FixedLengthOutOfRangeStoresAndRestartsNothing)
{
    StartListening();
    auto client = Connect();
    Run(m_pServer.get(), [&](CDialog* d) {
        Button(d, 2148)->Click();
        // 20 lies below the lower limit of 32 that the message has to name. The port is changed in
        // the same Apply to show that one bad field holds back the others too.
        d->SetDlgItemText(2028, L"20");
        d->SetDlgItemText(2025, L"1");
        Button(d, 1105)->Click();
    });
    ASSERT_EQ(m_vecMessages.size(), 1u);
    EXPECT_NE(m_vecMessages[0].find("32"), std::string::npos);
    EXPECT_EQ(m_pServer->GetFixedLenEnable(), 0);
    EXPECT_EQ(m_pServer->GetFixedLen(), 128);
    EXPECT_EQ(m_pServer->GetPort(), m_nPort);
    // The client is still connected and, below, still gets its single reply, so the listener was
    // not restarted.
    EXPECT_EQ(m_pServer->GetClientCount(), 1u);
    EXPECT_EQ(Exchange(*m_pServer, *client, R"({"F":"L"}#)").size(), 1u);
}

TEST_F(DlgTcpMarkTest, BusyPortIsListedAndMissingHelpIsSaid)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int other = open(m_strDevice.c_str(), O_RDWR | O_NOCTTY);
    // A flock belongs to the open file description, so it conflicts with another open even within
    // this process and can stand for a foreign program holding the port.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    Run(m_pServer.get(), [&](CDialog* d) {
        ASSERT_EQ(Combo(d, 2137)->GetCount(), 1);
        CString name;
        Combo(d, 2137)->GetLBText(0, name);
        EXPECT_EQ(name, CString(L"COM1"));
        Button(d, 2035)->Click();
    });
    EXPECT_EQ(m_vecMessages, std::vector<std::string>{"IDS_NO_HELPDOC"});
    close(other);
}

// The help button opens the user guide at its chapter on the protocol, with
// the desktop's launcher (a stand-in here that notes what it was given).
TEST_F(DlgTcpMarkTest, HelpOpensTheGuidesProtocolChapter)
{
    const std::string exeDir = kvt::WideToUtf8Str(m_pServer->GetExeDir().str());
    std::filesystem::create_directories(exeDir + "help");
    // With no language loaded, the name of the help file is its key, so the guide is created under
    // that name.
    std::ofstream(exeDir + "help/IDS_HELPDOC_FILE") << "<html></html>";
    const std::string bin = exeDir + "fakebin";
    const std::string noted = exeDir + "opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        // Writes to a .part file and renames it, so the loop that waits for the final name cannot
        // read a half-written address.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << noted << ".part' && mv '" << noted << ".part' '" << noted
               << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    Run(m_pServer.get(), [](CDialog* d) { Button(d, 2035)->Click(); });
    setenv("PATH", oldPath.c_str(), 1);
    // The launcher runs as a process of its own, so wait up to 100 times 50 ms, five seconds.
    // After that the address stays empty and the last check fails.
    for (int i = 0; i < 100 && !std::filesystem::exists(noted); ++i)
        usleep(50 * 1000);
    std::ifstream in(noted);
    std::string url((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(m_vecMessages.empty()) << (m_vecMessages.empty() ? "" : m_vecMessages[0]);
    EXPECT_EQ("file://" + exeDir + "help/IDS_HELPDOC_FILE#remote", url);
}
