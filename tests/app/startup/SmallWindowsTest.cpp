/*
 * Runs the program's small windows in the test process: the wait box, the number pad, the loading
 * notice, the splash, the About box and the help command. Message boxes never open; the fixture's
 * handler records their texts, so a test can count the complaints and read them. Tests that point
 * g_strExeDir at another folder put the old value back at the end, because the whole process
 * shares it. Work from other threads or timers shows its effect only while a test pumps messages
 * with WaitWhilePumping.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "AboutDlg.h"
#include "AppDialogs.h"
#include "AppIdent.h"
#include "BuildInfo.h"
#include "CodePage.h"
#include "DlgMsgBox.h"
#include "InputNumDlg.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ShowDlg.h"
#include "SplashWnd.h"
#include "TempProgramFolder.h"
#include "UiThread.h"

namespace {

class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        RegisterAppDialogTemplates();
        // Answering IDOK at once keeps the code under test from waiting for a click. The handler
        // captures this fixture, so it must not outlive it; TearDown takes it out again.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override { kvt::SetMessageBoxHandler(nullptr); }
    std::vector<std::wstring> boxes;
};

TEST_F(SmallWindowsTest, PleaseWaitBoxStaysWhileAnyNoticeIsPending)
{
    CDlgMsgBox box;
    ASSERT_TRUE(box.Create(IDD_DLG_MSGBOX));
    EXPECT_TRUE(box.m_bTopMost);
    EXPECT_TRUE(box.m_bInitialized);
    EXPECT_FALSE(box.IsWindowVisible());
    // Two begins and one end leave one notice pending, so the box stays up, with the text of the
    // latest begin.
    box.BeginNotice(L"card 1 arrived");
    box.BeginNotice(L"card 2 arrived");
    box.EndNotice();
    EXPECT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(CString(L"card 2 arrived"), box.GetDlgItem(IDC_STATIC_MSG)->GetWindowTextString());
    box.EndNotice();
    EXPECT_FALSE(box.IsWindowVisible());
    box.EndNotice();  // an extra end does not go below zero
    EXPECT_EQ(0, box.GetPendingCount());

    // Notices from worker threads, overlapping: the box follows the count.
    std::atomic<int> done{0};
    // Each worker runs 50 balanced pairs and then one begin without an end, so the four leave 4 *
    // (50 - 50 + 1) = 4 notices pending, however their calls interleave.
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                box.BeginNotice(L"working");
                box.EndNotice();
            }
            box.BeginNotice(L"still working");
            ++done;
        });
    // These joins pump no messages, so BeginNotice and EndNotice have to return without waiting
    // for this thread; a blocking call would hang the test here.
    for (auto& w : workers)
        w.join();
    // The wait's result is not checked: after a timeout the expectation on the count fails and
    // shows the number reached.
    kvt::WaitWhilePumping([&] { return box.GetPendingCount() == 4; }, 10000);
    EXPECT_EQ(4, box.GetPendingCount());
    EXPECT_TRUE(box.IsWindowVisible());
    // Each end comes from a new thread that is joined before the next one starts, taking the count
    // from 4 down to 0 without overlap.
    for (int t = 0; t < 4; ++t)
        std::thread([&] { box.EndNotice(); }).join();
    kvt::WaitWhilePumping([&] { return box.GetPendingCount() == 0; }, 10000);
    EXPECT_FALSE(box.IsWindowVisible());
}

TEST_F(SmallWindowsTest, NumberPadKeepsOutOfRangeValues)
{
    CInputNumDlg dlg(0.1, 10);
    dlg.m_strPrompt = L"Zoom";
    CString shown;
    bool stayedOpen = false;
    // The hook plays the user while DoModal runs: it reads the first text, enters 20 and then 2.5.
    // It captures locals by reference, so the old hook is put back right after DoModal.
    auto old = kvt::SetModalDialogHook([&](CDialog* d) {
        shown = d->GetDlgItem(IDC_EDIT_NUM)->GetWindowTextString();
        d->SetDlgItemText(IDC_EDIT_NUM, L"20");
        d->OnOK();
        // 20 lies above the limit of 10, so OnOK must leave the dialog open. This is read before
        // the second OnOK, which does end it.
        stayedOpen = !d->IsEnded();
        d->SetDlgItemText(IDC_EDIT_NUM, L"2.5");
        d->OnOK();
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    kvt::SetModalDialogHook(old);
    EXPECT_EQ(CString(L"0.100"), shown);
    EXPECT_TRUE(stayedOpen);
    // The single box belongs to 20; 2.5 is taken without a message.
    EXPECT_EQ(1u, boxes.size());
    EXPECT_DOUBLE_EQ(2.5, dlg.m_dValue);
}

TEST_F(SmallWindowsTest, ModelessLoadingNoticeDeletesItself)
{
    // A plain new without a delete: the dialog frees itself in OnCancel, and an owning pointer
    // here would free it twice.
    auto* dlg = new CShowDlg;
    ASSERT_TRUE(dlg->Create(IDD_DLG_SHOW));
    dlg->m_bModeless = true;
    // The handle is kept because dlg dangles after OnCancel; looking it up is how the test can
    // still tell that the window is gone.
    const HWND h = dlg->m_hWnd;
    EXPECT_FALSE(dlg->GetWindowTextString().IsEmpty());
    dlg->OnCancel();  // destroys and deletes it
    EXPECT_EQ(nullptr, CWnd::FromHandle(h));
}

TEST_F(SmallWindowsTest, SplashShowsOnceAndOnlyWithItsPicture)
{
    TempProgramFolder folder;
    const CString oldDir = g_strExeDir;
    g_strExeDir = folder.Path();
    CSplashWnd::EnableSplashScreen(TRUE);
    CSplashWnd::ShowSplashScreen(nullptr);  // no picture: nothing, no message
    EXPECT_EQ(nullptr, CSplashWnd::GetSplash());
    EXPECT_TRUE(boxes.empty());

    QDir(folder.DirPath()).mkpath("res");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(folder.DirPath() + "/res/login.bmp"));
    CSplashWnd::ShowSplashScreen(nullptr);
    CSplashWnd* first = CSplashWnd::GetSplash();
    ASSERT_NE(nullptr, first);
    RECT r;
    first->GetClientRect(&r);
    // The client area takes its width from the picture, 40 pixels here.
    EXPECT_EQ(40, r.right);
    CSplashWnd::ShowSplashScreen(nullptr);
    // A second call while the splash is up keeps the same window.
    EXPECT_EQ(first, CSplashWnd::GetSplash());
    // It ends by itself after its short time.
    EXPECT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([] { return CSplashWnd::GetSplash() == nullptr; }, 5000));
    CSplashWnd::EnableSplashScreen(FALSE);
    g_strExeDir = oldDir;
}

TEST_F(SmallWindowsTest, AboutTextsAndTheMissingLicence)
{
    struct Case {
        const wchar_t *company, *tel, *web;
        const wchar_t* tail;
    } cases[] = {
        {L" Maker ", L"", L"", L"\r\nCompany: Maker"},
        {L"Maker", L" 123 ", L"example.org", L"\r\nCompany: Maker\r\nTel: 123\r\nWebsite: example.org"},
    };
    for (const Case& c : cases) {
        // Find must give 0, so the version opens the text, and comparing the tail shows that
        // nothing follows it. The first case has no telephone or website, and their lines are left
        // out; spaces around the values are trimmed.
        const CString text = CAboutDlg::VersionText(c.company, c.tel, c.web);
        EXPECT_EQ(0, text.Find(L"Current Version " + ProgramVersion() + L"\r\nBuild on " + ProgramBuildTime()));
        EXPECT_EQ(CString(c.tail), text.Right((int)wcslen(c.tail)));
    }
    // The build's own time, not a fixed one.
    EXPECT_TRUE(QRegularExpression("^20\\d{6} \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromStdWString(ProgramBuildTime().str()))
                    .hasMatch())
        << kvt::WideToUtf8Str(ProgramBuildTime().str());
    EXPECT_NE(CString(L"20260427 19:19:38"), ProgramBuildTime());
    // Without a company the warning line stands there.
    EXPECT_NE(-1, CAboutDlg::VersionText(L"", L"", L"").Find(CLang::Instance()->GetString(L"IDC_STATIC_WARN")));

    TempProgramFolder folder;
    CString text;
    EXPECT_FALSE(CAboutDlg::ReadLicence(folder.Path() + L"/Lang/licence_chs.txt", text));
    QDir(folder.DirPath()).mkpath("Lang");
    QFile f(folder.DirPath() + "/Lang/licence_chs.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one\ntwo");
    f.close();
    ASSERT_TRUE(CAboutDlg::ReadLicence(folder.Path() + L"/Lang/licence_chs.txt", text));
    // Lines come back with CRLF, which a Windows style edit control needs to break them, and the
    // last line gets an ending even if the file has none.
    EXPECT_EQ(CString(L"one\r\ntwo\r\n"), text);
}

// The program folder the build stages holds the licence where the box reads
// it ("lang", as the folder is named), so About opens without an error.
// Title and licence are in the user's language.
TEST_F(SmallWindowsTest, TheAboutBoxOfTheStagedProgramShowsItsLicenceWithoutError)
{
    const CString saved = g_strExeDir;
    const QString bin = qEnvironmentVariable("KVT_TEST_BIN_DIR");
    g_strExeDir = CString(bin.toStdWString().c_str());
    const struct {
        const char* langFile;
        const wchar_t* title;
        const wchar_t* licence;
        const wchar_t* notThere;
    } cases[] = {{"lang_chs.ini", L"关于", L"软件使用许可", L""},
                 {"lang_en.ini", L"About ", L"KvtCAD licence", L"软件使用许可"}};
    for (const auto& c : cases) {
        // The language is loaded before the box is created, since title and licence are read right
        // after Create.
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString((bin + "/lang/" + c.langFile).toStdWString().c_str())));
        CAboutDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
        CString licence;
        dlg.GetDlgItemText(IDC_EDIT_LICENCE, licence);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : kvt::WideToUtf8Str(boxes[0]));
        EXPECT_EQ(CString(c.title) + AfxGetAppName(), dlg.GetWindowTextString()) << c.langFile;
        EXPECT_NE(-1, licence.Find(c.licence)) << kvt::WideToUtf8Str(licence.str());
        // Finding the English title alone would not rule out a text holding both languages, so the
        // Chinese one must be absent. An empty notThere skips this check.
        if (*c.notThere) {
            EXPECT_EQ(-1, licence.Find(c.notThere)) << c.langFile;
        }
        dlg.DestroyWindow();
    }
    g_strExeDir = saved;
}

// Help says where the guide is when the desktop has nothing to open it with
// (no launcher on the path, no desktop services).
TEST_F(SmallWindowsTest, HelpSaysWhereTheGuideIsWhenNoBrowserOpensIt)
{
    TempProgramFolder folder;
    const CString oldDir = g_strExeDir;
    g_strExeDir = folder.Path();
    QDir(folder.DirPath()).mkpath("help");
    const QString guide =
        folder.DirPath() + "/help/" + QString::fromStdWString(CLang::Instance()->GetString(L"IDS_HELPDOC_FILE").str());
    {
        // The inner scope closes the guide, so its content is on disk before help looks for it.
        QFile f(guide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir noPrograms;
    // PATH names an empty folder, so no launcher can be found by name.
    qputenv("PATH", noPrograms.path().toUtf8());
    {
        COrvCADApp app;
        app.OnHelpDoc();
    }
    qputenv("PATH", savedPath);
    g_strExeDir = oldDir;
    // Nothing pumps messages after OnHelpDoc, so the failure has to be reported by then. The
    // assertion also guards boxes[0] below.
    ASSERT_EQ(1u, boxes.size()) << "the failure is said, not silent";
    EXPECT_NE(std::wstring::npos, boxes[0].find(guide.toStdWString())) << kvt::WideToUtf8Str(boxes[0]);
}

// Help opens the guide the language names in the program's help folder; each
// language's guide is shipped there and covers the topics a user starts with.
TEST_F(SmallWindowsTest, EachLanguageShipsItsUserGuide)
{
    const QString bin = qEnvironmentVariable("KVT_TEST_BIN_DIR");
    const QString src = qEnvironmentVariable("KVT_SOURCE_DIR");
    for (const char* langFile : {"lang_chs.ini", "lang_en.ini"}) {
        // The guide's name comes from the language file in the source tree and the guide from the
        // built program's folder, so a name changed on one side alone fails here.
        QFile lf(src + "/dist/lang/" + langFile);
        ASSERT_TRUE(lf.open(QIODevice::ReadOnly)) << langFile;
        const auto texts = CLang::Parse(lf.readAll().toStdString());
        // Checked first because at() throws on a missing key.
        ASSERT_TRUE(texts.count(L"IDS_HELPDOC_FILE")) << langFile;
        QFile guide(bin + "/help/" + QString::fromStdWString(texts.at(L"IDS_HELPDOC_FILE")));
        ASSERT_TRUE(guide.open(QIODevice::ReadOnly)) << guide.fileName().toStdString();
        const QString html = QString::fromUtf8(guide.readAll());
        for (const char* topic : {"id=\"start\"", "id=\"window\"", "id=\"draw\"", "id=\"mark\"", "id=\"sim\"",
                                  "id=\"remote\"", "id=\"files\""})
            EXPECT_TRUE(html.contains(QLatin1String(topic))) << langFile << " " << topic;
    }
}

}  // namespace
