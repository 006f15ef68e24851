// The workspace state of the main frame: the user-defined toolbars are part
// of it and come back, with their buttons and places, at the next start.
#include "WinAppEx.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>

#include "DockablePane.h"
#include "MDIFrameWndEx.h"
#include "MFCToolBar.h"

namespace {

constexpr UINT kFirstUserBar = 59432;
constexpr UINT kLastUserBar = 59441;
const wchar_t* const kSection = L"KvtApp_5.2";

class CUserBarsFrame : public CMDIFrameWndEx {
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWndEx::OnCreate(lpcs) == -1)
            return -1;
        InitUserToolbars(nullptr, kFirstUserBar, kLastUserBar);
        return 0;
    }
    CMFCToolBar* NewBar(const wchar_t* name)
    {
        return reinterpret_cast<CMFCToolBar*>(OnToolbarCreateNew(0, reinterpret_cast<LPARAM>(name)));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CUserBarsFrame, CMDIFrameWndEx)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A frame with panes as the program's: two in a column, one hidden, one
// tabbed with another; withExtra adds a pane an other build might have.
class CPanesFrame : public CUserBarsFrame {
public:
    explicit CPanesFrame(bool withExtra = false) : m_bExtra(withExtra) {}
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CUserBarsFrame::OnCreate(lpcs) == -1)
            return -1;
        m_bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, 31001);
        const RECT r{0, 0, 200, 300};
        const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT;
        for (UINT i = 0; i < m_panes.size(); ++i)
            if (i < 4 || m_bExtra)
                m_panes[i].Create(L"Pane", this, r, TRUE, 32050 + i, style);
        for (UINT i = 0; i < 4; ++i)
            DockPane(&m_panes[i]);
        if (m_bExtra)
            DockPane(&m_panes[4]);
        m_panes[1].DockToWindow(&m_panes[0], CBRS_ALIGN_BOTTOM);
        m_panes[3].AttachToTabWindow(&m_panes[2]);
        return 0;
    }
    std::array<CDockablePane, 5> m_panes;
    CMFCToolBar m_bar;
    bool m_bExtra;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPanesFrame, CUserBarsFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A frame whose bars and panes are Qt's own, as wide as a large screen
// lays them out: four full bars on top, three panes that keep their width.
class CWideFrame : public CMDIFrameWndEx {
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWndEx::OnCreate(lpcs) == -1)
            return -1;
        QMainWindow* mw = GetMainWindow();
        for (int i = 0; i < 4; ++i) {
            auto* bar = new QToolBar(mw);
            bar->setObjectName(QStringLiteral("bar%1").arg(i));
            for (int k = 0; k < 12; ++k)
                bar->addAction(QStringLiteral("Button %1").arg(k));
            mw->addToolBar(Qt::TopToolBarArea, bar);
        }
        for (int i = 0; i < 3; ++i) {
            auto* dock = new QDockWidget(QStringLiteral("Pane %1").arg(i), mw);
            dock->setObjectName(QStringLiteral("pane%1").arg(i));
            auto* inner = new QWidget;
            inner->setMinimumSize(250, 200);
            dock->setWidget(inner);
            mw->addDockWidget(i == 0 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
        }
        return 0;
    }
    QToolBar* Bar(int i) const { return GetMainWindow()->findChild<QToolBar*>(QStringLiteral("bar%1").arg(i)); }
    QDockWidget* Pane(int i) const { return GetMainWindow()->findChild<QDockWidget*>(QStringLiteral("pane%1").arg(i)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWideFrame, CMDIFrameWndEx)
ON_WM_CREATE()
END_MESSAGE_MAP()

class CDropsApp : public CWinAppEx {
public:
    void OnStateDropped(LPCTSTR lpszReason) override { m_reasons.push_back(lpszReason); }
    std::vector<std::wstring> m_reasons;
};

// Each test keeps its workspace state in a settings folder of its own.
class WinAppExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }
    QTemporaryDir m_settingsDir;
};

std::vector<UINT> Ids(const CMFCToolBar& bar)
{
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    return ids;
}

TEST_F(WinAppExTest, UserToolbarsComeBackWithTheirButtonsAfterARestart)
{
    CWinAppEx app;
    app.m_strStateSection = kSection;

    {
        CUserBarsFrame frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        CMFCToolBar* mine = frame.NewBar(L"Mine");
        CMFCToolBar* other = frame.NewBar(L"Other");
        ASSERT_NE(nullptr, mine);
        ASSERT_NE(nullptr, other);
        mine->InsertButton(CMFCToolBarButton(40301, -1, L"First"));
        mine->InsertSeparator();
        mine->InsertButton(CMFCToolBarButton(40302, -1, L"Second"));
        mine->EnableCustomizeButton(TRUE, 126, L"Customize...");
        other->InsertButton(CMFCToolBarButton(40303, -1, L"Third"));
        frame.ShowPane(other, FALSE, FALSE, FALSE);
        ASSERT_TRUE(app.SaveState());
        frame.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    {
        // Rows a damaged or foreign state may hold: an id outside the range,
        // a second bar with an id already taken, and a count far beyond
        // the rows there are (read in bounded time).
        QSettings s;
        s.beginGroup(QString::fromWCharArray(kSection));
        s.beginWriteArray(QStringLiteral("UserToolbars"), 4);
        s.setArrayIndex(2);
        s.setValue(QStringLiteral("Id"), 12);
        s.setArrayIndex(3);
        s.setValue(QStringLiteral("Id"), kFirstUserBar);
        s.setValue(QStringLiteral("Name"), QStringLiteral("Twice"));
        s.setValue(QStringLiteral("Buttons"), QStringList{QStringLiteral("x"), QStringLiteral("40304")});
        s.endArray();
        s.setValue(QStringLiteral("UserToolbars/size"), INT_MAX);
    }

    // The next start.
    CUserBarsFrame frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    CMFCToolBar* mine = frame.GetUserToolBarByIndex(0);
    CMFCToolBar* other = frame.GetUserToolBarByIndex(1);
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, frame.GetUserToolBarByIndex(2));
    EXPECT_EQ(CStringA("Mine"), CStringA(mine->GetWindowTextString()));
    EXPECT_TRUE(mine->IsUserDefined());
    // The customise button is the frame's to add again, not a saved button.
    EXPECT_EQ(std::vector<UINT>({40301, ID_SEPARATOR, 40302}), Ids(*mine));
    EXPECT_EQ(CStringA("Second"), CStringA(mine->GetButtonText(2)));
    EXPECT_TRUE(mine->IsVisible());
    EXPECT_EQ(CStringA("Other"), CStringA(other->GetWindowTextString()));
    EXPECT_EQ(std::vector<UINT>({40303}), Ids(*other));
    // Its place and visibility came back with the rest of the layout.
    EXPECT_FALSE(other->IsVisible());
    // A new bar takes the next free id.
    CMFCToolBar* third = frame.NewBar(L"Third");
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(int(kFirstUserBar + 2), third->GetDlgCtrlID());

    app.CleanState();
    frame.DestroyWindow();
}

// The next start after a maximised session with user toolbars and hidden
// panes: the frame re-docks a pane the layout already placed (as the main
// frame does) and shows itself maximised; nothing may dangle (run under
// AddressSanitizer).
TEST_F(WinAppExTest, AMaximisedLayoutWithUserBarsAndHiddenPanesComesBackIntoANewFrame)
{
    CDropsApp app;
    app.m_strStateSection = kSection;
    {
        CPanesFrame frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        CMFCToolBar* mine = frame.NewBar(L"Mine");
        ASSERT_NE(nullptr, mine);
        mine->InsertButton(CMFCToolBarButton(40301, -1, L"First"));
        frame.ShowWindow(SW_SHOWMAXIMIZED);
        QApplication::processEvents();
        frame.m_panes[1].ShowPane(FALSE, FALSE, FALSE);
        frame.m_panes[3].ShowPane(FALSE, FALSE, FALSE);
        frame.ShowPane(&frame.m_bar, FALSE, FALSE, FALSE);
        QApplication::processEvents();
        ASSERT_TRUE(app.SaveState());
        frame.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    for (int start = 0; start < 2; ++start) {
        CPanesFrame frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        for (CDockablePane& pane : frame.m_panes)
            if (pane.m_hWnd)
                frame.DockPane(&pane);
        frame.ShowWindow(SW_SHOWMAXIMIZED);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QMainWindow* mw = frame.GetMainWindow();
        EXPECT_EQ(4, mw->findChildren<QDockWidget*>().size());
        EXPECT_TRUE(frame.m_panes[0].IsVisible());
        EXPECT_FALSE(frame.m_panes[1].IsVisible());
        EXPECT_TRUE(frame.m_panes[2].IsVisible());
        EXPECT_FALSE(frame.m_panes[3].IsVisible());
        EXPECT_FALSE(frame.m_bar.IsVisible());
        EXPECT_EQ(Qt::LeftDockWidgetArea, mw->dockWidgetArea(frame.m_panes[1].GetDockWidget()));
        ASSERT_NE(nullptr, frame.GetUserToolBarByIndex(0));
        // Shown again, the hidden panes are laid out without fault.
        frame.m_panes[1].ShowPane(TRUE, FALSE, FALSE);
        frame.m_panes[3].ShowPane(TRUE, FALSE, FALSE);
        QApplication::processEvents();
        EXPECT_TRUE(frame.m_panes[3].IsVisible());
        frame.m_panes[1].ShowPane(FALSE, FALSE, FALSE);
        frame.m_panes[3].ShowPane(FALSE, FALSE, FALSE);
        ASSERT_TRUE(app.SaveState());
        frame.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    EXPECT_TRUE(app.m_reasons.empty());
    app.CleanState();
}

// A layout saved on a large screen comes back into a frame that is to be
// shown maximised on a smaller one, and two bars are placed again before the
// frame is shown. The window is laid out from the layout it has then:
// nothing of the restored one may come back in its place, or a bar's freed
// layout item would be laid out (a crash at the show).
TEST_F(WinAppExTest, ABarPlacedAgainAfterAMaximisedRestoreIsLaidOutWhereItIsNow)
{
    CDropsApp app;
    app.m_strStateSection = kSection;
    {
        CWideFrame frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        QMainWindow* mw = frame.GetMainWindow();
        mw->resize(1800, 1200);
        frame.ShowWindow(SW_SHOWNORMAL);
        mw->resize(1800, 1200);
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            mw->resizeDocks({frame.Pane(i)}, {600}, Qt::Horizontal);
        QApplication::processEvents();
        ASSERT_TRUE(app.SaveState());
        frame.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    {
        // The placement of a window maximised from a small one.
        QMainWindow small;
        small.resize(700, 500);
        small.showMaximized();
        QApplication::processEvents();
        QSettings().setValue(QString::fromWCharArray(kSection) + QStringLiteral("/Geometry"), small.saveGeometry());
    }
    CWideFrame frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    app.m_pMainWnd = &frame;
    QMainWindow* mw = frame.GetMainWindow();
    ASSERT_TRUE(mw->isMaximized());
    mw->addToolBar(Qt::TopToolBarArea, frame.Bar(2));
    mw->addToolBar(Qt::BottomToolBarArea, frame.Bar(3));
    frame.ShowWindow(SW_SHOWMAXIMIZED);
    QApplication::processEvents();
    EXPECT_TRUE(mw->isMaximized());
    EXPECT_EQ(Qt::TopToolBarArea, mw->toolBarArea(frame.Bar(2)));
    EXPECT_EQ(Qt::BottomToolBarArea, mw->toolBarArea(frame.Bar(3)));
    EXPECT_TRUE(app.m_reasons.empty());
    frame.DestroyWindow();
    app.m_pMainWnd = nullptr;
    app.CleanState();
}

// A state that does not fit this build's frame is dropped whole and
// reported; the frame keeps its default layout and the next save is clean.
TEST_F(WinAppExTest, DamagedOrForeignStatesAreDroppedAndTheDefaultLayoutKept)
{
    // A real layout of a frame with one pane more, all panes hidden.
    QVariant foreignState, foreignWidgets, ownState, ownWidgets;
    for (bool extra : {true, false}) {
        CWinAppEx app;
        app.m_strStateSection = kSection;
        CPanesFrame frame(extra);
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        for (CDockablePane& pane : frame.m_panes)
            if (pane.m_hWnd)
                pane.ShowPane(FALSE, FALSE, FALSE);
        ASSERT_TRUE(app.SaveState());
        QSettings s;
        s.beginGroup(QString::fromWCharArray(kSection));
        (extra ? foreignState : ownState) = s.value(QStringLiteral("WindowState"));
        (extra ? foreignWidgets : ownWidgets) = s.value(QStringLiteral("Widgets"));
        frame.DestroyWindow();
        app.CleanState();
    }
    QByteArray cut = ownState.toByteArray();
    cut.chop(cut.size() / 2);
    QByteArray flipped = ownState.toByteArray();
    for (int i = 0; i < flipped.size(); i += 3)
        flipped[i] = char(flipped[i] ^ 0x5a);

    struct Case {
        const char* what;
        QVariant state, widgets, geometry;
    } cases[] = {
        {"another build's layout", foreignState, foreignWidgets, {}},
        {"a layout saved without its names", ownState, {}, {}},
        {"a cut blob", cut, ownWidgets, {}},
        {"a scrambled blob", flipped, ownWidgets, {}},
        {"not a layout at all", QByteArray("\x00\x00\x00\xff garbage", 12), ownWidgets, {}},
        {"a placement of something else", ownState, ownWidgets, QByteArray("\x12\x34\x56\x78 placement")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSettings s;
            s.beginGroup(QString::fromWCharArray(kSection));
            s.setValue(QStringLiteral("WindowState"), c.state);
            if (c.widgets.isValid())
                s.setValue(QStringLiteral("Widgets"), c.widgets);
            if (c.geometry.isValid())
                s.setValue(QStringLiteral("Geometry"), c.geometry);
        }
        CDropsApp app;
        app.m_strStateSection = kSection;
        CPanesFrame frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        frame.ShowWindow(SW_SHOWMAXIMIZED);
        QApplication::processEvents();
        EXPECT_EQ(1u, app.m_reasons.size());
        // The default layout: every pane shown, none placed by the state.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(frame.m_panes[i].IsVisible()) << i;
        EXPECT_FALSE(QSettings().contains(QString::fromWCharArray(kSection) + QStringLiteral("/WindowState")));
        frame.DestroyWindow();
        app.m_pMainWnd = nullptr;
        app.CleanState();
    }
}

}  // namespace
