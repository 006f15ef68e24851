#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DialogEx.h"
#include "DialogTemplate.h"
#include "Document.h"
#include "MDIChildWndEx.h"
#include "MDIFrameWndEx.h"
#include "MFCToolBar.h"
#include "MultiDocTemplate.h"
#include "OrvCADApp.h"
#include "AppStartup.h"
#include "View.h"

namespace {

struct KeyCall {
    WORD key;
    bool isEdit;
};
std::vector<KeyCall> g_keys;
bool g_handled = false;
std::vector<std::string> g_dialogKeys;

constexpr UINT IDD_TEST_KEYS = 9901;
constexpr int IDC_TEST_EDIT = 100;

class CKeyDoc : public CDocument {
    DECLARE_DYNCREATE(CKeyDoc)
};
IMPLEMENT_DYNCREATE(CKeyDoc, CDocument)

class CKeyView : public CView {
    DECLARE_DYNCREATE(CKeyView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CKeyView, CView)

// An ordinary dialog and one of the special-marking dialogs (by class name).
class CPlainDlg : public CDialogEx {
    DECLARE_DYNAMIC(CPlainDlg)
public:
    CPlainDlg() : CDialogEx(IDD_TEST_KEYS) {}
    BOOL PreTranslateMessage(MSG*) override
    {
        g_dialogKeys.push_back("plain");
        return FALSE;
    }
};
IMPLEMENT_DYNAMIC(CPlainDlg, CDialogEx)

class CDlgMoveMark : public CDialogEx {
    DECLARE_DYNAMIC(CDlgMoveMark)
public:
    CDlgMoveMark() : CDialogEx(IDD_TEST_KEYS) {}
    BOOL PreTranslateMessage(MSG*) override
    {
        g_dialogKeys.push_back("special");
        return TRUE;
    }
};
IMPLEMENT_DYNAMIC(CDlgMoveMark, CDialogEx)

// The frame's shortcut manager as the routing sees it: 'N' is bound to
// new file, 'Q' to exit.
class CKeyStartup : public CAppStartup {
public:
    bool ShortCutProcessKey(WORD key, bool, bool, bool, bool focusIsEdit) override
    {
        g_keys.push_back({key, focusIsEdit});
        return g_handled;
    }
    WORD ShortCutKeyOfFunc(UINT funcId) override { return funcId == 0x5000 ? 'N' : funcId == 0x501F ? 'Q' : 0; }
};

class KeyRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        kvt::RegisterDialogTemplate(IDD_TEST_KEYS,
                                    {L"keys", 200, 100, {{kvt::CtrlKind::Edit, IDC_TEST_EDIT, 10, 10, 150, 24, L""}}});
        g_keys.clear();
        g_dialogKeys.clear();
        g_handled = false;
        app = std::make_unique<COrvCADApp>();
        kvt::app::InstallAppStartup(&startup);
    }
    void MakeFrame()
    {
        frame = std::make_unique<CMDIFrameWndEx>();
        ASSERT_TRUE(frame->LoadFrame(110));
        frame->ShowWindow(SW_SHOW);
        app->m_pMainWnd = frame.get();
        tmpl =
            new CMultiDocTemplate(111, RUNTIME_CLASS(CKeyDoc), RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CKeyView));
        app->AddDocTemplate(tmpl);
    }
    void TearDown() override
    {
        if (app && frame) {
            app->CloseAllDocuments(TRUE);
            app->m_pMainWnd = nullptr;
        }
        frame.reset();
        app.reset();
        kvt::app::InstallAppStartup(nullptr);
    }
    MSG Key(CWnd* pWnd, WORD vk) { return MSG{pWnd ? pWnd->m_hWnd : nullptr, WM_KEYDOWN, vk, 0, 0, {0, 0}}; }

    CKeyStartup startup;
    std::unique_ptr<COrvCADApp> app;
    std::unique_ptr<CMDIFrameWndEx> frame;
    CMultiDocTemplate* tmpl = nullptr;
};

TEST_F(KeyRoutingTest, WithoutADocumentOnlyTheNewAndExitKeysAreShortcuts)
{
    MSG none = Key(nullptr, 'N');
    EXPECT_FALSE(app->PreTranslateMessage(&none));  // no main frame yet
    EXPECT_TRUE(g_keys.empty());

    MakeFrame();
    g_handled = true;
    for (WORD vk : {(WORD)'A', (WORD)'N', (WORD)VK_F1, (WORD)'Q'}) {
        MSG m = Key(frame.get(), vk);
        EXPECT_EQ(vk == 'N' || vk == 'Q', app->PreTranslateMessage(&m) != FALSE) << vk;
    }
    ASSERT_EQ(2u, g_keys.size());
    EXPECT_EQ('N', g_keys[0].key);
    EXPECT_EQ('Q', g_keys[1].key);
}

TEST_F(KeyRoutingTest, KeysReachTheShortcutsFirstExceptInSpecialMarkingDialogs)
{
    MakeFrame();
    app->OnFileNew();
    ASSERT_NE(nullptr, frame->GetActiveDocument());

    CPlainDlg plain;
    ASSERT_TRUE(plain.Create(IDD_TEST_KEYS, frame.get()));
    CWnd* edit = plain.GetDlgItem(IDC_TEST_EDIT);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(CString(L"Edit"), edit->GetClassName());

    // Consumed by the shortcut manager, which learns the focus is in an edit.
    g_handled = true;
    MSG m = Key(edit, 'C');
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    ASSERT_EQ(1u, g_keys.size());
    EXPECT_TRUE(g_keys[0].isEdit);
    EXPECT_TRUE(g_dialogKeys.empty());

    // Not consumed: the dialog's own handling decides (the key stays with the edit).
    g_handled = false;
    m = Key(edit, 'D');
    EXPECT_FALSE(app->PreTranslateMessage(&m));
    EXPECT_EQ(std::vector<std::string>{"plain"}, g_dialogKeys);

    CDlgMoveMark special;
    ASSERT_TRUE(special.Create(IDD_TEST_KEYS, frame.get()));
    g_handled = true;
    m = Key(special.GetDlgItem(IDC_TEST_EDIT), 'C');
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    EXPECT_EQ(2u, g_dialogKeys.size());
    EXPECT_EQ("special", g_dialogKeys.back());
    EXPECT_EQ(2u, g_keys.size());  // the shortcut manager never saw it

    plain.DestroyWindow();
    special.DestroyWindow();
}

TEST_F(KeyRoutingTest, WheelGoesToTheActiveViewUnlessOverADialog)
{
    MakeFrame();
    app->OnFileNew();
    CView* view = frame->MDIGetActive()->GetActiveView();
    ASSERT_NE(nullptr, view);
    CMFCToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame.get()));
    MSG m{bar.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, 0, {0, 0}};
    app->PreTranslateMessage(&m);
    EXPECT_EQ(view->m_hWnd, m.hwnd);

    CPlainDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_KEYS, frame.get()));
    CWnd* edit = dlg.GetDlgItem(IDC_TEST_EDIT);
    m = MSG{edit->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, 0, {0, 0}};
    app->PreTranslateMessage(&m);
    EXPECT_EQ(edit->m_hWnd, m.hwnd);
    dlg.DestroyWindow();
}

}  // namespace
