/*
 * Drives a real main window in a temporary folder and checks what a user would see of it: creation
 * steps, looks, toolbars, panes, closing, and the commands that act on drawings. A test sets its
 * inputs first (the flags in g_calls, the user's rights, files in the folder), because CreateFrame
 * passes them on while the window is being built. Message boxes, file prompts, popup menus and
 * modal dialogs are answered by handlers, so no test waits for a person. The parameter manager,
 * the language, the handlers and the document's frame link outlive a single test, which is why
 * many tests end by putting them back.
 */
#include "MainFrame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <set>

#include "ActionCmdUI.h"
#include "AppLookPalette.h"
#include "BaseMarkMgr.h"
#include "BurnwellIds.h"
#include "Button.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "Core.h"
#include "DlgEditGCode.h"
#include "DlgMarkMgr.h"
#include "DlgObjProp.h"
#include "Document.h"
#include "FileDialog.h"
#include "Fonts.h"
#include "FrameTestFolder.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "ListBox.h"
#include "LoopbackPort.h"
#include "MDIChildWndEx.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapeTypeText.h"
#include "UiThread.h"
#include "View.h"
#include "WholePicture.h"
#include "WinApp.h"
#include "WinAppEx.h"

namespace fs = std::filesystem;

namespace {

// What the frame's neighbours did, as the test's stand-ins saw it.
struct Calls {
    int fileOpen = 0;
    // These three flags are inputs: CreateFrame copies them into the system parameters, so a test
    // sets them before that call and a later change has no effect on the running frame. Only
    // fileOpen is counted by a handler.
    bool deviceService = false;
    bool setupDone = false;
    bool autoSave = false;
} g_calls;

// Adds nothing to the base document. It exists so that a template can create a document by its
// runtime class in tests that look at the frame alone.
class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    // Paints nothing, so tests with this view depend on no drawing code.
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CTestView, CView)

}  // namespace

// The neighbours the frame calls, as far as these tests need them.

namespace {

// SetUp installs the prompt handlers before any frame exists, CreateFrame or ShowDrawing builds
// the window, and TearDown takes everything down in the opposite order. Tests that need workspace
// state call StateKeepingApp and build their frame themselves.
class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-frame-");
        m_dir = m_folder->Dir();
        g_calls = Calls();
        // Each box is recorded first and then answered from the front of m_answers. With {IDNO,
        // IDCANCEL} the first box gets No and the second Cancel.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            // An empty queue answers Cancel, so a question that a test did not foresee neither
            // blocks the run nor lets a close go through unnoticed.
            if (m_answers.empty())
                return int(IDCANCEL);
            const int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        });
        // A default answer names no file, which the frame takes as a cancelled prompt. The tests
        // of failing saves rely on this.
        kvt::SetFileDialogHandler([](const kvt::FileDialogRequest&) { return kvt::FileDialogAnswer(); });
    }
    // The handlers go first because the message handler holds this fixture and some tests install
    // ones that refer to their own locals. The folder goes last, after the frame and the
    // application that work in it.
    void TearDown() override
    {
        kvt::SetMessageBoxHandler({});
        kvt::SetFileDialogHandler({});
        EndFrameTest(m_app, m_frame);
        m_folder.reset();
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // following CreateFrame. An existing file is replaced; the work folder must already be there,
    // since a stream creates no folders.
    void WriteConfigIni(const char* content) { std::ofstream(m_dir / "work" / "Config.ini") << content; }
    // The configuration the frame reads its rights from.
    void SetRights(const wchar_t* draftRights) { SetDraftRights(draftRights); }

    // Writes the system parameters before the frame starts, as its creation steps depend on them.
    // The parameters live in a singleton, so all of these fields are set on each call and nothing
    // is left over from the previous test.
    void CreateFrame()
    {
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = g_calls.deviceService;
        sys.bDeviceSetupDone = g_calls.setupDone;
        sys.bAutoSave = g_calls.autoSave;
        sys.nAutoSaveMinutes = 5;
        m_tmpl = StartFrameTest(m_app, m_frame, L"MainFrameTest", 111, RUNTIME_CLASS(CTestDoc),
                                RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CTestView));
        // A failed ASSERT leaves only this helper, not the calling test. A test that cannot go on
        // without the result wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(nullptr, m_tmpl);
    }
    // The frame on show with a new drawing (its own template) and its view.
    void ShowDrawing(COrvCADDoc*& doc, COrvCADView*& view)
    {
        CreateFrame();
        // A second template beside the one from StartFrameTest, because that one makes plain test
        // documents while these tests need real drawings and views.
        auto* drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                               RUNTIME_CLASS(COrvCADView));
        m_app->AddDocTemplate(drawings);
        doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
        ASSERT_NE(nullptr, doc);
        view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        ASSERT_NE(nullptr, view);
        m_frame->ShowWindow(SW_SHOW);
        // Lets the queued show and layout events run, so that callers find the window in its
        // settled state.
        kvt::PumpMessages();
    }
    bool Traced(const wchar_t* step) const
    {
        for (const CString& s : m_frame->m_vecCreateTrace)
            if (s == step)
                return true;
        return false;
    }
    // Gives the position of the first matching step, or -1 when the step did not run. Comparing
    // two positions therefore checks their order.
    int TraceIndex(const wchar_t* step) const
    {
        for (size_t i = 0; i < m_frame->m_vecCreateTrace.size(); ++i)
            if (m_frame->m_vecCreateTrace[i] == step)
                return int(i);
        return -1;
    }

    // Members are destroyed in reverse order of declaration, so even without TearDown the frame
    // would go before the application and the application before the folder.
    std::unique_ptr<FrameTestFolder> m_folder;
    fs::path m_dir;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CMultiDocTemplate* m_tmpl = nullptr;  // owned by the app
    // The application, keeping its workspace state in this test's own settings.
    template <class App = CWinAppEx>
    App* StateKeepingApp()
    {
        // Set before the application is made, because the path counts only for settings objects
        // created afterwards. It holds for the whole process.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        auto* app = new App;
        // The fixture owns the application; the returned pointer only saves the caller a cast to
        // the derived type.
        m_app.reset(app);
        app->m_strStateSection = L"KvtApp_5.2";
        return app;
    }

    std::vector<std::wstring> m_boxes;
    // Used up from the front, one per box. Assigning a new list drops answers left over from an
    // earlier step.
    std::vector<int> m_answers;
    QTemporaryDir m_settings;
};

TEST_F(MainFrameTest, CreationRunsItsStepsInTheFixedOrder)
{
    // Both flags are needed for the InitDevices step to appear in the trace; without it the order
    // check below would fail.
    g_calls.deviceService = true;
    g_calls.setupDone = true;
    CreateFrame();
    const wchar_t* order[] = {L"DevicesMayOpen", L"MarkMgr",   L"BaseCreate", L"InitDevices", L"FileTypes",
                              L"MDITabs",        L"UserPower", L"ToolBars",   L"StatusBar",   L"AppLook",
                              L"Panes",          L"Docking",   L"Timers",     L"Twain",       L"RemoteServer",
                              L"Workers",        L"ShortCuts", L"UDPInit"};
    // One comparison covers both order and presence. A step that never ran has index -1, which is
    // not greater than even the starting value of -1. Other steps may lie between the listed ones
    // without harm.
    int last = -1;
    for (const wchar_t* step : order) {
        const int at = TraceIndex(step);
        EXPECT_GT(at, last) << CStringA(step).GetString();
        last = at;
    }
    EXPECT_TRUE(m_frame->AreWorkersRunning());
    EXPECT_NE(nullptr, m_frame->GetMarkMgr());
    // The file types went to the user's data folder with the path quoted.
    EXPECT_TRUE(fs::exists(m_dir / "xdg" / "applications" / "kvt-qdx.desktop"));
    EXPECT_TRUE(fs::exists(m_dir / "xdg" / "mime" / "packages" / "kvt-qdxx.xml"));
}

TEST_F(MainFrameTest, WithoutTheScannerLibraryTheStartWarnsAndGoesOn)
{
    // The library name is static, so it is set before the frame loads the scanner and put back
    // right after creation, before a check can end the test.
    CTwain::SetTwainLibraryName("libkvt-no-such-scanner.so");
    CreateFrame();
    CTwain::SetTwainLibraryName("libsane.so.1");
    // Counts this one text rather than all the boxes, so another message at the start would not
    // disturb the check.
    EXPECT_EQ(1,
              std::count(m_boxes.begin(), m_boxes.end(), CLang::Instance()->GetString(L"IDS_TWAIN_LOAD_FAIL").str()));
    EXPECT_EQ(nullptr, m_frame->m_hTwainDLL);
    EXPECT_GT(TraceIndex(L"RemoteServer"), TraceIndex(L"Twain"));
    EXPECT_TRUE(Traced(L"UDPInit") || Traced(L"ShortCuts"));
}

TEST_F(MainFrameTest, EachLookHasItsOwnPaletteAndARepeatedLookDoesNothing)
{
    CreateFrame();
    EXPECT_EQ(kvt::frame::AppLookPalette(CParaMgr::Instance()->m_SysPar.nAppLook).color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    std::set<QRgb> windows;
    // The start applied look 0: begin elsewhere, end with the classic style.
    for (int look : {9, 0, 2, 3, 4, 5, 6, 7, 8, 1}) {
        // Cleared before each look, since ApplyAppLook sets it to 1 only when the look really
        // changes. Starting the list with the look already in use would leave it at 0 and fail the
        // check.
        m_frame->m_bRedraw = 0;
        m_frame->ApplyAppLook(look);
        EXPECT_EQ(1, m_frame->m_bRedraw) << look;
        windows.insert(QApplication::palette().color(QPalette::Window).rgb());
    }
    // Ten looks went in, and a set drops duplicates, so ten entries mean that no two looks share a
    // window colour.
    EXPECT_EQ(10u, windows.size());
    // The look's style works under the frame's picture-sharing proxy.
    const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(nullptr, proxy);
    // Look 1 was applied last, so its style is the one under the proxy. The name is lowered and
    // stripped of spaces so that its spelling does not matter.
    EXPECT_EQ(QStringLiteral("windows"), proxy->baseStyle()->name().toLower().remove(' '));
    // An index of -1 is expected to give the palette of look 9; it stands for a look outside the
    // known numbers.
    m_frame->ApplyAppLook(-1);
    EXPECT_EQ(kvt::frame::AppLookPalette(9).color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    // The same look again changes nothing.
    QApplication::setPalette(QPalette(Qt::red));
    m_frame->m_bRedraw = 0;
    m_frame->ApplyAppLook(-1);
    // A palette built from one colour uses it for the buttons. The red survives only if the
    // repeated look installs no palette of its own, which makes it a marker for a call that did
    // nothing.
    EXPECT_EQ(QColor(Qt::red), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(0, m_frame->m_bRedraw);
    m_frame->ApplyAppLook(7);  // obsidian black is dark
    // Lightness runs from 0 to 255, so the two bounds ask for a dark window with clearly light
    // text on it.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
}

TEST_F(MainFrameTest, CustomizeCommandOpensTheToolbarPageAndNewBarsGetTheCustomizeButton)
{
    CreateFrame();
    QAction* customize = m_frame->m_wndToolBar.GetCustomizeButtonAction();
    ASSERT_NE(nullptr, customize);
    EXPECT_EQ(UINT(ID_VIEW_CUSTOMIZE), kvt::GetActionCommand(customize));
    // The Customize button sits at the end of the bar, behind the command buttons.
    EXPECT_EQ(UINT(ID_VIEW_CUSTOMIZE), m_frame->m_wndToolBar.GetItemID(m_frame->m_wndToolBar.GetCount() - 1));
    // Its drop-down holds the standard bar's default buttons.
    emit customize->menu()->aboutToShow();
    // The menu's signal was emitted by hand, which stands for opening the drop-down without
    // putting a popup on the screen.
    EXPECT_EQ(9, int(customize->menu()->actions().size()));

    m_frame->SendMessage(WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
    auto* dlg = m_frame->GetMainWindow()->findChild<QDialog*>(QStringLiteral("customize"));
    ASSERT_NE(nullptr, dlg);
    // The dialog must not be modal: SendMessage would otherwise not come back, and the rest of the
    // test works on the open dialog.
    EXPECT_FALSE(dlg->isModal());
    auto* list = dlg->findChild<QListWidget*>(QStringLiteral("toolbars"));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(7, list->count());
    dlg->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Mine"));
    dlg->findChild<QPushButton*>(QStringLiteral("new"))->click();
    // User toolbars are counted from 0 on their own, apart from the frame's seven bars. The list
    // in the dialog therefore grows from 7 to 8 while the new bar has index 0.
    CMFCToolBar* mine = m_frame->GetUserToolBarByIndex(0);
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(59432, mine->GetDlgCtrlID());
    EXPECT_NE(nullptr, mine->GetCustomizeButtonAction());
    EXPECT_EQ(8, list->count());
}

TEST_F(MainFrameTest, UserToolbarsComeBackAtTheNextStartWithPicturesAndCustomizeButton)
{
    ASSERT_TRUE(m_settings.isValid());
    // Workspace state needs a CWinAppEx, so this test builds the application and the frame itself
    // instead of going through CreateFrame.
    CWinAppEx* app = StateKeepingApp();
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME));
    app->m_pMainWnd = m_frame.get();
    // The message carries the name's address in its LPARAM and returns the new toolbar's address
    // as its result, hence the two casts.
    auto* mine = reinterpret_cast<CMFCToolBar*>(
        m_frame->SendMessage(AFX_WM_CREATETOOLBAR, 0, reinterpret_cast<LPARAM>(L"Mine")));
    ASSERT_NE(nullptr, mine);
    // The button goes in at index 0, ahead of the Customize button the bar already has. It is
    // given no picture (-1), yet after the restart its icon must not be empty, so the picture has
    // to come from the command.
    mine->InsertButton(CMFCToolBarButton(ID_FILE_NEW, -1, L"New"), 0);
    // Saved while the window still exists, since the state is read from its live toolbars.
    // Destroying the frame first would leave nothing to save.
    ASSERT_TRUE(app->SaveState());
    m_frame->DestroyWindow();
    m_frame.reset();

    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME));
    app->m_pMainWnd = m_frame.get();
    // Fetched again from the new frame, because the earlier pointer belonged to the frame that was
    // just destroyed.
    mine = m_frame->GetUserToolBarByIndex(0);
    ASSERT_NE(nullptr, mine);
    ASSERT_EQ(2, mine->GetCount());
    // 57600 is the value of ID_FILE_NEW, the button inserted before the restart.
    EXPECT_EQ(57600u, mine->GetItemID(0));
    EXPECT_FALSE(mine->GetButtonAction(0)->icon().isNull());
    EXPECT_EQ(mine->GetCustomizeButtonAction(), mine->GetButtonAction(1));
    app->CleanState();
}

// The application's side of a restored layout: what it dropped and why.
class CLayoutApp : public CWinAppEx {
public:
    // An empty list means that the layout was restored whole, so the test can name the reason when
    // it was not.
    void OnStateDropped(LPCTSTR lpszReason) override { m_reasons.push_back(lpszReason); }
    std::vector<std::wstring> m_reasons;
};

// Panes first shown by Modify > Offset and Modify > Transform are in the
// layout saved at close: the next start restores it whole, with a pane the
// user closed still closed and the transform pane back with its pages.
TEST_F(MainFrameTest, ALayoutSavedAfterOffsetAndTransformComesBackAtTheNextStart)
{
    ASSERT_TRUE(m_settings.isValid());
    CLayoutApp* app = StateKeepingApp<CLayoutApp>();
    // Used for both starts with the same application, so the second frame reads the state the
    // first one saved. The caller must have closed and released the old frame before calling it
    // again.
    auto start = [&] {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = m_frame.get();
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
    };
    ASSERT_NO_FATAL_FAILURE(start());
    auto* drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
    app->AddDocTemplate(drawings);
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    kvt::PumpMessages();
    m_frame->SendMessage(WM_COMMAND, ID_MODI_OFFSET, 0);
    m_frame->SendMessage(WM_COMMAND, ID_MODI_TRANSFORM, 0);
    kvt::PumpMessages();
    ASSERT_TRUE(m_frame->m_paneOffset.IsVisible());
    ASSERT_TRUE(m_frame->m_paneTransform.IsVisible());
    m_frame->m_paneMarkOpr.GetDockWidget()->close();  // as its close button does
    // Without this the close could ask about the new drawing, and the empty answer queue would
    // reply Cancel and keep the window open.
    doc->SetModifiedFlag(FALSE);
    // Closed as the window's close button does: the layout is saved then.
    m_frame->SendMessage(WM_CLOSE);
    kvt::PumpMessages();
    ASSERT_FALSE(m_frame->m_hWnd);
    m_frame.reset();
    // Nothing may have been dropped on the first start either; otherwise the check after the
    // second start could report an old reason.
    ASSERT_TRUE(app->m_reasons.empty());

    ASSERT_NO_FATAL_FAILURE(start());
    // The streamed text is evaluated only when the check fails, that is when the list has an
    // entry, so front() is never called on an empty list.
    EXPECT_TRUE(app->m_reasons.empty()) << CStringA(app->m_reasons.front().c_str()).GetString();
    EXPECT_FALSE(m_frame->m_paneMarkOpr.IsVisible()) << "a closed pane stays closed";
    EXPECT_FALSE(m_frame->m_paneOffset.IsVisible()) << "the offset pane shows only for an offset";
    EXPECT_TRUE(m_frame->m_paneTransform.IsVisible());
    ASSERT_TRUE(m_frame->m_dlgTransform.GetSafeHwnd()) << "the transform pane has its pages";
    EXPECT_TRUE(m_frame->m_paneTransform.GetDockWidget()->isAncestorOf(m_frame->m_dlgTransform.GetWidget()));
    app->CleanState();
}

TEST_F(MainFrameTest, DevicesOpenOnlyWithServiceSetupAndConfigIni)
{
    // One row for each way to the decision: both flags on opens the devices, a Config.ini value of
    // 1 keeps them shut, text that is not a number counts as not set, and either flag off is
    // enough to keep them shut.
    struct Case {
        bool service;
        bool setup;
        const char* configIni;  // nullptr: no file
        int opened;
    } cases[] = {
        {true, true, nullptr, 1},
        {true, true, "[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=1\n", 0},
        {true, true, "[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=abc\n", 1},
        {true, false, nullptr, 0},
        {false, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // The error code form is used because the file is often not there, as in the first round.
        // Removing it each time keeps one row's setting out of the next.
        fs::remove(m_dir / "work" / "Config.ini", ec);
        if (c.configIni)
            WriteConfigIni(c.configIni);
        g_calls = Calls();
        g_calls.deviceService = c.service;
        g_calls.setupDone = c.setup;
        CreateFrame();
        EXPECT_EQ(c.opened, int(Traced(L"InitDevices")))
            << c.service << c.setup << (c.configIni ? c.configIni : "none");
        // The old window is destroyed before the next round creates another one, so each row sees
        // a frame started from nothing.
        m_frame->DestroyWindow();
        m_frame.reset();
    }
}

TEST_F(MainFrameTest, WindowShowsMenusSevenToolbarsStatusBarAndPanes)
{
    CreateFrame();
    m_frame->ShowWindow(SW_SHOW);
    kvt::PumpMessages();
    QMainWindow* mw = m_frame->GetMainWindow();
    ASSERT_NE(nullptr, mw);
    int frameBars = 0;
    // The search goes through all levels and could also find toolbars inside panes, so only direct
    // children of the main window are counted.
    for (QToolBar* bar : mw->findChildren<QToolBar*>())
        frameBars += bar->parentWidget() == mw;
    EXPECT_EQ(7, frameBars);
    EXPECT_NE(nullptr, mw->findChild<QStatusBar*>());
    // Five panes shown without the range finder (no Tool/Hollisk); the offset
    // and transform panes are there, hidden, until their commands show them.
    int shown = 0;
    for (QDockWidget* dock : mw->findChildren<QDockWidget*>())
        shown += dock->isVisible();
    // Five visible docks out of seven: the remaining two are the hidden offset and transform
    // panes.
    EXPECT_EQ(5, shown);
    EXPECT_EQ(7, int(mw->findChildren<QDockWidget*>().size()));
    EXPECT_EQ(6, m_frame->m_wndStatusBar.GetCount());
    const QImage shot = mw->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Set this variable to a file path to keep a picture of the window; without it nothing is
    // written.
    if (const char* out = std::getenv("KVT_FRAME_SCREENSHOT"))
        shot.save(QString::fromLocal8Bit(out));
}

// At 1024x768 (the window maximised under a window manager's title bar) and
// above, every pane shows its title and its controls whole.
TEST_F(MainFrameTest, DefaultPaneSizesShowEveryTitleAndControlAt1024x768)
{
    CreateFrame();
    QMainWindow* mw = m_frame->GetMainWindow();
    ASSERT_NE(nullptr, mw);
    // The first height is 768 less 28 pixels for the title bar. The larger size makes sure that
    // extra room does not push a control out of its pane either.
    for (const QSize size : {QSize(1024, 740), QSize(1280, 996)}) {
        SCOPED_TRACE(size.width());
        mw->resize(size);
        m_frame->ShowWindow(SW_SHOW);
        // One round of events may queue further layout requests, so the queue is run several times
        // before anything is measured.
        for (int i = 0; i < 5; ++i)
            kvt::PumpMessages();
        for (QDockWidget* dock : mw->findChildren<QDockWidget*>()) {
            if (dock->isHidden())
                continue;
            SCOPED_TRACE(dock->objectName().toStdString());
            const QRect area = dock->rect();
            EXPECT_GE(area.width(), dock->fontMetrics().horizontalAdvance(dock->windowTitle()));
            for (QWidget* w : dock->findChildren<QWidget*>()) {
                const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                     qobject_cast<QLineEdit*>(w) || qobject_cast<QListWidget*>(w);
                // Skips what the user cannot see, such as controls on a tab page that is not in
                // front, and the dock's own direct children, among them the buttons of its title
                // bar.
                if (!control || !w->isVisibleTo(dock) || w->parentWidget() == dock)
                    continue;
                // The control's place is converted to the dock's coordinates, so the test also
                // catches one that fits its own parent while that parent sticks out of the pane.
                const QRect r(w->mapTo(dock, QPoint(0, 0)), w->size());
                EXPECT_TRUE(area.contains(r))
                    << w->metaObject()->className() << " " << w->property("text").toString().toStdString() << " at "
                    << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in " << area.width() << "x"
                    << area.height();
            }
        }
    }
}

// A short window (a 1366x600 screen and less) scrolls the property pane
// instead of squeezing its pages to slivers: each page keeps a usable height
// and the pane's scroll bar reaches the whole dialog.
// In a short window each pane shows its fields whole or scrolls them as
// one: the properties pane has one scroll bar, its pages none of their own,
// and the focusing pane keeps its last row of buttons.
TEST_F(MainFrameTest, AShortWindowScrollsEachPaneAsOneAndCutsNoFieldOff)
{
    // The focusing pane comes with the range finder's tool; this one answers
    // on no port the pane would find.
    fs::create_directories(m_dir / "Tool");
    // The tool and its execute permission must be in place before the frame is created, because
    // the focusing pane exists only when the tool is found at that time.
    std::ofstream(m_dir / "Tool" / "Hollisk") << "#!/bin/sh\nexit 0\n";
    fs::permissions(m_dir / "Tool" / "Hollisk", fs::perms::owner_all);
    ::setenv("KVT_RANGEFINDER_PORT", std::to_string(kvttest::UnusedLoopbackPort()).c_str(), 1);
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(doc, view));
    ::unsetenv("KVT_RANGEFINDER_PORT");
    // The port variable is needed only while the frame starts. It belongs to the whole process and
    // is therefore removed again at once.
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    ASSERT_TRUE(m_frame->m_paneFocus.GetSafeHwnd());
    // A text: the shape page's sections and the fill page both show.
    auto* text = new CFonts;
    text->SetFonts(L"TEXT", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    // The document takes ownership here; the raw pointer stays usable for the selection as long as
    // the shape is in the document.
    doc->AddShape(std::unique_ptr<CBaseShape>(text));
    doc->SetSelection({text});
    // This test installs no link from the document to the frame, so it fills the property pane
    // itself.
    prop->UpdateData(doc, 1, nullptr);
    QMainWindow* mw = m_frame->GetMainWindow();
    QWidget* dlg = prop->GetWidget();
    QDockWidget* propDock = m_frame->m_paneObjProp.GetDockWidget();
    for (const QSize size : {QSize(1366, 600), QSize(1024, 480)}) {
        SCOPED_TRACE(size.height());
        mw->resize(size);
        for (int i = 0; i < 5; ++i)
            kvt::PumpMessages();
        QScrollArea* holder = nullptr;
        // Climbs from the dialog through its parents and stops at the nearest scroll area,
        // whatever widgets lie in between.
        for (QWidget* w = dlg->parentWidget(); w && !holder; w = w->parentWidget())
            holder = qobject_cast<QScrollArea*>(w);
        ASSERT_NE(nullptr, holder);
        // A precondition of the checks below: if the viewport were tall enough there would be
        // nothing to scroll and they would prove nothing.
        ASSERT_LT(holder->viewport()->height(), prop->MinimumHeight()) << "the pane is short at this size";
        EXPECT_GE(dlg->height(), prop->MinimumHeight());
        int bars = 0;
        // Adds 1 for each visible vertical bar anywhere in the pane, so a page that brought its
        // own bar would raise the count to 2.
        for (QScrollBar* bar : propDock->findChildren<QScrollBar*>())
            bars += bar->isVisible() && bar->orientation() == Qt::Vertical;
        EXPECT_EQ(1, bars) << "one scroll bar in the pane";
        QScrollBar* bar = holder->verticalScrollBar();
        // The range must end exactly where the dialog's last row comes into view. A dialog of 700
        // pixels in a viewport of 400, for example, needs a maximum of 300.
        EXPECT_EQ(bar->maximum(), dlg->height() - holder->viewport()->height());
        for (int n : {0, 1}) {
            CObjPropPage* page = prop->GetChildPage(n);
            EXPECT_TRUE(page->GetWidget()->isVisibleTo(dlg)) << "page " << n;
            EXPECT_GE(page->GetWidget()->height(), page->ContentHeight(dlg->width())) << "page " << n << " is whole";
        }
        // The wheel over the dialog's own fields scrolls the pane.
        bar->setValue(0);
        // An angle of -120 is one notch downwards. Starting from 0, any value above it shows that
        // the movement reached the pane's scroll bar although the event was sent to the dialog.
        QWheelEvent down(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(dlg, &down);
        EXPECT_GT(bar->value(), 0);
        // The focusing pane's buttons all lie inside it.
        QWidget* focus = m_frame->m_paneFocus.GetWidget();
        ASSERT_TRUE(focus->isVisible());
        for (QAbstractButton* b : m_frame->m_paneFocus.GetDialog()->GetWidget()->findChildren<QAbstractButton*>())
            EXPECT_TRUE(focus->rect().contains(QRect(b->mapTo(focus, QPoint(0, 0)), b->size())))
                << b->text().toStdString() << " cut off";
    }
    // Leaves nothing to ask about when the frame is ended.
    doc->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameTest, KeysReachTheirFunctionsAndAreRefusedWithoutTheRight)
{
    CreateFrame();
    ShortCutMgr* mgr = m_frame->GetShortCutMgr();
    ASSERT_NE(nullptr, mgr);
    std::vector<tagShortCut> set;
    EXPECT_EQ(46, mgr->GetShortCuts(set));
    // The open key shows the open prompt (answered with Cancel).
    auto prevDialog = kvt::SetFileDialogHandler([](const kvt::FileDialogRequest& r) {
        // Counts open prompts only, so a save prompt would not pass for the open command.
        g_calls.fileOpen += r.open ? 1 : 0;
        return kvt::FileDialogAnswer{};
    });
    EXPECT_TRUE(mgr->ProcessKey('O', true, false, false, false));
    EXPECT_EQ(1, g_calls.fileOpen);

    // A draftsman without right 0: the key is swallowed and nothing opens.
    m_frame->DestroyWindow();
    m_frame.reset();
    // Set while no frame exists, as the next one reads its rights when it starts. Each position in
    // the text is one right: the leading 0 withholds right 0 and the 1 after it grants right 1.
    SetRights(L"011111111");
    CreateFrame();
    // The key still counts as handled although the right is missing, so it is not passed on; the
    // unchanged counter shows that no prompt opened.
    EXPECT_TRUE(m_frame->GetShortCutMgr()->ProcessKey('O', true, false, false, false));
    EXPECT_EQ(1, g_calls.fileOpen);
    EXPECT_FALSE(m_frame->IsHaveUserPower(0));
    EXPECT_TRUE(m_frame->IsHaveUserPower(1));
    kvt::SetFileDialogHandler(prevDialog);
}

TEST_F(MainFrameTest, CancelledCloseKeepsTheRestAndClearsTheClosingFlag)
{
    CreateFrame();
    m_app->OnFileNew();
    m_app->OnFileNew();
    ASSERT_EQ(2u, m_frame->GetAllDocs().size());
    for (CDocument* doc : m_frame->GetAllDocs())
        doc->SetModifiedFlag();
    // The first document is closed without saving and the second question stops the rest. That
    // gives two boxes and one document still open.
    m_answers = {IDNO, IDCANCEL};
    m_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(2u, m_boxes.size());
    EXPECT_EQ(1u, m_frame->GetAllDocs().size());
    EXPECT_NE(nullptr, m_frame->m_hWnd);
    // A closing flag left on would make the surviving window look as if it were still shutting
    // down, so a cancelled close has to clear it.
    EXPECT_FALSE(m_frame->IsClosing());
    EXPECT_TRUE(m_frame->AreWorkersRunning());
}

TEST_F(MainFrameTest, FailedSaveAsksToGiveUpAndConfirmedCloseEndsEverything)
{
    CreateFrame();
    m_app->OnFileNew();
    m_frame->GetAllDocs().front()->SetModifiedFlag();
    // Yes to save; the untitled save gets no name and fails; No keeps it.
    m_answers = {IDYES, IDNO};
    // Yes starts a save, the prompt gives no name, and the failed save brings up the second box.
    // No at that point keeps the document, so the close stops.
    m_frame->SendMessage(WM_CLOSE);
    ASSERT_EQ(2u, m_boxes.size());
    // Each prompt is one sentence with the document's name in its place.
    const std::wstring title = m_frame->GetAllDocs().front()->GetTitle().GetString();
    EXPECT_NE(std::wstring::npos, m_boxes[0].find(title)) << m_boxes[0];
    EXPECT_NE(std::wstring::npos, m_boxes[1].find(title)) << m_boxes[1];
    EXPECT_EQ(1u, m_frame->GetAllDocs().size());
    EXPECT_FALSE(m_frame->IsClosing());
    // The same, giving up the changes: the document and the frame close.
    m_boxes.clear();
    // The same path with Yes in the second box: the changes are given up and the close runs to its
    // end, workers included.
    m_answers = {IDYES, IDYES};
    m_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(2u, m_boxes.size());
    EXPECT_FALSE(m_frame->AreWorkersRunning());
    EXPECT_EQ(nullptr, m_frame->m_hWnd);
}

TEST_F(MainFrameTest, WithoutRightOneNoQuestionIsAsked)
{
    // Withholds right 1, and the modified document is then closed without a question, its changes
    // dropped.
    SetRights(L"101111111");
    CreateFrame();
    m_app->OnFileNew();
    m_frame->GetAllDocs().front()->SetModifiedFlag();
    m_frame->SendMessage(WM_CLOSE);
    // A question would also have been answered with Cancel, which would have kept the window; both
    // checks together show that none was asked.
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(nullptr, m_frame->m_hWnd);
}

TEST_F(MainFrameTest, AFailedSaveOfAModifiedDocumentIsReportedAsFailure)
{
    CreateFrame();
    m_app->OnFileNew();
    CDocument* doc = m_frame->GetAllDocs().front();
    // True means that the caller may go on and close the document, false that it must stay open.
    // An unmodified document gives true at once, without a box.
    EXPECT_TRUE(m_frame->SaveModifiedDocument(doc));  // not modified
    doc->SetModifiedFlag();
    m_answers = {IDYES};
    EXPECT_FALSE(m_frame->SaveModifiedDocument(doc));  // the save gets no name
    m_answers = {IDNO};
    // No drops the changes and lets the close go on, while Cancel below stops it just as a failed
    // save does.
    EXPECT_TRUE(m_frame->SaveModifiedDocument(doc));
    m_answers = {IDCANCEL};
    EXPECT_FALSE(m_frame->SaveModifiedDocument(doc));
}

}  // namespace

namespace {

// Global because the template creates the documents by their runtime class, so a test has no
// chance to hand them a place to report to.
std::vector<CDocument*> g_savedDocs;

// A drawing document whose save is only counted.
class CSavingDoc : public COrvCADDoc {
    DECLARE_DYNCREATE(CSavingDoc)
public:
    void FileSave() override { g_savedDocs.push_back(this); }
};
IMPLEMENT_DYNCREATE(CSavingDoc, COrvCADDoc)

TEST_F(MainFrameTest, SaveRequestSavesOnlyModifiedDocumentsWhoseFileExists)
{
    CreateFrame();
    auto* drawings =
        new CMultiDocTemplate(113, RUNTIME_CLASS(CSavingDoc), RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CTestView));
    m_app->AddDocTemplate(drawings);
    for (int i = 0; i < 3; ++i)
        drawings->OpenDocumentFile(nullptr);
    // The three documents become the three cases: the first has no path, the second a path to an
    // existing file, the third a path where no file exists. Only the second may be saved.
    const std::vector<CDocument*> docs = m_frame->GetAllDocs();
    ASSERT_EQ(3u, docs.size());
    const fs::path kept = m_dir / "kept.qdx";
    std::ofstream(kept) << "x";
    // FALSE keeps the path out of the list of recent files.
    docs[1]->SetPathName(CString(kept.wstring().c_str()), FALSE);
    docs[2]->SetPathName(CString((m_dir / "gone.qdx").wstring().c_str()), FALSE);
    for (CDocument* doc : docs)
        doc->SetModifiedFlag();
    g_savedDocs.clear();
    m_frame->SendMessage(WM_SAVE_MODIFIED_DOCS);
    EXPECT_EQ(std::vector<CDocument*>{docs[1]}, g_savedDocs);
}

TEST_F(MainFrameTest, ChildFrameTogglesWriteTheDrawingParametersAndKeepTheirOwnCopies)
{
    CreateFrame();
    m_tmpl = new CMultiDocTemplate(112, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CTestView));
    m_app->AddDocTemplate(m_tmpl);
    // Each child frame takes its own copy of the grid setting when it opens, so the start value
    // has to be set before the two documents are opened.
    CParaMgr::Instance()->m_DrawPar.bShowGrid = FALSE;
    CDocument* first = m_tmpl->OpenDocumentFile(nullptr);
    CDocument* second = m_tmpl->OpenDocumentFile(nullptr);
    ASSERT_TRUE(first && second);
    auto frameOf = [](CDocument* d) { return static_cast<CChildFrame*>(d->GetViews().front()->GetParentFrame()); };
    frameOf(first)->SendMessage(WM_COMMAND, ID_VIEW_GRID);
    EXPECT_EQ(1, frameOf(first)->m_bShowGrid);
    EXPECT_EQ(0, frameOf(second)->m_bShowGrid);  // its own, older copy
    EXPECT_EQ(1, CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").GetInt(L"DRAWPAR", L"ShowGrid", -1));
    // The second frame toggles its own copy, from 0 to 1, and writes 1. Had it toggled the stored
    // value, which the first frame had already set to 1, the file would now hold 0.
    frameOf(second)->SendMessage(WM_COMMAND, ID_VIEW_GRID);
    EXPECT_EQ(1, CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").GetInt(L"DRAWPAR", L"ShowGrid", -1));

    // Closing a modified document: Cancel keeps it, No drops the changes.
    first->SetModifiedFlag();
    m_answers = {IDCANCEL};
    frameOf(first)->SendMessage(WM_CLOSE);
    EXPECT_EQ(2u, m_frame->GetAllDocs().size());
    m_answers = {IDNO};
    // Only this one document closes; the main window and the other document stay.
    frameOf(first)->SendMessage(WM_CLOSE);
    kvt::PumpMessages();
    EXPECT_EQ(1u, m_frame->GetAllDocs().size());
}

// View > G-code writes the active drawing to the user's runtime folder and
// shows that file in the viewer; each run writes the file afresh.
TEST_F(MainFrameTest, GCodeCommandShowsTheDrawingWrittenInTheRuntimeFolder)
{
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const fs::path runtime = m_dir / "run";
    fs::create_directories(runtime);
    // The permissions are set to exactly the owner's, because a user's runtime folder has to be
    // closed to everyone else.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", runtime.string().c_str());
    CreateFrame();
    auto* drawings =
        new CMultiDocTemplate(113, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CTestView));
    m_app->AddDocTemplate(drawings);
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    std::vector<CString> shown;
    auto prev = kvt::SetModalDialogHook([&](CDialog* d) {
        CString text;
        // The text is read while the dialog still has its controls. Ending the dialog afterwards
        // lets the modal command return to the test.
        d->GetDlgItemText(IDC_EDIT_GCODE, text);
        shown.push_back(text);
        d->EndDialog(IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_GCODE, 0);
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 10, 10)));
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_GCODE, 0);
    kvt::SetModalDialogHook(prev);
    ASSERT_EQ(2u, shown.size());
    // An empty drawing still gives a valid frame of start mark and end code. The second text has a
    // cut to (10, 10), the corner of the rectangle that starts at x 0, is 10 wide and has its top
    // at y 10.
    EXPECT_EQ(CString(L"%%\nM02"), shown[0]);
    EXPECT_NE(-1, shown[1].Find(L"G1 X10.000 Y10.000"));
    EXPECT_TRUE(fs::exists(runtime / "Vole.cnc"));
    EXPECT_TRUE(m_boxes.empty());
    // A variable that was not set before is removed rather than left as an empty text.
    if (oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// A click on the status bar's zoom pane opens the fixed-ratio menu; a click
// elsewhere on the bar is taken and shows nothing; one off the bar is not taken.
TEST_F(MainFrameTest, TheZoomPaneOpensTheRatioMenuAndTheChoiceZooms)
{
    CreateFrame();
    auto* drawings = new CMultiDocTemplate(114, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
    m_app->AddDocTemplate(drawings);
    ASSERT_NE(nullptr, drawings->OpenDocumentFile(nullptr));
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    std::vector<UINT> offered;
    auto prev = kvt::SetPopupMenuHandler([&](const kvt::PopupMenuRequest& r) {
        offered.clear();
        // Records only the command ids, in the order in which the menu offers them; the list is
        // emptied first so that it always describes the last menu.
        for (const auto& item : r.items)
            offered.push_back(item.first);
        return UINT(ID_ZOOM_FACTOR_4);  // 2 times
    });
    m_frame->ShowWindow(SW_SHOW);
    // A known size at the screen's corner gives the status bar enough width for its panes.
    m_frame->MoveWindow(0, 0, 1200, 800);
    kvt::PumpMessages();
    QStatusBar* bar = m_frame->m_wndStatusBar.GetStatusBar();
    ASSERT_NE(nullptr, bar);
    const int zoomPane = m_frame->m_wndStatusBar.CommandToIndex(382);
    QPoint zoomAt, otherAt;
    // Searches pixel by pixel along the middle of the bar, since the pane positions depend on
    // fonts and texts. The first hit of each pane is kept and moved 2 pixels inwards, away from
    // the border. A point still null after the loop means that the pane was not found.
    for (int x = 0; x < bar->width(); ++x) {
        const int hit = m_frame->m_wndStatusBar.HitTest(POINT{x, bar->height() / 2});
        if (hit == zoomPane && zoomAt.isNull())
            zoomAt = bar->mapToGlobal(QPoint(x + 2, bar->height() / 2));
        else if (hit == 0 && otherAt.isNull())
            otherAt = bar->mapToGlobal(QPoint(x + 2, bar->height() / 2));
    }
    ASSERT_FALSE(zoomAt.isNull());
    EXPECT_TRUE(m_frame->OnStatusBarClick(POINT{otherAt.x(), otherAt.y()}));
    EXPECT_TRUE(offered.empty()) << "another pane shows nothing";
    // Fifty pixels above the bar lies outside it, so the click must be left to others.
    const QPoint off = bar->mapToGlobal(QPoint(0, -50));
    EXPECT_FALSE(m_frame->OnStatusBarClick(POINT{off.x(), off.y()}));
    EXPECT_TRUE(m_frame->OnStatusBarClick(POINT{zoomAt.x(), zoomAt.y()}));
    kvt::PumpMessages();
    // Fit is greyed on an empty drawing.
    EXPECT_EQ((std::vector<UINT>{ID_ZOOM_FACTOR_FIRST, ID_ZOOM_FACTOR_2, ID_ZOOM_FACTOR_3, ID_ZOOM_FACTOR_4,
                                 ID_ZOOM_FACTOR_5, ID_ZOOM_FACTOR_LAST, ID_ZOOM_INPUT}),
              offered);
    // The ratio is relative to the view's base scale, so the choice of 2 times gives twice that
    // scale and not the plain value 2.
    EXPECT_NEAR(view->m_fZoomScale, 2 * view->GetBaseScale(), 0.001);
    kvt::SetPopupMenuHandler(prev);
}

}  // namespace

// The sort command: enabled with two real shapes selected; it records its
// repeat code, starts the view's sort tool and shows the sort toolbar (a
// second run hides it again).
TEST_F(MainFrameTest, SortCommandStartsTheSortToolWithItsToolbar)
{
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(doc, view));
    auto enabled = [&] {
        // A fresh object for each call, so the answer does not carry over from the call before.
        CCmdUI ui;
        ui.m_nID = ID_MODI_RESORT;
        m_frame->OnUpdateModiSort(&ui);
        return ui.m_bEnabled;
    };
    for (float x : {0.0f, 20.0f})
        doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, 10, 10, 10)));
    doc->SelectShape(doc->GetShapeVector()[0], false);
    EXPECT_FALSE(enabled());
    // With false as its second argument, SelectShape keeps what was already selected; the command
    // needs both shapes.
    doc->SelectShape(doc->GetShapeVector()[1], false);
    EXPECT_TRUE(enabled());

    // The bar's state at the start is read rather than assumed. The first run must invert it and
    // the second must bring it back.
    const bool shown = m_frame->m_wndSortBar.IsVisible();
    m_frame->SendMessage(WM_COMMAND, ID_MODI_RESORT, 0);
    kvt::PumpMessages();
    EXPECT_EQ(18, view->GetToolKind());
    EXPECT_EQ(39, view->m_nLastCmdKind);
    EXPECT_NE(shown, bool(m_frame->m_wndSortBar.IsVisible()));
    m_frame->SendMessage(WM_COMMAND, ID_MODI_RESORT, 0);
    kvt::PumpMessages();
    EXPECT_EQ(shown, bool(m_frame->m_wndSortBar.IsVisible()));
}

// The transform command: enabled with a drawing; it shows the pane bound to
// the active drawing on its current page, and the drawing's notices reach it.
TEST_F(MainFrameTest, TransformCommandShowsThePaneOnTheActiveDrawing)
{
    CreateFrame();
    auto* drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
    m_app->AddDocTemplate(drawings);
    CCmdUI ui;
    ui.m_nID = ID_MODI_TRANSFORM;
    m_frame->OnUpdateModiTransform(&ui);
    EXPECT_FALSE(ui.m_bEnabled) << "no drawing";
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    m_frame->ShowWindow(SW_SHOW);
    kvt::PumpMessages();
    m_frame->OnUpdateModiTransform(&ui);
    EXPECT_TRUE(ui.m_bEnabled);
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 20, 10)));
    doc->SelectShape(doc->GetShapeVector()[0], false);
    view->m_bTrackerShown = 1;

    m_frame->SendMessage(WM_COMMAND, ID_MODI_TRANSFORM, 0);
    kvt::PumpMessages();
    CDlgModifyChange& pane = m_frame->m_dlgTransform;
    ASSERT_TRUE(pane.m_hWnd);
    EXPECT_TRUE(pane.IsWindowVisible());
    // Docked beside the property pane, not floating over the drawing.
    QDockWidget* dock = m_frame->m_paneTransform.GetDockWidget();
    ASSERT_NE(nullptr, dock);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    // Compares the dock areas of both panes, so the test holds on whichever side the property pane
    // lies.
    EXPECT_EQ(m_frame->GetMainWindow()->dockWidgetArea(m_frame->m_paneObjProp.GetDockWidget()),
              m_frame->GetMainWindow()->dockWidgetArea(dock));
    EXPECT_TRUE(dock->isAncestorOf(pane.GetWidget()));
    EXPECT_EQ(pane.GetDoc(), doc);
    EXPECT_EQ(pane.GetCurrentTab(), 1);
    EXPECT_EQ(view->m_nLastCmdKind, 34);
    CString x;
    pane.m_pageMove.GetDlgItemText(IDC_EDIT_X, x);
    // The field shows the selection's centre: the rectangle starts at 0 and is 20 wide, so X is 0
    // + 20 / 2 = 10.
    EXPECT_EQ(x, CString(L"10.000"));
    // A transform shows in the property pane at once.
    pane.m_pageMove.SetDlgItemText(IDC_EDIT_X, L"30");
    // Moving the centre from 10 to 30 shifts the shape by 20, so its left edge goes from 0 to 20,
    // the value expected in the property pane.
    pane.m_pageMove.SendMessage(WM_COMMAND, IDC_BTN_APPLY, 0);
    CString left;
    m_frame->m_paneObjProp.GetDialog()->GetDlgItemText(1362, left);
    EXPECT_EQ(CString(L"20"), left);
    // The document's notices reach the frame's panes only through this link. It is static and
    // shared by all drawings, so it is taken away again before the frame ends.
    InstallDocFrameLink();
    doc->EnableTransformPages(0);
    kvt::PumpMessages();
    COrvCADDoc::SetFrameLink(nullptr);
    EXPECT_FALSE(pane.m_pageMove.GetDlgItem(IDC_BTN_APPLY)->IsWindowEnabled());
}

// File > Open offers the drawing and vector types in the user's language.
TEST_F(MainFrameTest, OpenDialogFiltersAreInTheUsersLanguage)
{
    CreateFrame();
    std::wstring filter;
    // The default answer names no file, so the command stops after building its filter, which is
    // all this test needs.
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest& r) {
        filter = r.filter;
        return kvt::FileDialogAnswer();
    });
    const QString langs = qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/";
    // The language is shared by the whole program, so the file in use is remembered and loaded
    // again at the end.
    const CString before = CLang::Instance()->GetPath();
    for (const char* file : {"lang_en.ini", "lang_chs.ini"}) {
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString((langs + file).toStdWString().c_str())));
        filter.clear();
        m_frame->OnFileOpen();
        const CString qdxx = CLang::Instance()->GetString(L"IDS_FILTER_QDXX");
        // Position 0: the drawing type comes first in the list, which makes it the one preselected
        // in the prompt.
        EXPECT_EQ(0u, filter.find(qdxx.str() + L"|*.qdxx|")) << file;
        EXPECT_NE(std::wstring::npos, filter.find(CLang::Instance()->GetString(L"IDS_FILTER_QDX").str() + L"|*.qdx|"));
        EXPECT_NE(std::wstring::npos, filter.find(L";*.gts;*.txt||")) << "every vector type";
        EXPECT_EQ(std::wstring::npos, filter.find(L"Orv Cad")) << file;
    }
    if (!before.IsEmpty())
        CLang::Instance()->LoadLangIni(before);
}

// A paste and an arrow-key nudge leave no pane behind: the copies are
// selected with their box and a name, the property pane shows the nudged
// place, and the status bar follows the selection down to none.
TEST_F(MainFrameTest, PasteAndNudgeKeepThePanesAndTheStatusBarCurrent)
{
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(doc, view));
    InstallDocFrameLink();
    CParaMgr::Instance()->m_DrawPar.fNudgeDistance = 2.5f;
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 20, 10)));
    // With no caption to copy, the name has to fall back on the shape's type; otherwise the copy
    // would be called by the word for copy and an empty pair of brackets.
    doc->GetShapeVector()[0]->SetCaption(L"");
    doc->SelectShape(doc->GetShapeVector()[0], false);
    doc->CopyToClipboard();
    doc->ClearSelection();
    view->m_bTrackerShown = 0;
    // A marker text: if the paste did not refresh the status bar, it would still be there.
    m_frame->m_wndStatusBar.SetPaneText(0, L"stale");

    doc->PasteFromClipboard();
    ASSERT_EQ(2u, doc->GetShapeVector().size());
    CBaseShape* copy = doc->GetShapeVector()[1];
    EXPECT_TRUE(copy->IsSelected());
    EXPECT_TRUE(view->m_bTrackerShown) << "the pasted copy shows its selection box";
    const CString copyText = CLang::Instance()->GetString(L"IDS_COPY");
    EXPECT_NE(copyText + L"()", copy->GetCaption());
    EXPECT_EQ(copyText + L"(" + ShapeTypeText(copy) + L")", copy->GetCaption());
    EXPECT_EQ(doc->SelectionStatusText(), m_frame->m_wndStatusBar.GetPaneText(0));
    EXPECT_NE(-1, m_frame->m_wndStatusBar.GetPaneText(0).Find(L"20.000"));

    CString left, before;
    CDialog* prop = m_frame->m_paneObjProp.GetDialog();
    prop->GetDlgItemText(1362, before);
    // Two steps of 2.5 move the copy by 5, enough to change the text in the property pane.
    doc->NudgeSelection(1);  // right
    doc->NudgeSelection(1);
    kvt::PumpMessages();
    prop->GetDlgItemText(1362, left);
    EXPECT_NE(before, left);
    // Compared as numbers with a small tolerance, because the pane shows rounded text while the
    // shape keeps its float.
    EXPECT_NEAR(copy->GetRectangle().X, std::wcstod(left.GetString(), nullptr), 1e-3)
        << "the pane shows the nudged place";

    doc->DeselectAll();
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_READY"), m_frame->m_wndStatusBar.GetPaneText(0));
    COrvCADDoc::SetFrameLink(nullptr);
    // The nudge distance was changed in the shared parameters; the defaults are put back for the
    // tests that follow.
    CParaMgr::Instance()->m_DrawPar = tagDrawPar();
    doc->SetModifiedFlag(FALSE);
}

// Each shape is painted in its pen's colour (the system pens differ), and a
// click on a pen in the list gives it to the selected shapes as one undo step.
TEST_F(MainFrameTest, ShapesShowTheirPensColoursAndAClickedPenGoesToTheSelection)
{
    CreateFrame();
    auto* drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
    m_app->AddDocTemplate(drawings);
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    m_frame->OnActiveDocumentChanged(doc, view, false);
    // Close enough for the outlines to lie pixels apart in the small window.
    view->SetZoomScale(4);
    const std::vector<tagPenPar>& pens = doc->GetDocParam().GetPenList();
    ASSERT_GT(pens.size(), 2u);
    EXPECT_NE(pens[1].nColor, pens[2].nColor) << "the system pens tell themselves apart";
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(2, 10, 8, 20)));
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(20, 10, 8, 20)));
    CBaseShape* left = doc->GetShapeVector()[0];
    CBaseShape* right = doc->GetShapeVector()[1];
    left->SetPen(1);
    right->SetPen(2);
    InstallDocFrameLink();
    // Forces a complete repaint, turns the drawing point into a pixel and returns the first colour
    // other than white in the 3 by 3 pixels around it. If it finds none, it returns 0xFFFFFFFF,
    // which no colour can equal because real ones are cut to 24 bits.
    const auto colourAt = [&](float x, float y) {
        m_frame->m_bRedraw = 1;
        view->Invalidate();
        const QImage img = kvt::test::GrabWhole(*view);
        const CPoint p = view->LP2DP(tagPOINTF{x, y});
        // The outline passes within a pixel of the point.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = img.pixelColor(p.x + dx, p.y + dy);
                // A point outside the picture gives an invalid colour, which must not be taken for
                // paint.
                if (c != QColor(Qt::white) && c.isValid())
                    return c.rgb() & 0xFFFFFFu;
            }
        return 0xFFFFFFFFu;
    };
    // Pen colours keep red in the lowest byte while the picture's have it in the highest, so the
    // outer bytes change places: 0x0000FF becomes 0xFF0000.
    const auto rgb = [](unsigned bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); };
    // Both points lie on a left edge: the shapes start at x 2 and x 20 and reach from y 10 down to
    // -10, so y 5 is clear of the corners.
    EXPECT_EQ(rgb(pens[1].nColor), colourAt(2, 5));
    EXPECT_EQ(rgb(pens[2].nColor), colourAt(20, 5));

    doc->SelectShape(left, false);
    doc->OnSelectionChanged();
    // Taken before the click, so the check below counts only what the click added.
    const size_t steps = doc->GetCore()->GetUndoCount();
    QTreeWidget* list = m_frame->GetMarkMgrDlg()->GetPenTree();
    // Emitting the signal stands for the user's click on the third row. Rows are numbered like the
    // pens, so row 2 gives pen 2.
    emit list->itemClicked(list->topLevelItem(2), 0);
    EXPECT_EQ(2, left->GetPenIndex());
    EXPECT_EQ(2, right->GetPenIndex());
    EXPECT_EQ(steps + 1, doc->GetCore()->GetUndoCount());
    doc->DeselectAll();  // the selection box would cover the outline
    EXPECT_EQ(rgb(pens[2].nColor), colourAt(2, 5));
    ASSERT_TRUE(doc->OnEditUndo());
    EXPECT_EQ(1, left->GetPenIndex());
    EXPECT_EQ(rgb(pens[1].nColor), colourAt(2, 5));

    doc->SetModifiedFlag(FALSE);
    // Closed while the link is still in place, so that the frame hears of it and lets go of the
    // drawing; only then is the link removed.
    doc->OnCloseDocument();
    COrvCADDoc::SetFrameLink(nullptr);
}

// The pen list follows the active drawing: its pens in the pane and in the
// view's colours, the picked shape's pen as the current one, and the system
// pens again once the drawing is gone.
TEST_F(MainFrameTest, PenListFollowsTheActiveDrawing)
{
    CreateFrame();
    auto* drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
    m_app->AddDocTemplate(drawings);
    EXPECT_EQ(m_frame->m_pPenList, &CParaMgr::Instance()->m_vecPens) << "no drawing: the system pens";
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    // The pens are changed before the frame is told of the drawing, so the pane is filled with
    // four of them.
    doc->GetDocParam().GetPenList().resize(4);
    doc->GetDocParam().GetPenList()[3].nColor = 0x0000FF;
    m_frame->OnActiveDocumentChanged(doc, m_frame->GetActiveView(), false);
    // Compares addresses: the frame points at the drawing's own list and does not work on a copy,
    // so the pointer must be changed before the drawing goes away.
    EXPECT_EQ(m_frame->m_pPenList, &doc->GetDocParam().GetPenList());
    EXPECT_EQ(0x0000FFu, m_frame->GetPenColor(3));
    QTreeWidget* list = m_frame->GetMarkMgrDlg()->GetPenTree();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(4, list->topLevelItemCount());

    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 20, 10)));
    doc->GetShapeVector()[0]->SetPen(3);
    InstallDocFrameLink();
    doc->SelectShape(doc->GetShapeVector()[0], false);
    doc->OnSelectionChanged();
    EXPECT_EQ(3, list->indexOfTopLevelItem(list->currentItem()));
    EXPECT_EQ(3, doc->m_nCurPen);

    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
    COrvCADDoc::SetFrameLink(nullptr);
    // The pointer has to be back on the system pens by now, because the list it pointed at was
    // destroyed with the document.
    EXPECT_EQ(m_frame->m_pPenList, &CParaMgr::Instance()->m_vecPens) << "never the closed drawing's pens";
}

// Remove cross points and automatic connection from their command ids: the
// dialog opens with the stored value, the new one is stored, the document
// changes in one undo step; Cancel changes nothing, not even the value.
TEST_F(MainFrameTest, PathCleaningCommandsKeepTheirValues)
{
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(doc, view));
    // Two lines, each 10 long, that cross at the origin: exactly one crossing for the command to
    // cut.
    doc->AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{-5, 0}, {5, 0}}, false));
    doc->AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{0, -5}, {0, 5}}, false));
    doc->SetSelection(doc->GetShapeVector());
    CCmdUI ui;
    ui.m_nID = ID_MODI_BREAKCROSS;
    m_frame->OnUpdateModiPathClean(&ui);
    // Both lines are selected, so the item now depends on right 3 alone.
    EXPECT_EQ(ui.m_bEnabled, m_frame->IsHaveUserPower(3));
    CString shown;
    auto prev = kvt::SetModalDialogHook([&](CDialog* d) {
        // The old value is read before the new one is typed in, which lets one hook check the
        // stored value and change it.
        d->GetDlgItemText(1210, shown);
        d->SetDlgItemText(1210, L"2");
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    m_frame->SendMessage(WM_COMMAND, ID_MODI_BREAKCROSS, 0);
    EXPECT_EQ(shown, CString(L"1"));
    EXPECT_EQ(view->m_nLastCmdKind, 37);
    // Two lines become three shapes, which means that one of them is now in two pieces.
    EXPECT_EQ(doc->GetShapeVector().size(), 3u);
    EXPECT_FLOAT_EQ(m_frame->GetIniFilePtr()->GetFloat(L"DelCrossPoint", L"CutLength", 0), 2.0f);
    // Adding the shapes directly recorded no undo step, so the single one belongs to the command.
    EXPECT_EQ(doc->GetCore()->GetUndoCount(), 1u);

    kvt::SetModalDialogHook([&](CDialog* d) {
        d->GetDlgItemText(1091, shown);
        d->SetDlgItemText(1091, L"0.5");
        static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
    });
    m_frame->SendMessage(WM_COMMAND, ID_MODI_AUTOCONNECT, 0);
    EXPECT_EQ(shown, CString(L"0.05"));
    // The repeat code is set even though the dialog is cancelled; the stored gap and the undo
    // count stay as they were.
    EXPECT_EQ(view->m_nLastCmdKind, 38);
    EXPECT_FLOAT_EQ(m_frame->GetIniFilePtr()->GetFloat(L"AutoConnect", L"Gap", 0.05f), 0.05f);
    EXPECT_EQ(doc->GetCore()->GetUndoCount(), 1u);
    kvt::SetModalDialogHook(prev);
}
