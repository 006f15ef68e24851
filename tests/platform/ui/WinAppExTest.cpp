// The workspace state of the main frame: the user-defined toolbars are part
// of it and come back, with their buttons and places, at the next start.
#include "WinAppEx.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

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

std::vector<UINT> Ids(const CMFCToolBar& bar)
{
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    return ids;
}

TEST(WinAppExTest, UserToolbarsComeBackWithTheirButtonsAfterARestart)
{
    kvt::EnsureApplication();
    QTemporaryDir settingsDir;
    ASSERT_TRUE(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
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
        // Rows a damaged or foreign state may hold: an id outside the range
        // and a second bar with an id already taken.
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

}  // namespace
