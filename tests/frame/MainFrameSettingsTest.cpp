// The frame's settings and print commands against a real main window, a
// drawing in its child frame and a temporary program folder: what OK of the
// system parameters changes at once, that Cancel changes nothing, the remote
// server's dialog from the menu, each item's rule, and printing to a PDF.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppMessages.h"
#include "Button.h"
#include "ChildFrame.h"
#include "CodePage.h"
#include "ComboBox.h"
#include "CommandIds.h"
#include "FrameTestFolder.h"
#include "IniFile.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PrintView.h"
#include "Rectangle.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

// Control ids of the settings dialog.
enum { kAutoSave = 2303, kLogLevel = 2305, kLanguage = 2309, kGrid = 2314 };

std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MainFrameSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-settings-");
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook({});
        kvt::SetMessageBoxHandler({});
        EndFrameTest(m_app, m_frame);
        m_folder.reset();
    }
    // The main window with one drawing in its ruler child frame.
    void ShowDrawing(int autoSaveMinutes = 5)
    {
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = 0;
        sys.bDeviceSetupDone = 1;
        sys.bAutoSave = autoSaveMinutes > 0;
        sys.nAutoSaveMinutes = autoSaveMinutes > 0 ? autoSaveMinutes : 10;
        CParaMgr::Instance()->m_DrawPar.bShowGrid = FALSE;
        auto* drawings = StartFrameTest(m_app, m_frame, L"MainFrameSettingsTest", 116, RUNTIME_CLASS(COrvCADDoc),
                                        RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(COrvCADView));
        ASSERT_NE(nullptr, drawings);
        m_doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
        ASSERT_NE(nullptr, m_doc);
        m_view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        ASSERT_NE(nullptr, m_view);
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
        // Its period is whole minutes too; the tests look at auto-save alone.
        m_frame->KillTimer(ID_TIMER_CFG_BACKUP);
    }
    // The periods of the frame's running timers of a whole number of minutes.
    std::vector<int> MinuteTimers() const
    {
        std::vector<int> out;
        for (QTimer* t : m_frame->GetWidget()->findChildren<QTimer*>())
            if (t->isActive() && t->interval() >= 60000 && t->interval() % 60000 == 0)
                out.push_back(t->interval() / 60000);
        return out;
    }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame.get(), TRUE);
        return ui.m_bEnabled != FALSE;
    }
    std::filesystem::path Cfg() const { return m_folder->Dir() / "config" / "KvtCAD.cfg"; }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    COrvCADDoc* m_doc = nullptr;
    COrvCADView* m_view = nullptr;
    std::vector<std::wstring> m_boxes;
};

}  // namespace

// OK applies at once: auto-save off kills its timer, the run log takes the
// level, a new language asks for a fresh layout at the next start (written,
// not saved) and says it needs a restart, and the active child frame shows the grid.
TEST_F(MainFrameSettingsTest, OkAppliesTheNewSettingsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(5));
    m_frame->SetTimer(ID_TIMER_AUTOSAVE, 5 * 60000u, nullptr);
    ASSERT_EQ(std::vector<int>{5}, MinuteTimers());
    const int oldLevel = CLogger::Instance()->GetLevel();
    kvt::SetModalDialogHook([](CDialog* d) {
        d->SetDlgItemText(kAutoSave, L"0");
        static_cast<CComboBox*>(d->GetDlgItem(kLogLevel))->SetCurSel(3);
        static_cast<CComboBox*>(d->GetDlgItem(kLanguage))->SetCurSel(1);
        static_cast<CButton*>(d->GetDlgItem(kGrid))->Click();
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SYSPARAM, 0);
    kvt::PumpMessages();

    EXPECT_TRUE(MinuteTimers().empty());
    EXPECT_EQ(3, CLogger::Instance()->GetLevel());
    CLogger::Instance()->SetLevel(oldLevel);
    CIniFile* ini = m_frame->GetIniFilePtr();
    ASSERT_NE(nullptr, ini);
    EXPECT_EQ(CString(L"1"), ini->GetString(L"SYSPAR", L"RESETLAYOUT", L""));
    EXPECT_EQ(CString(L"1"), ini->GetString(L"SYSPAR", L"bFirstInitToolBar", L""));
    auto* child = dynamic_cast<CChildFrame*>(m_frame->MDIGetActive());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, child->m_bShowGrid);
    // The one box says that the new language needs a restart.
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(std::wstring(CLang::Instance()->GetString(L"IDS_LANG_NEXT_START").GetString()), m_boxes[0]);
}

// Each item of the run log's list gives the level its text promises: the
// one that keeps errors must let a failure's line (level 1) through.
TEST_F(MainFrameSettingsTest, EachLogLevelItemGivesTheLevelItNames)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(5));
    const int oldLevel = CLogger::Instance()->GetLevel();
    const struct {
        const wchar_t* key;
        int level;
    } cases[] = {
        {L"IDS_SET_LOG_OFF", 0}, {L"IDS_SET_LOG_ERROR", 1}, {L"IDS_SET_LOG_INFO", 2}, {L"IDS_SET_LOG_DETAIL", 3}};
    for (const auto& c : cases) {
        CString shown;
        kvt::SetModalDialogHook([&](CDialog* d) {
            auto* combo = static_cast<CComboBox*>(d->GetDlgItem(kLogLevel));
            const int item = combo->FindStringExact(-1, CLang::Instance()->GetString(c.key));
            ASSERT_GE(item, 0) << "the list offers " << CStringA(c.key).GetString();
            combo->SetCurSel(item);
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        });
        m_frame->SendMessage(WM_COMMAND, ID_FILE_SYSPARAM, 0);
        EXPECT_EQ(c.level, CLogger::Instance()->GetLevel()) << CStringA(c.key).GetString();
        EXPECT_EQ(c.level, m_frame->GetIniFilePtr()->GetInt(L"SYSPAR", L"ILOGLEVEL", -1));
    }
    CLogger::Instance()->SetLevel(oldLevel);
}

// New minutes start the timer with the new period; the same minutes again
// leave it alone.
TEST_F(MainFrameSettingsTest, AutoSaveTimerFollowsChangedMinutesOnly)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(0));
    auto setMinutes = [](const wchar_t* text) {
        return [text](CDialog* d) {
            d->SetDlgItemText(kAutoSave, text);
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        };
    };
    kvt::SetModalDialogHook(setMinutes(L"7"));
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SYSPARAM, 0);
    EXPECT_EQ(std::vector<int>{7}, MinuteTimers());
    // A timer that the dialog must not touch: its period stays.
    m_frame->SetTimer(ID_TIMER_AUTOSAVE, 9 * 60000u, nullptr);
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SYSPARAM, 0);
    EXPECT_EQ(std::vector<int>{9}, MinuteTimers());
    // The language stayed: no layout reset.
    EXPECT_EQ(CString(L""), m_frame->GetIniFilePtr()->GetString(L"SYSPAR", L"RESETLAYOUT", L""));
}

// Cancel changes nothing: the configuration file stays byte for byte, the
// timer, the run log and the child frame as they were.
TEST_F(MainFrameSettingsTest, CancelChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(5));
    m_frame->SetTimer(ID_TIMER_AUTOSAVE, 5 * 60000u, nullptr);
    const std::string before = ReadBytes(Cfg());
    const int level = CLogger::Instance()->GetLevel();
    kvt::SetModalDialogHook([](CDialog* d) {
        d->SetDlgItemText(kAutoSave, L"0");
        static_cast<CComboBox*>(d->GetDlgItem(kLanguage))->SetCurSel(1);
        static_cast<CButton*>(d->GetDlgItem(kGrid))->Click();
        static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
    });
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SYSPARAM, 0);
    kvt::PumpMessages();
    EXPECT_EQ(before, ReadBytes(Cfg()));
    EXPECT_EQ(std::vector<int>{5}, MinuteTimers());
    EXPECT_EQ(level, CLogger::Instance()->GetLevel());
    EXPECT_EQ(0, dynamic_cast<CChildFrame*>(m_frame->MDIGetActive())->m_bShowGrid);
    EXPECT_EQ(CString(L""), m_frame->GetIniFilePtr()->GetString(L"SYSPAR", L"RESETLAYOUT", L""));
}

// Each item by its rule: system parameters need right 4, the remote server
// right 7, print is always there.
TEST_F(MainFrameSettingsTest, ItemsFollowTheirRights)
{
    const struct {
        const wchar_t* rights;
        bool sysParam, remote;
    } cases[] = {{L"111111111", true, true}, {L"111101111", false, true}, {L"111111101", true, false}};
    for (const auto& c : cases) {
        SetDraftRights(c.rights);
        ASSERT_NO_FATAL_FAILURE(ShowDrawing());
        EXPECT_EQ(c.sysParam, Enabled(ID_FILE_SYSPARAM)) << kvt::WideToUtf8Str(c.rights);
        EXPECT_EQ(c.remote, Enabled(ID_TCP_MARK_SERVER)) << kvt::WideToUtf8Str(c.rights);
        EXPECT_TRUE(Enabled(ID_FILE_PRINT_PICTURE));
        EndFrameTest(m_app, m_frame);
    }
}

// Advanced > Remote marking server opens the server's settings dialog.
TEST_F(MainFrameSettingsTest, RemoteServerItemOpensItsSettings)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CString title;
    kvt::SetModalDialogHook([&](CDialog* d) { d->GetWindowText(title); });
    m_frame->SendMessage(WM_COMMAND, ID_TCP_MARK_SERVER, 0);
    EXPECT_EQ(CLang::Instance()->GetString(L"MENU_TCP_MARK_SERVER"), title);
}

// The printed picture holds the shapes alone: the tracker of a selection
// and the grid leave it unchanged; the page goes to a PDF file.
TEST_F(MainFrameSettingsTest, PrintDrawsTheShapesAloneOnAPdfPage)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    m_doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(-20, 20, 40, 40)));
    m_frame->m_bRedraw = 1;
    QTemporaryDir dir;
    const CString plain = CString(dir.filePath("plain").toStdWString().c_str());
    const CString marked = CString(dir.filePath("marked").toStdWString().c_str());
    m_view->SaveViewImage(plain, 1);
    m_doc->SelectShape(m_doc->GetShapeVector()[0], false);
    m_view->m_bTrackerShown = 1;
    CParaMgr::Instance()->m_DrawPar.bShowGrid = TRUE;
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_GRID, 0);
    m_view->SaveViewImage(marked, 1);
    const QImage a(dir.filePath("plain.bmp")), b(dir.filePath("marked.bmp"));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    // Something besides the background: the rectangle.
    bool drawn = false;
    for (int y = 0; y < a.height() && !drawn; ++y)
        for (int x = 0; x < a.width() && !drawn; ++x)
            drawn = a.pixel(x, y) != a.pixel(0, 0);
    EXPECT_TRUE(drawn);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("page.pdf");
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PrintViewOn(m_view, printer));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(1, bytes.count("/Type /Page") - bytes.count("/Type /Pages")) << "one page";
    EXPECT_TRUE(bytes.contains("/Image")) << "the picture is on the page";
}
