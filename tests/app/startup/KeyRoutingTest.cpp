/*
 * Checks where key presses and mouse wheel messages go: to the shortcut manager, to a dialog, or
 * to the text field being typed in. CKeyStartup replaces the shortcut manager and records what
 * reaches it in g_keys, while two test dialogs record their calls in g_dialogKeys. Some tests hand
 * a built MSG straight to PreTranslateMessage; another types through Qt's own event path, so that
 * the real focus and widgets take part. The fixture installs the replacement and the app, and
 * tests call MakeFrame when they need a main window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "AppStartup.h"
#include "DialogEx.h"
#include "DialogTemplate.h"
#include "Document.h"
#include "MDIChildWndEx.h"
#include "MDIFrameWndEx.h"
#include "MFCToolBar.h"
#include "MultiDocTemplate.h"
#include "OrvCADApp.h"
#include "View.h"

namespace {

// One call the replaced shortcut manager received, with the routing's view of whether an edit
// field had the focus.
struct KeyCall {
    WORD key;
    bool isEdit;
};
std::vector<KeyCall> g_keys;
// The answer the replaced manager gives for every key: true makes it consume whatever reaches it,
// so a key that gets there by mistake is lost to its text field and the test notices.
bool g_handled = false;
std::vector<std::string> g_dialogKeys;

constexpr UINT IDD_TEST_KEYS = 9901;
constexpr int IDC_TEST_EDIT = 100;

// The document template creates documents and views from their runtime classes, which is why these
// empty types need the DYNCREATE macros.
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
    // Notes that the message came by and returns FALSE, leaving it to be handled further;
    // CDlgMoveMark below returns TRUE and so claims it. The two answers let a test see whose
    // result the app passes on.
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
    // Any function other than these two gets 0, meaning no key is bound to it.
    WORD ShortCutKeyOfFunc(UINT funcId) override { return funcId == 0x5000 ? 'N' : funcId == 0x501F ? 'Q' : 0; }
};

class KeyRoutingTest : public ::testing::Test {
protected:
    // The recorders are globals that outlive a test, so they are emptied here; otherwise the exact
    // counts would depend on the test order.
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
    // Kept out of SetUp because one test first needs the app without a main window. A failed
    // ASSERT in here leaves this helper but not the calling test.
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
    // The order matters: documents close while their frame still exists, then the app drops its
    // pointer to the frame, which this fixture owns, and the frame goes before the app. The
    // startup hook is removed before the fixture, whose member it points to, is destroyed.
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
    // Builds a key press message for the window without sending it; a null window gives a message
    // with no target.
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
    // The manager would consume all four keys, so the FALSE for 'A' and F1 must come from the
    // routing, which holds them back while no document is open.
    for (WORD vk : {(WORD)'A', (WORD)'N', (WORD)VK_F1, (WORD)'Q'}) {
        MSG m = Key(frame.get(), vk);
        EXPECT_EQ(vk == 'N' || vk == 'Q', app->PreTranslateMessage(&m) != FALSE) << vk;
    }
    ASSERT_EQ(2u, g_keys.size());
    EXPECT_EQ('N', g_keys[0].key);
    EXPECT_EQ('Q', g_keys[1].key);
}

TEST_F(KeyRoutingTest, KeysReachTheShortcutsFromTheViewButStayInDialogsAndEdits)
{
    MakeFrame();
    app->OnFileNew();
    ASSERT_NE(nullptr, frame->GetActiveDocument());
    CView* view = frame->MDIGetActive()->GetActiveView();
    ASSERT_NE(nullptr, view);

    // From the view: consumed by the shortcut manager.
    g_handled = true;
    // This first key raises the count to 1; the checks below expect it to stay there while keys go
    // to dialogs.
    MSG m = Key(view, 'C');
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    ASSERT_EQ(1u, g_keys.size());
    EXPECT_FALSE(g_keys[0].isEdit);

    // In a dialog's edit field the shortcut manager never sees the key; the
    // dialog's own handling decides (the key stays with the edit).
    CPlainDlg plain;
    ASSERT_TRUE(plain.Create(IDD_TEST_KEYS, frame.get()));
    CWnd* edit = plain.GetDlgItem(IDC_TEST_EDIT);
    ASSERT_NE(nullptr, edit);
    m = Key(edit, 'C');
    // FALSE is the dialog's own answer handed on: the key goes on to the edit field, though
    // g_handled is still true.
    EXPECT_FALSE(app->PreTranslateMessage(&m));
    EXPECT_EQ(1u, g_keys.size());
    EXPECT_EQ(std::vector<std::string>{"plain"}, g_dialogKeys);

    CDlgMoveMark special;
    ASSERT_TRUE(special.Create(IDD_TEST_KEYS, frame.get()));
    m = Key(special.GetDlgItem(IDC_TEST_EDIT), 'C');
    // Same key and same kind of field, but this dialog claims the message, and the app must report
    // it as handled.
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    EXPECT_EQ(2u, g_dialogKeys.size());
    EXPECT_EQ("special", g_dialogKeys.back());
    EXPECT_EQ(1u, g_keys.size());  // the shortcut manager never saw it

    plain.DestroyWindow();
    special.DestroyWindow();
}

// Typed for real into the Save As dialog's file-name field, into a modal
// dialog's edit, combo and spin boxes and into an edit field of a pane,
// while every key would be a shortcut: each keeps its keys.
TEST_F(KeyRoutingTest, DialogsAndTextFieldsKeepTheirKeys)
{
    MakeFrame();
    app->OnFileNew();
    ASSERT_NE(nullptr, frame->GetActiveDocument());
    g_handled = true;
    QWidget* main = frame->GetWidget()->window();
    main->activateWindow();

    // Types "abc cbax", takes the "x" back with Left and Delete, then
    // replaces everything after Ctrl+A.
    auto type = [](QWidget* w) {
        QTest::keyClicks(w, QStringLiteral("abc cbax"));
        QTest::keyClick(w, Qt::Key_Left);
        QTest::keyClick(w, Qt::Key_Delete);
        // Read through the property system, so the same steps serve any widget that has a "text"
        // property.
        const QString before = w->property("text").isValid() ? w->property("text").toString() : QString();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QStringLiteral("c"));
        return before;
    };

    {
        QFileDialog dlg(main, QStringLiteral("Save As"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The platform's own dialog has no Qt widgets inside, and the file name field could not be
        // found in it.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        QString typed, after;
        // exec() blocks until the dialog closes, so the typing is queued first and runs inside the
        // dialog's event loop. The reject at its end runs even when the field is not found: the
        // test then fails on empty texts instead of hanging.
        QTimer::singleShot(0, &dlg, [&] {
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name) {
                name->setFocus();
                typed = type(name);
                after = name->text();
            }
            dlg.reject();
        });
        dlg.exec();
        EXPECT_EQ(QStringLiteral("abc cba"), typed);
        EXPECT_EQ(QStringLiteral("c"), after);
    }

    {
        QDialog dlg(main);
        auto* edit = new QLineEdit(&dlg);
        auto* combo = new QComboBox(&dlg);
        combo->setEditable(true);
        auto* spin = new QSpinBox(&dlg);
        spin->setRange(0, 1000);
        new QVBoxLayout(&dlg);
        for (QWidget* w : {(QWidget*)edit, (QWidget*)combo, (QWidget*)spin})
            dlg.layout()->addWidget(w);
        QStringList typed;
        QTimer::singleShot(0, &dlg, [&] {
            // An editable combo box is typed into through its inner line edit, which is the widget
            // that holds the text.
            for (QWidget* w : {(QWidget*)edit, (QWidget*)combo->lineEdit()}) {
                w->setFocus();
                typed << type(w);
            }
            // A spin box takes digits, so it gets its own steps: Ctrl+A and "12" replace the
            // value, Left and Delete remove the "2", and 1 remains.
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, QStringLiteral("12"));
            QTest::keyClick(spin, Qt::Key_Left);
            QTest::keyClick(spin, Qt::Key_Delete);
            dlg.reject();
        });
        dlg.exec();
        EXPECT_EQ((QStringList{QStringLiteral("abc cba"), QStringLiteral("abc cba")}), typed);
        EXPECT_EQ(QStringLiteral("c"), edit->text());
        EXPECT_EQ(QStringLiteral("c"), combo->currentText());
        EXPECT_EQ(1, spin->value());
    }

    // An edit field in the main window (a pane's) keeps its keys too; the
    // view beside it still feeds the shortcuts.
    CPlainDlg paneDlg;
    ASSERT_TRUE(paneDlg.Create(IDD_TEST_KEYS, frame.get()));
    auto* paneEdit = qobject_cast<QLineEdit*>(paneDlg.GetDlgItem(IDC_TEST_EDIT)->GetWidget());
    ASSERT_NE(nullptr, paneEdit);
    // Makes the dialog's window an ordinary child inside the main window, as a pane is. Changing
    // the parent hides a widget, hence the show() after it; the check below confirms that the edit
    // field now belongs to the main window.
    paneDlg.GetWidget()->setParent(frame->GetMainWindow()->centralWidget(), Qt::Widget);
    paneDlg.GetWidget()->show();
    ASSERT_EQ(main, paneEdit->window());
    EXPECT_EQ(QStringLiteral("abc cba"), type(paneEdit));
    EXPECT_EQ(QStringLiteral("c"), paneEdit->text());
    // Covers everything typed so far, in the dialogs as well as the pane: no key reached the
    // shortcut manager.
    EXPECT_TRUE(g_keys.empty());

    QWidget* view = frame->MDIGetActive()->GetActiveView()->GetWidget();
    // The counterpart: the same letter pressed in the view does arrive, so the empty list above is
    // not due to a routing that never works.
    QTest::keyClick(view, Qt::Key_C);
    ASSERT_EQ(1u, g_keys.size());
    EXPECT_EQ('C', g_keys[0].key);
    paneDlg.DestroyWindow();
}

TEST_F(KeyRoutingTest, WheelGoesToTheActiveViewUnlessOverADialog)
{
    MakeFrame();
    app->OnFileNew();
    CView* view = frame->MDIGetActive()->GetActiveView();
    ASSERT_NE(nullptr, view);
    CMFCToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame.get()));
    // A wheel turn of one notch, 120 in the high word, aimed at the toolbar. The routing changes
    // the target inside the message itself, so the test looks at m.hwnd afterwards and ignores the
    // return value.
    MSG m{bar.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, 0, {0, 0}};
    app->PreTranslateMessage(&m);
    EXPECT_EQ(view->m_hWnd, m.hwnd);

    CPlainDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_KEYS, frame.get()));
    CWnd* edit = dlg.GetDlgItem(IDC_TEST_EDIT);
    // Over a dialog's field the target must stay as it was, even though a view is active that
    // could take the wheel.
    m = MSG{edit->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, 0, {0, 0}};
    app->PreTranslateMessage(&m);
    EXPECT_EQ(edit->m_hWnd, m.hwnd);
    dlg.DestroyWindow();
}

}  // namespace
