/*
 * Drives dialogs and a frame without a user: a hook acts inside DoModal, a handler answers message
 * boxes, and key events are sent straight to the widgets. The fixture registers two templates
 * once, and the test dialogs are built from them by id. Data moves between members and controls
 * through DoDataExchange, which also runs the range checks that can keep a dialog open. The last
 * test covers frame commands, whose enabled state is refreshed by the idle update.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "Button.h"
#include "ComboBox.h"
#include "DialogEx.h"
#include "DialogTemplate.h"
#include "Edit.h"
#include "FrameWnd.h"
#include "MsgBox.h"
#include "WinApp.h"

namespace {

// Both templates hold the same controls; they differ only in whether OK is the default button.
constexpr UINT IDD_TEST = 9001, IDD_TEST_NO_DEFAULT = 9002;
constexpr int IDC_VALUE = 100, IDC_NAME = 101, IDC_CHOICE = 102, IDC_FLAG = 103, IDC_APPLY = 104;

class CTestDlg : public CDialogEx {
public:
    CTestDlg() : CDialogEx(IDD_TEST) {}
    double m_dValue = 1.5;
    CString m_strName = L"abc";
    int m_nFlag = 1;
    int applied = 0;
    CComboBox m_combo;

protected:
    // Serves both directions: members to controls when the dialog opens, controls to members on
    // OK. The range check comes right after the exchange of its own field, because a failed check
    // sends the user back to the field exchanged last.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_CHOICE, m_combo);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Check(pDX, IDC_FLAG, m_nFlag);
        DDX_Text(pDX, IDC_VALUE, m_dValue);
        DDV_MinMaxDouble(pDX, m_dValue, 0.1, 10);
    }
    BOOL OnInitDialog() override
    {
        // The base call runs the exchange that attaches m_combo to its control, so the strings can
        // only be added after it.
        CDialogEx::OnInitDialog();
        m_combo.AddString(L"one");
        m_combo.AddString(L"two");
        // Index 1 is "two"; the modeless test reads this selection back.
        m_combo.SetCurSel(1);
        return TRUE;
    }
    void OnApply() { ++applied; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialogEx)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

// A float field between two float bounds.
class CFloatDlg : public CDialogEx {
public:
    // Shares the template of CTestDlg but exchanges only the value field; the other controls stay
    // unbound.
    CFloatDlg(float lo, float hi) : CDialogEx(IDD_TEST), m_fMin(lo), m_fMax(hi) {}
    float m_fValue = 0, m_fMin, m_fMax;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_VALUE, m_fValue);
        DDV_MinMaxFloat(pDX, m_fValue, m_fMin, m_fMax);
    }
};

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt needs its application object before the first widget is made.
        kvt::EnsureApplication();
        kvt::DialogTemplate t{L"Test", 200, 150, {}};
        t.controls = {{kvt::CtrlKind::Edit, IDC_VALUE, 10, 10, 80, 20, L""},
                      {kvt::CtrlKind::Edit, IDC_NAME, 10, 40, 80, 20, L""},
                      {kvt::CtrlKind::ComboBox, IDC_CHOICE, 10, 70, 80, 20, L"", CBS_DROPDOWNLIST},
                      {kvt::CtrlKind::CheckBox, IDC_FLAG, 10, 100, 80, 20, L"Flag"},
                      {kvt::CtrlKind::Button, IDC_APPLY, 100, 10, 60, 20, L"Apply"},
                      {kvt::CtrlKind::Button, IDOK, 100, 40, 60, 20, L"OK", BS_DEFPUSHBUTTON}};
        kvt::RegisterDialogTemplate(IDD_TEST, t);
        // Relies on OK being the last control in the list. A control added after it would lose its
        // style instead, and OK would stay the default.
        t.controls.back().style = 0;  // OK is a plain button here
        kvt::RegisterDialogTemplate(IDD_TEST_NO_DEFAULT, t);
    }
    void TearDown() override
    {
        // The hooks capture locals of the test by reference, so they must not outlive it.
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(nullptr);
    }
};

TEST_F(DialogTest, ModalDialogExchangesDataValidatesRangeAndEndsWithOk)
{
    std::vector<std::wstring> messages;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    CTestDlg dlg;
    // Stays 0 if the hook never runs, or if its ASSERT_EQ fails, which leaves only the lambda and
    // not the test.
    int stage = 0;
    kvt::SetModalDialogHook([&](CDialog* d) {
        ASSERT_EQ(&dlg, d);
        CString text;
        d->GetDlgItemText(IDC_VALUE, text);
        EXPECT_EQ(CString(L"1.5"), text);
        EXPECT_EQ(1, static_cast<CButton*>(d->GetDlgItem(IDC_FLAG))->GetCheck());
        // The click goes through the message map to OnApply and leaves the dialog open.
        static_cast<CButton*>(d->GetDlgItem(IDC_APPLY))->Click();
        d->SetDlgItemText(IDC_VALUE, L"20");
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();  // out of range: stays open
        EXPECT_FALSE(d->IsEnded());
        stage = 1;
        // 2.5 lies within 0.1 to 10, so the second OK ends the dialog. The flag started at 1, and
        // one click turns it to 0.
        d->SetDlgItemText(IDC_VALUE, L"2.5");
        d->SetDlgItemText(IDC_NAME, L"xyz");
        static_cast<CButton*>(d->GetDlgItem(IDC_FLAG))->Click();
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, stage);
    EXPECT_EQ(1, dlg.applied);
    EXPECT_DOUBLE_EQ(2.5, dlg.m_dValue);
    EXPECT_EQ(CString(L"xyz"), dlg.m_strName);
    EXPECT_EQ(0, dlg.m_nFlag);
    // One message for the refused 20 and none for the accepted 2.5.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(L"Enter a number between 0.1 and 10.", messages[0]);
    // The window is gone after DoModal, while the members keep the exchanged values.
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

// A float's range is said as the float was written, not as its nearest
// double (0.1f is 0.100000001490116).
TEST_F(DialogTest, FloatRangeMessageShowsTheBoundsAsWritten)
{
    const struct {
        float lo, hi;
        const wchar_t* said;
    } cases[] = {{0.1f, 1000.0f, L"Enter a number between 0.1 and 1000."},
                 {0.001f, 1000.0f, L"Enter a number between 0.001 and 1000."},
                 {-0.3f, 0.7f, L"Enter a number between -0.3 and 0.7."}};
    for (const auto& c : cases) {
        std::vector<std::wstring> messages;
        kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return IDOK;
        });
        CFloatDlg dlg(c.lo, c.hi);
        kvt::SetModalDialogHook([](CDialog* d) {
            // 5000 is above the upper bound in all three cases, so OK is refused with one message.
            // EndDialog then closes the dialog without another range check, which keeps the count
            // at one.
            d->SetDlgItemText(IDC_VALUE, L"5000");
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(c.said, messages[0]);
    }
}

TEST_F(DialogTest, ModalDialogLeftOpenByTheHookIsCancelledAndModelessStaysUntilDestroyed)
{
    CTestDlg modal;
    // A hook that does nothing leaves the dialog open; DoModal must still return, and does so as
    // if cancelled.
    kvt::SetModalDialogHook([](CDialog*) {});
    EXPECT_EQ(IDCANCEL, modal.DoModal());

    CTestDlg modeless;
    ASSERT_TRUE(modeless.Create(IDD_TEST));
    modeless.ShowWindow(SW_SHOW);
    EXPECT_TRUE(modeless.IsWindowVisible());
    EXPECT_EQ(1, modeless.m_combo.GetCurSel());
    EXPECT_TRUE(modeless.DestroyWindow());
    // Destroying the dialog also detaches the member control, so m_combo keeps no handle to a dead
    // window.
    EXPECT_EQ(nullptr, modeless.m_combo.m_hWnd);
}

// Enter acts as on Windows: the default button, else the focused push
// button, else IDOK unless OK is disabled; with a modifier it does nothing.
TEST_F(DialogTest, EnterPressesTheDefaultTheFocusedButtonOrOk)
{
    // The field ended tells whether Enter closed the dialog, and applied how often Apply was
    // pressed. The "focused button" row needs the template without a default, since a default
    // button would come first.
    const struct {
        const char* name;
        UINT idd;
        int focus;
        Qt::KeyboardModifiers mods;
        bool okDisabled;
        bool ended;
        int applied;
    } cases[] = {
        {"default button", IDD_TEST, IDC_NAME, Qt::NoModifier, false, true, 0},
        {"no default: OK", IDD_TEST_NO_DEFAULT, IDC_NAME, Qt::NoModifier, false, true, 0},
        {"keypad Enter", IDD_TEST_NO_DEFAULT, IDC_VALUE, Qt::KeypadModifier, false, true, 0},
        {"focused button", IDD_TEST_NO_DEFAULT, IDC_APPLY, Qt::NoModifier, false, false, 1},
        {"OK disabled", IDD_TEST_NO_DEFAULT, IDC_NAME, Qt::NoModifier, true, false, 0},
        {"with Shift", IDD_TEST_NO_DEFAULT, IDC_NAME, Qt::ShiftModifier, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDlg dlg;
        ASSERT_TRUE(dlg.Create(c.idd));
        // The dialog is shown before the focus is set, because the focused control decides what
        // Enter does.
        dlg.ShowWindow(SW_SHOW);
        dlg.SetDlgItemText(IDC_NAME, L"typed");
        if (c.okDisabled)
            dlg.GetDlgItem(IDOK)->EnableWindow(FALSE);
        QWidget* field = dlg.GetDlgItem(c.focus)->GetWidget();
        field->setFocus();
        // Qt has two Enter keys: the keypad row sends Key_Enter, the others Key_Return. The keypad
        // modifier must not count as one that blocks Enter, as Shift does.
        QKeyEvent key(QEvent::KeyPress, c.mods & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, c.mods);
        // sendEvent returns after the key has been handled, so the results can be checked at once.
        QApplication::sendEvent(field, &key);
        EXPECT_EQ(c.ended, dlg.IsEnded());
        EXPECT_EQ(c.applied, dlg.applied);
        if (c.ended) {
            EXPECT_EQ(CString(L"typed"), dlg.m_strName);  // taken as OK takes it
        }
        dlg.DestroyWindow();
    }
}

TEST_F(DialogTest, RealNumbersShowTheDigitsTheirTypeHolds)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    struct Case {
        float f;
        double d;
        const wchar_t *fText, *dText;
    };
    // At 17 digits 0.1 + 0.2 is 0.30000000000000004, yet the box must show 0.3. The value 1e-7 is
    // small enough to be shown with an exponent.
    const Case cases[] = {{12.345f, 12.345, L"12.345", L"12.345"},
                          {-0.1f, 0.1 + 0.2, L"-0.1", L"0.3"},
                          {30000.0f, 1e-7, L"30000", L"1e-07"}};
    for (const Case& c : cases) {
        CString text;
        float f = c.f;
        // FALSE writes the value into the control; TRUE, further down, reads the control into the
        // value.
        CDataExchange show(&dlg, FALSE);
        DDX_Text(&show, IDC_VALUE, f);
        dlg.GetDlgItemText(IDC_VALUE, text);
        EXPECT_EQ(CString(c.fText), text);
        // What is shown reads back as the same float.
        CDataExchange read(&dlg, TRUE);
        float back = 0;
        DDX_Text(&read, IDC_VALUE, back);
        EXPECT_EQ(c.f, back);
        double d = c.d;
        DDX_Text(&show, IDC_VALUE, d);
        dlg.GetDlgItemText(IDC_VALUE, text);
        EXPECT_EQ(CString(c.dText), text);
    }
    // A box still showing its value's text keeps the value exact, though six
    // digits do not hold it; a typed text is read.
    float third = 1.0f / 3;
    CDataExchange show(&dlg, FALSE), read(&dlg, TRUE);
    // The box shows 0.333333, which parsed would be a different float from 1/3. The read below
    // therefore has to notice that the text is still the one written for this value.
    DDX_Text(&show, IDC_VALUE, third);
    DDX_Text(&read, IDC_VALUE, third);
    EXPECT_EQ(1.0f / 3, third);
    dlg.SetDlgItemText(IDC_VALUE, L"0.25");
    DDX_Text(&read, IDC_VALUE, third);
    EXPECT_EQ(0.25f, third);
    dlg.DestroyWindow();
}

class CTestFrame : public CFrameWnd {
public:
    int newCount = 0;
    bool canNew = false;

protected:
    void OnNew() { ++newCount; }
    // The idle update calls this to ask for the state; canNew is the only thing that decides it.
    void OnUpdateNew(CCmdUI* pCmdUI) { pCmdUI->Enable(canNew); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(ID_FILE_NEW, OnNew)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateNew)
END_MESSAGE_MAP()

TEST_F(DialogTest, FrameActionsFollowTheirUpdateHandlers)
{
    CTestFrame frame;
    ASSERT_TRUE(frame.LoadFrame(110));
    QAction* a = frame.AddCommand(ID_FILE_NEW, L"New");
    // Nothing handles this command here, so the idle update must disable its action.
    QAction* orphan = frame.AddCommand(ID_FILE_OPEN, L"Open");
    frame.OnIdleUpdateCmdUI();
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    // Changing the flag does not touch the action by itself; only the next idle update carries it
    // over.
    frame.canNew = true;
    frame.OnIdleUpdateCmdUI();
    EXPECT_TRUE(a->isEnabled());
    // Triggering the action sends its command through the message map to OnNew.
    a->trigger();
    EXPECT_EQ(1, frame.newCount);
}

}  // namespace
