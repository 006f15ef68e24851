// The report-view list control: rows, states and item data, where dropped
// rows go, and the notifications a real click and keys send to the parent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include "DialogEx.h"
#include "DialogTemplate.h"
#include "KeyTarget.h"
#include "ListCtrl.h"
#include "WinApp.h"

namespace {

constexpr UINT IDD_LISTTEST = 9101;
constexpr int IDC_LIST = 2009;

// Plays the parent of the list. What the list reports reaches this dialog as commands, and it
// keeps them in order of arrival for a test to compare.
class CListDlg : public CDialogEx {
public:
    CListDlg() : CDialogEx(IDD_LISTTEST) {}
    std::vector<std::pair<int, int>> notes;  // code, row
    // The cast gives null when the control is absent or of another type; SetUp asserts on that
    // before a test body uses the list.
    CListCtrl* List() { return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST)); }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override
    {
        // The low word is the control's id and the high word the notification code. The row is not
        // part of the message, so it is asked from the list while the command is being handled.
        if (LOWORD(w) == IDC_LIST) {
            notes.emplace_back(HIWORD(w), List()->GetNotifyItem());
            return TRUE;
        }
        return CDialogEx::OnCommand(w, l);
    }
};

class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: widgets need the Qt application, and Create looks the template up by
        // its id, so both must be there first.
        kvt::EnsureApplication();
        kvt::RegisterDialogTemplate(IDD_LISTTEST,
                                    {L"", 200, 200, {{kvt::CtrlKind::ListCtrl, IDC_LIST, 0, 0, 200, 200, L""}}});
        ASSERT_TRUE(m_dlg.Create(IDD_LISTTEST));
        m_dlg.ShowWindow(SW_SHOW);
        m_list = m_dlg.List();
        ASSERT_NE(m_list, nullptr);
        m_list->InsertColumn(0, L"Name", LVCFMT_CENTER, 80);
        m_list->InsertColumn(1, L"Type", LVCFMT_CENTER, 60);
        for (int i = 0; i < 4; ++i) {
            const CString name(std::wstring(1, wchar_t(L'a' + i)).c_str());
            // Row i gets the letter 'a' + i and the data 100 + i, so a row can be told by either:
            // row 2 reads "c" and row 3 holds 103.
            ASSERT_EQ(m_list->InsertItem(i, name), i);
            m_list->SetItemText(i, 1, L"t");
            m_list->SetItemData(i, DWORD_PTR(100 + i));
        }
    }
    QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(m_list->GetWidget()); }
    // Lets deferred work run; the parent's notes arrive here, not while an input event is being
    // sent.
    void Pump() { QApplication::processEvents(); }

    CListDlg m_dlg;
    CListCtrl* m_list = nullptr;
};

}  // namespace

TEST(ListCtrlDrop, DropIndexFromPointer)
{
    // Three rows of 20 pixels from y = 0.
    const std::vector<std::pair<int, int>> rows = {{0, 20}, {20, 20}, {40, 20}};
    // The middle of a row is the turning point, and the middle itself already counts as below. In
    // row 0 (0 to 20), y 5 drops before it, giving 0, and y 10 after it, giving 1. The last middle
    // is 50, so 45 gives 2, while 50 and everything lower give 3, the end of the list.
    const struct {
        int y, want;
    } cases[] = {{-5, 0}, {0, 0}, {5, 0}, {10, 1}, {19, 1}, {25, 1}, {31, 2}, {45, 2}, {50, 3}, {200, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CListCtrl::DropIndexAt(c.y, rows), c.want) << "y " << c.y;
    EXPECT_EQ(CListCtrl::DropIndexAt(30, {}), 0);
}

TEST_F(ListCtrlTest, RowsStatesAndData)
{
    EXPECT_EQ(m_list->GetItemCount(), 4);
    EXPECT_EQ(m_list->GetItemText(2, 0), CString(L"c"));
    EXPECT_EQ(m_list->GetItemData(3), DWORD_PTR(103));
    // Row 9 does not exist; its data reads as 0, the same as a row whose data is 0.
    EXPECT_EQ(m_list->GetItemData(9), DWORD_PTR(0));
    // The last argument is a mask: only the state bits named in it are changed, to the values in
    // the argument before it.
    m_list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_list->GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));
    // An empty state under a mask of LVIS_SELECTED takes the selection off row 1 and leaves row 3
    // as it was.
    m_list->SetItemState(1, 0, LVIS_SELECTED);
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{3}));
    EXPECT_FALSE(m_list->SetItemState(7, LVIS_SELECTED, LVIS_SELECTED));
    m_list->DeleteAllItems();
    EXPECT_EQ(m_list->GetItemCount(), 0);
}

// All rows at once, then all states at once: rows past the states are cleared.
TEST_F(ListCtrlTest, RowsAndStatesInOnePass)
{
    // The new rows replace the four from SetUp, so the count becomes 3, not 7. Each entry carries
    // its column texts, its item data and its starting state.
    m_list->SetRows({{{L"x", L"1"}, -1, 7, 0},
                     {{L"y", L"2"}, -1, 8, LVIS_SELECTED},
                     {{L"z", L"3"}, -1, 9, LVIS_SELECTED | LVIS_FOCUSED}});
    ASSERT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetItemText(2, 1), CString(L"3"));
    EXPECT_EQ(m_list->GetItemData(1), DWORD_PTR(8));
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_list->GetItemState(2, LVIS_FOCUSED), UINT(LVIS_FOCUSED));
    // One state for three rows: row 0, unselected so far, takes it, and rows 1 and 2 lose theirs.
    m_list->SetItemStates({LVIS_SELECTED | LVIS_FOCUSED});
    EXPECT_EQ(m_list->GetSelectedItems(), std::vector<int>{0});
    EXPECT_EQ(m_list->GetItemState(0, LVIS_FOCUSED), UINT(LVIS_FOCUSED));
}

// A click selects its row and tells the parent after the event; Return and
// Escape stay in the list; Left and Right step like Up and Down.
TEST_F(ListCtrlTest, ClickAndKeysNotifyParent)
{
    QWidget* vp = Tree()->viewport();
    // The item's rectangle is in viewport coordinates, so the mouse events go to the viewport,
    // while the keys further down go to the tree itself.
    const QPoint at = Tree()->visualItemRect(Tree()->topLevelItem(2)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    // sendEvent returns only after the handlers have run, so an empty record after it proves that
    // the note is deferred.
    QApplication::sendEvent(vp, &press);
    QApplication::sendEvent(vp, &release);
    EXPECT_TRUE(m_dlg.notes.empty());  // not during the event
    Pump();
    ASSERT_EQ(m_dlg.notes.size(), 1u);
    EXPECT_EQ(m_dlg.notes[0], (std::pair<int, int>{LCN_CLICK, 2}));
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{2}));

    m_dlg.notes.clear();
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        // Qt passes an ignored key press on to the parent widget; an accepted one ends here and
        // cannot reach the dialog.
        QKeyEvent k(QEvent::KeyPress, key, {});
        QApplication::sendEvent(Tree(), &k);
        EXPECT_TRUE(k.isAccepted());
    }
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, {});
    QApplication::sendEvent(Tree(), &right);
    Pump();
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{3}));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, {});
    QApplication::sendEvent(Tree(), &left);
    Pump();
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{2}));
    // One note for each arrow key. Return and Escape added none, or the count would be higher.
    ASSERT_EQ(m_dlg.notes.size(), 2u);
    EXPECT_EQ(m_dlg.notes[0].first, LCN_KEYSELECT);
    EXPECT_EQ(m_dlg.notes[1].first, LCN_KEYSELECT);
}

// The keys the list steps, deletes and stays open with are its own, not the
// main window's shortcuts; others are not.
TEST_F(ListCtrlTest, KeepsItsKeysFromTheShortcuts)
{
    // The viewport is a child of the tree, so the keys must count as the list's when a widget
    // inside it is asked.
    for (UINT key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_DELETE})
        EXPECT_TRUE(kvt::OwnsKey(Tree()->viewport(), key)) << key;
    EXPECT_FALSE(kvt::OwnsKey(Tree(), 'Z'));
    // The same key asked of the dialog is not owned: the answer depends on the widget as well as
    // on the key.
    EXPECT_FALSE(kvt::OwnsKey(m_dlg.GetWidget(), VK_UP));
}
