// The main window's menus: the menu bar that follows the documents, the
// filled menus, the toolbar context menu and the windows dialog.
#include "FrameMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "ActionCmdUI.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "Document.h"
#include "FrameTestFolder.h"
#include "Lang.h"
#include "ListBox.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "ShortCutIds.h"
#include "ShortCutMgr.h"
#include "UiThread.h"
#include "View.h"
#include "WinApp.h"
#include "WindowsManagerDialog.h"

namespace {

class CMenuTestDoc : public CDocument {
    DECLARE_DYNCREATE(CMenuTestDoc)
};
IMPLEMENT_DYNCREATE(CMenuTestDoc, CDocument)

class CMenuTestView : public CView {
    DECLARE_DYNCREATE(CMenuTestView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CMenuTestView, CView)

void LoadLanguage(const char* file)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    const QString path = root + "/dist/lang/" + file;
    ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString(path.toStdWString().c_str())));
}

class FrameMenusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-menus-");
        kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return int(IDNO); });
        ASSERT_NO_FATAL_FAILURE(MakeFrame("lang_en.ini"));
    }
    // The application and main window made in the language of the file, the
    // document menu registered first as the program's start does.
    void MakeFrame(const char* language)
    {
        LoadLanguage(language);
        kvt::frame::RegisterDocumentMenu(111);
        ASSERT_NE(nullptr, StartFrameTest(m_app, m_frame, L"FrameMenusTest", 111, RUNTIME_CLASS(CMenuTestDoc),
                                          RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CMenuTestView)));
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
    }
    void TearDown() override
    {
        kvt::SetMessageBoxHandler({});
        kvt::SetPopupMenuHandler({});
        kvt::SetModalDialogHook({});
        EndFrameTest(m_app, m_frame);
        m_folder.reset();
    }

    QMenuBar* MenuBar() const { return m_frame->GetMainWindow()->menuBar(); }
    QStringList Captions() const
    {
        QStringList texts;
        for (QAction* a : MenuBar()->actions())
            texts << a->text();
        return texts;
    }
    // The command items of top-level menu i, after the menu's update pass.
    std::vector<QAction*> Items(int i) const
    {
        std::vector<QAction*> items;
        QMenu* menu = MenuBar()->actions().value(i) ? MenuBar()->actions()[i]->menu() : nullptr;
        if (!menu)
            return items;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu())
                items.push_back(a);
        return items;
    }
    void CloseDocument(CDocument* doc)
    {
        ASSERT_FALSE(doc->GetViews().empty());
        doc->GetViews().front()->GetParentFrame()->SendMessage(WM_CLOSE);
        kvt::PumpMessages();
    }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

const QStringList kNoDocEn{"File", "View", "Axis", "Window", "Calibration", "Help"};

TEST_F(FrameMenusTest, MenuBarFollowsTheDocumentsAndIsCaptionedEachTime)
{
    EXPECT_EQ(kNoDocEn, Captions());
    // Captions come from the language table at each switch, not from the
    // texts the menus were built with.
    LoadLanguage("lang_chs.ini");
    m_app->OnFileNew();
    EXPECT_EQ(
        QStringList({"文件", "绘制", "编辑", "修改", "特殊", "查看", "扩展轴", "高级", "窗口", "振镜校正", "帮助"}),
        Captions());
    m_app->OnFileNew();
    EXPECT_EQ(11, int(Captions().size()));

    LoadLanguage("lang_en.ini");
    const std::vector<CDocument*> docs = m_frame->GetAllDocs();
    ASSERT_EQ(2u, docs.size());
    CloseDocument(docs[1]);
    EXPECT_EQ(11, int(Captions().size()));
    EXPECT_EQ(docs[0], m_frame->GetActiveDoc());
    CloseDocument(docs[0]);
    EXPECT_TRUE(m_frame->GetAllDocs().empty());
    EXPECT_EQ(kNoDocEn, Captions());

    // The next first document brings the document menu back.
    m_app->OnFileNew();
    EXPECT_EQ(QStringList({"File", "Draw", "Edit", "Modify", "Special", "View", "Axis", "Advanced", "Window",
                           "Calibration", "Help"}),
              Captions());
}

// Items show the keys the shortcut manager binds now, in the key column,
// and follow a new binding the next time the menu opens.
TEST_F(FrameMenusTest, ItemsShowTheShortcutManagersCurrentKeys)
{
    m_app->OnFileNew();
    auto text = [this](int menu, UINT id) {
        for (QAction* a : Items(menu))
            if (kvt::GetActionCommand(a) == id)
                return a->text();
        return QString("<no item>");
    };
    const struct {
        int menu;
        UINT id;
        const char* text;
    } cases[] = {
        {0, ID_FILE_SAVE, "Save\tCtrl+S"},           {0, ID_FILE_SAVE_AS, "Save as\tCtrl+Alt+S"},
        {2, ID_EDIT_UNDO, "Undo\tCtrl+Z"},           {2, ID_EDIT_PASTE, "Paste\tCtrl+V"},
        {2, ID_EDIT_DELETE, "Delete\tDelete"},       {5, ID_SNAP_GRID, "Snap to the grid\tF7"},
        {0, ID_FILE_PRINT_PICTURE, "Print\tCtrl+P"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.text), text(c.menu, c.id)) << c.id;

    ShortCutMgr* mgr = m_frame->GetShortCutMgr();
    ASSERT_NE(nullptr, mgr);
    ASSERT_EQ(0, mgr->SetShortCut(SCID_SYSTEM_FILE_SAVE, 'S', true, true, false, false));
    EXPECT_EQ(QString("Save\tCtrl+Shift+S"), text(0, ID_FILE_SAVE));
    ASSERT_EQ(0, mgr->RemoveShortCut(SCID_SYSTEM_FILE_SAVE));
    EXPECT_EQ(QString("Save"), text(0, ID_FILE_SAVE)) << "no key, no key column";
}

// The menus' items take the language loaded when the frame is made, also
// after another language's frame (and for a later document's menu).
TEST_F(FrameMenusTest, AFrameMadeAfterALanguageChangeShowsThatLanguagesItems)
{
    const struct {
        const char* file;
        const char* newItem;
    } cases[] = {{"lang_chs.ini", "新建"}, {"lang_en.ini", "New"}};
    for (const auto& c : cases) {
        EndFrameTest(m_app, m_frame);
        ASSERT_NO_FATAL_FAILURE(MakeFrame(c.file));
        for (const bool withDocument : {false, true}) {
            if (withDocument)
                m_app->OnFileNew();
            const std::vector<QAction*> file = Items(0);
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(UINT(ID_FILE_NEW), kvt::GetActionCommand(file[0]));
            EXPECT_EQ(QString::fromUtf8(c.newItem), file[0]->text().section('\t', 0, 0))
                << c.file << (withDocument ? ", a document open" : "");
        }
    }
}

TEST_F(FrameMenusTest, FilledMenusHoldTheirCommandsAndUnbuiltOnesAreDisabled)
{
    m_app->OnFileNew();
    struct Menu {
        int index;
        std::vector<std::pair<UINT, QString>> items;
    } const menus[] = {
        {4,
         {{ID_SPECIAL_CHANGE_TEXT, "Replace text"},
          {ID_SERIAL_NEXT, "Serial number +1"},
          {ID_SERIAL_PREVIOUS, "Serial number -1"},
          {ID_SERIAL_RESET, "Reset serial numbers"},
          {ID_SQL_TEXT_RESET, "Reset database texts"},
          {ID_SET_HOTKEY, "Set quick-print button"}}},
        {6, {{ID_AXIS_MOVE_TEST, "Rotary axis motion test"}}},
        {7,
         {{ID_LASER_MARK, "Mark\tF2"},
          {ID_MULTI_REDLIGHT, "Red light\tF1"},
          {ID_MARK_PARAM, "Marking parameters\tF3"},
          {ID_MARK_ROTATE, "Rotary angle marking"},
          {ID_MARK_EXTAXIS, "Rotary split marking"},
          {ID_MARK_TEXT, "Rotary text marking"},
          {ID_MARK_RING, "Ring marking"},
          {ID_MARK_SUPER_RULER, "Super ruler marking"},
          {ID_MARK_CUT, "Block marking"},
          {ID_MARK_MOVE, "Moving marking"},
          {ID_MARK_PROJECT, "Projection marking"},
          {ID_MARK_FILES, "Multi-document marking"},
          {ID_MARK_MATERIAL, "Material assistant"},
          {ID_TCP_MARK_SERVER, "Remote marking server"},
          {ID_DEVICE_MANAGER, "Device management"},
          {ID_FIRMWARE_UPGRADE, "Firmware update"}}},
        {9, {{ID_CALIB_NINE, "Nine-point calibration"}, {ID_CALIB_GRID, "Grid calibration"}}},
    };
    for (const Menu& m : menus) {
        const std::vector<QAction*> items = Items(m.index);
        ASSERT_EQ(m.items.size(), items.size()) << m.index;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(m.items[i].first, kvt::GetActionCommand(items[i]));
            EXPECT_EQ(m.items[i].second, items[i]->text());
            // Their handlers are not built yet; without a card the mark
            // and red-light items are off, the marking parameters and the
            // remote server's settings, the device manager, the material
            // assistant, the axis settings, multi-document and moving
            // marking, the marks on the axes and nine-point calibration open.
            const UINT openIds[] = {ID_MARK_PARAM,     ID_TCP_MARK_SERVER, ID_DEVICE_MANAGER, ID_MARK_MATERIAL,
                                    ID_AXIS_MOVE_TEST, ID_MARK_FILES,      ID_MARK_MOVE,      ID_MARK_ROTATE,
                                    ID_MARK_EXTAXIS,   ID_MARK_TEXT,       ID_MARK_RING,      ID_MARK_SUPER_RULER,
                                    ID_MARK_CUT,       ID_MARK_PROJECT,    ID_CALIB_NINE};
            const bool open = std::find(std::begin(openIds), std::end(openIds), m.items[i].first) != std::end(openIds);
            EXPECT_EQ(open, items[i]->isEnabled()) << m.items[i].first;
        }
    }
    // The window menu shows and hides the bars (the focusing item goes
    // without the range finder) and opens the windows dialog, all enabled.
    std::vector<UINT> ids;
    for (QAction* a : Items(8)) {
        ids.push_back(kvt::GetActionCommand(a));
        EXPECT_TRUE(a->isEnabled()) << ids.back();
    }
    EXPECT_EQ(
        std::vector<UINT>({ID_VIEW_TOOLBAR, IDW_TOOLBAR_DRAW, ID_PANE_OBJTOOLBAR, IDW_TOOLBAR_ZOOM, IDW_TOOLBAR_ASSIST,
                           IDW_TOOLBAR_ALIGN, IDW_TOOLBAR_NODEEDIT, ID_PANE_OBJLIST, ID_PANE_OBJPROP, ID_PANE_MARKOPR,
                           ID_PANE_MARKMCD, ID_VIEW_STATUS_BAR, UINT(ID_WINDOW_MANAGER)}),
        ids);
    // The help items take their texts from the language table.
    QStringList help;
    for (QAction* a : Items(10))
        help << a->text();
    EXPECT_EQ(QStringList({"Help document", "About", "Lock workspace layout", "Reset workspace layout\tCtrl+Alt+R"}),
              help);
    // The no-document menu has the axis and calibration menus too.
    CloseDocument(m_frame->GetAllDocs().front());
    ASSERT_EQ(1u, Items(2).size());
    EXPECT_EQ(46011u, kvt::GetActionCommand(Items(2)[0]));
    EXPECT_EQ(2u, Items(4).size());
}

TEST_F(FrameMenusTest, ToolbarContextMenuListsTheBarsAndTogglesThem)
{
    // With a document its frame is asked first; the bars are the main frame's.
    m_app->OnFileNew();
    QMainWindow* mw = m_frame->GetMainWindow();
    auto* zoom = qobject_cast<QToolBar*>(m_frame->m_wndZoomBar.GetWidget());
    ASSERT_NE(nullptr, zoom);
    ASSERT_TRUE(m_frame->m_wndZoomBar.IsVisible());
    std::vector<std::pair<UINT, std::wstring>> shown;
    UINT choice = 0;
    kvt::SetPopupMenuHandler([&](const kvt::PopupMenuRequest& r) {
        shown = r.items;
        return choice;
    });
    // A right click on the standard toolbar, as the window gets it.
    auto* standard = qobject_cast<QToolBar*>(m_frame->m_wndToolBar.GetWidget());
    ASSERT_NE(nullptr, standard);
    auto rightClick = [&] {
        const QPoint at = standard->mapTo(mw, standard->rect().center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, mw->mapToGlobal(at));
        QCoreApplication::sendEvent(mw, &event);
        kvt::PumpMessages();
    };
    rightClick();
    std::vector<UINT> ids;
    for (const auto& [id, text] : shown)
        ids.push_back(id);
    // Every toolbar and pane; the focusing pane only with the range finder.
    EXPECT_EQ(std::vector<UINT>({ID_VIEW_TOOLBAR, IDW_TOOLBAR_DRAW, ID_PANE_OBJTOOLBAR, IDW_TOOLBAR_ZOOM,
                                 IDW_TOOLBAR_ASSIST, IDW_TOOLBAR_ALIGN, IDW_TOOLBAR_NODEEDIT, ID_PANE_OBJLIST,
                                 ID_PANE_OBJPROP, ID_PANE_MARKOPR, ID_PANE_MARKMCD, ID_VIEW_STATUS_BAR}),
              std::vector<UINT>(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 12)));
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 32056u), ids.end());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(L"System toolbar", shown[0].second);

    // Each choice, in turn, and the visibility of the bars it touches after it.
    CBasePane* zoomBar = &m_frame->m_wndZoomBar;
    CBasePane* drawBar = &m_frame->m_wndDrawBar;
    CBasePane* toolPane = &m_frame->m_paneObjToolBar;
    struct Step {
        UINT choice;
        std::vector<std::pair<CBasePane*, bool>> visible;
    } const steps[] = {
        {IDW_TOOLBAR_ZOOM, {{zoomBar, false}}},
        {IDW_TOOLBAR_ZOOM, {{zoomBar, true}}},
        // The drawing toolbar and the drawing-tool pane take turns.
        {IDW_TOOLBAR_DRAW, {{drawBar, true}, {toolPane, false}}},
        {ID_PANE_OBJTOOLBAR, {{toolPane, true}, {drawBar, false}}},
        // The status bar goes through the window layer's own bar command.
        {ID_VIEW_STATUS_BAR, {{&m_frame->m_wndStatusBar, false}}},
    };
    EXPECT_FALSE(drawBar->IsVisible());
    for (const Step& step : steps) {
        choice = step.choice;
        rightClick();
        for (const auto& [bar, visible] : step.visible)
            EXPECT_EQ(visible, bar->IsVisible() != FALSE) << step.choice;
    }
    EXPECT_TRUE(zoom->isVisible());

    // A click inside the document area is no bar: no menu.
    shown.clear();
    const QPoint inside = mw->centralWidget()->geometry().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, mw->mapToGlobal(inside));
    QCoreApplication::sendEvent(mw, &event);
    EXPECT_TRUE(shown.empty());
}

TEST_F(FrameMenusTest, WindowsDialogListsTheDocumentsAndClosesOne)
{
    m_app->OnFileNew();
    m_app->OnFileNew();
    std::vector<CDocument*> docs = m_frame->GetAllDocs();
    ASSERT_EQ(2u, docs.size());
    const std::vector<CString> titles{docs[0]->GetTitle(), docs[1]->GetTitle()};
    std::vector<CString> listed;
    size_t afterClose = 99;
    kvt::SetModalDialogHook([&](CDialog* dlg) {
        auto* wm = dynamic_cast<CWindowsManagerDialog*>(dlg);
        ASSERT_NE(nullptr, wm);
        auto* list = dynamic_cast<CListBox*>(wm->GetDlgItem(CWindowsManagerDialog::IDC_WINDOWS_LIST));
        ASSERT_NE(nullptr, list);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            listed.push_back(text);
        }
        list->SetCurSel(0);
        wm->SendMessage(WM_COMMAND, MAKEWPARAM(CWindowsManagerDialog::IDC_CLOSE_WINDOW, BN_CLICKED), 0);
        afterClose = size_t(list->GetCount());
        // Activating the one left ends the dialog.
        list->SetCurSel(0);
        wm->SendMessage(WM_COMMAND, MAKEWPARAM(CWindowsManagerDialog::IDC_ACTIVATE, BN_CLICKED), 0);
        EXPECT_TRUE(wm->IsEnded());
    });
    m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_MANAGER, 0), 0);
    kvt::PumpMessages();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(CStringA(titles[0]), CStringA(listed[0]));
    EXPECT_EQ(CStringA(titles[1]), CStringA(listed[1]));
    EXPECT_EQ(1u, afterClose);
    ASSERT_EQ(1u, m_frame->GetAllDocs().size());
    EXPECT_EQ(docs[1], m_frame->GetAllDocs().front());
    EXPECT_EQ(docs[1], m_frame->GetActiveDoc());
}

}  // namespace

namespace {

// The frame going with documents open takes their frames along without
// activating one after the other on a half-destroyed frame.
TEST_F(FrameMenusTest, FrameGoingWithDocumentsOpenTakesTheirFramesAlong)
{
    m_app->OnFileNew();
    m_app->OnFileNew();
    ASSERT_EQ(2u, m_frame->GetChildFrames().size());
    m_frame->DestroyWindow();
    kvt::PumpMessages();
    EXPECT_EQ(nullptr, m_frame->m_hWnd);
}

}  // namespace
