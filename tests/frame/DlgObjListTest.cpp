// The object list pane's dialog on a real document, offscreen: its rows and
// refresh modes, selection written back from a click, reorders with their
// undo steps, lock, rename, the inverse barcode copy and no input without a
// document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include "AppMessages.h"
#include "Core.h"
#include "DlgObjList.h"
#include "Fonts.h"
#include "FrameIds.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "Menu.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "WinApp.h"

namespace {

class DlgObjListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
        m_prevMenu = kvt::SetPopupMenuHandler([this](const kvt::PopupMenuRequest& r) {
            m_menus.push_back(r);
            return UINT(0);
        });
        m_dlg.SetDocSource([this] { return m_bNoDoc ? nullptr : &m_doc; });
        ASSERT_TRUE(m_dlg.Create(IDD_DLG_OBJLIST));
        m_dlg.ShowWindow(SW_SHOW);
        m_list = m_dlg.GetList();
        ASSERT_NE(m_list, nullptr);
    }
    void TearDown() override { kvt::SetPopupMenuHandler(m_prevMenu); }

    CBaseShape* Box(const wchar_t* name)
    {
        auto s = std::make_unique<CRectangle>(Gdiplus::RectF(0, 0, 5, 5));
        s->SetCaption(name);
        CBaseShape* p = s.get();
        m_doc.AddShape(std::move(s));
        return p;
    }
    CFonts* Code(const wchar_t* name, bool bLocked)
    {
        auto t = std::make_unique<CFonts>();
        FONTS_PAR fp;
        fp.nTextKind = TEXT_KIND_BARCODE;
        t->SetFonts(L"123456", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
        t->SetCaption(name);
        t->SetLock(bLocked);
        CFonts* p = t.get();
        m_doc.AddShape(std::move(t));
        return p;
    }
    // The captions of the list in order, "|" between.
    std::string Order() const
    {
        std::string out;
        for (CBaseShape* s : m_doc.GetShapeVector())
            out += (out.empty() ? "" : "|") + CStringA(s->GetCaption());
        return out;
    }
    std::string Rows() const
    {
        std::string out;
        for (int i = 0; i < m_list->GetItemCount(); ++i)
            out += (out.empty() ? "" : "|") + CStringA(m_list->GetItemText(i, 0));
        return out;
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        for (int i = 0; i < m_list->GetItemCount(); ++i)
            m_list->SetItemState(i, 0, LVIS_SELECTED);
        for (int r : rows)
            m_list->SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
    void Click(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        auto* tree = static_cast<QTreeWidget*>(m_list->GetWidget());
        QWidget* vp = tree->viewport();
        const QPoint at =
            row >= 0 ? tree->visualItemRect(tree->topLevelItem(row)).center() : QPoint(20, vp->height() - 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), button, button, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), button, Qt::NoButton, {});
        QApplication::sendEvent(vp, &press);
        QApplication::sendEvent(vp, &release);
        QApplication::processEvents();
    }
    size_t Steps() const { return m_doc.GetCore()->GetUndoCount(); }

    QTemporaryDir m_dir;
    COrvCADDoc m_doc;
    CDlgObjList m_dlg;
    CListCtrl* m_list = nullptr;
    bool m_bNoDoc = false;
    std::vector<kvt::PopupMenuRequest> m_menus;
    kvt::PopupMenuHandler m_prevMenu;
};

}  // namespace

// Rows: one per shape without the link flag, the type and lock columns;
// mode 2 marks the selected rows; mode 0 rebuilds when the document's shapes
// changed even with the same count.
TEST_F(DlgObjListTest, RowsAndRefreshModes)
{
    CBaseShape* a = Box(L"A");
    Box(L"a")->m_nLinkFlag = 1;
    CBaseShape* b = Box(L"B");
    b->SetLock(true);
    m_dlg.RefreshList(0);
    EXPECT_EQ(Rows(), "A|B");
    CLang* lang = CLang::Instance();
    EXPECT_EQ(m_list->GetItemText(1, 1), lang->HasString(L"IDS_SHAPE_TYPE_Rectangle")
                                             ? lang->GetString(L"IDS_SHAPE_TYPE_Rectangle")
                                             : CString(L"Rectangle"));
    EXPECT_EQ(m_list->GetItemText(1, 2), CLang::Instance()->GetString(L"IDS_LOCK"));
    EXPECT_TRUE(m_list->GetItemText(0, 2).IsEmpty());
    EXPECT_EQ(CDlgObjList::IconIndexOf(a), 5);

    m_doc.SetSelection({b});
    m_dlg.RefreshList(2);
    EXPECT_EQ(m_list->GetSelectedItems(), std::vector<int>{1});
    EXPECT_EQ(m_list->GetItemState(1, LVIS_FOCUSED), UINT(LVIS_FOCUSED));

    // Same count, other order: the rows follow.
    std::vector<CBaseShape*> order = m_doc.GetShapeVector();
    std::swap(order[0], order[2]);
    ASSERT_TRUE(m_doc.SetShapeOrder(order, true));
    m_dlg.RefreshList(0);
    EXPECT_EQ(Rows(), "B|A");
    EXPECT_EQ(m_list->GetSelectedItems(), std::vector<int>{0});

    EXPECT_EQ(m_dlg.SendMessage(WM_OBJLIST_SYNC, 1, 0), 1);
    EXPECT_EQ(Rows(), "B|A");

    // Return and Escape never close the dialog; without a document every key is taken.
    MSG key{m_list->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(m_dlg.PreTranslateMessage(&key));
    key.wParam = VK_DOWN;
    EXPECT_FALSE(m_dlg.PreTranslateMessage(&key));
    m_bNoDoc = true;
    EXPECT_TRUE(m_dlg.PreTranslateMessage(&key));
    m_dlg.RefreshList(1);
    EXPECT_EQ(m_list->GetItemCount(), 0);
}

// A long list's rows are made in slices, so that a drawing of many shapes
// holds no one: its first rows at once, the others as the UI thread's turns
// come. A selection made meanwhile is shown, and a list that changed
// meanwhile is made anew, in the document's order.
TEST_F(DlgObjListTest, ALongListIsMadeInSlicesFollowingTheDocument)
{
    constexpr int n = 6000;
    std::vector<CBaseShape*> shapes;
    for (int i = 0; i < n; ++i)
        shapes.push_back(Box(std::to_wstring(i).c_str()));
    m_dlg.RefreshList(1);
    EXPECT_GT(m_list->GetItemCount(), 0);
    EXPECT_LT(m_list->GetItemCount(), n) << "the first rows at once";
    m_doc.SetSelection({shapes[1], shapes[n - 2]});
    m_dlg.RefreshList(2);
    Box(L"last");
    m_dlg.RefreshList(0);
    for (int i = 0; i < 10000 && m_list->GetItemCount() < n + 1; ++i) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_EQ(m_list->GetItemCount(), n + 1);
    QApplication::processEvents();  // a slice still on its way adds nothing
    ASSERT_EQ(m_list->GetItemCount(), n + 1);
    for (int i = 0; i < n; i += 997)
        EXPECT_EQ(m_list->GetItemText(i, 0), CString(std::to_wstring(i).c_str())) << i;
    EXPECT_EQ(m_list->GetItemText(n, 0), CString(L"last"));
    EXPECT_EQ(m_list->GetSelectedItems(), (std::vector<int>{1, n - 2}));
}

TEST_F(DlgObjListTest, ClickWritesSelectionBackAndRightClickOffRowsDoesNothing)
{
    Box(L"A");
    CBaseShape* b = Box(L"B");
    Box(L"C");
    m_dlg.RefreshList(1);
    Click(1);
    EXPECT_EQ(m_doc.GetSelShapeArray(), std::vector<CBaseShape*>{b});
    EXPECT_TRUE(b->IsSelected());

    Click(-1, Qt::RightButton);  // below the rows
    EXPECT_TRUE(m_menus.empty());
    EXPECT_EQ(m_doc.GetSelShapeArray(), std::vector<CBaseShape*>{b});

    Click(2, Qt::RightButton);
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_doc.GetSelShapeArray(), std::vector<CBaseShape*>{m_doc.GetShapeVector()[2]});
    EXPECT_FALSE(b->IsSelected());
    // Lock is offered (C is unlocked), unlock and the inverse copy are not.
    std::vector<UINT> ids;
    for (const auto& item : m_menus[0].items)
        ids.push_back(item.first);
    EXPECT_EQ(ids, (std::vector<UINT>{ID_OBJLIST_LOCK, ID_OBJLIST_MOVEUP, ID_OBJLIST_MOVEDOWN, ID_OBJLIST_MOVETOP,
                                      ID_OBJLIST_MOVEBOTTOM}));

    m_bNoDoc = true;
    Click(0);
    EXPECT_EQ(m_doc.GetSelShapeArray().size(), 1u) << "no document: the click changes nothing";
}

// Up and down at the ends change nothing and record nothing; otherwise one
// undo step each, as is a drop; undo puts the order back.
TEST_F(DlgObjListTest, ReordersAreOneUndoStepEach)
{
    Box(L"A");
    Box(L"B");
    Box(L"C");
    m_dlg.RefreshList(1);
    SelectRows({0});
    m_dlg.OnMoveUp();
    SelectRows({2});
    m_dlg.OnMoveDown();
    EXPECT_EQ(Order(), "A|B|C");
    EXPECT_EQ(Steps(), 0u);

    m_dlg.OnMoveUp();
    EXPECT_EQ(Order(), "A|C|B");
    EXPECT_EQ(Rows(), "A|C|B");
    EXPECT_EQ(Steps(), 1u);

    SelectRows({0, 1});
    m_list->PostNotify(LCN_DROP, -1, CPoint(), 3);
    EXPECT_EQ(Order(), "B|A|C");
    EXPECT_EQ(Steps(), 2u);
    m_list->PostNotify(LCN_DROP, -1, CPoint(), 3);  // onto their own place
    EXPECT_EQ(Steps(), 2u);

    SelectRows({2});
    m_dlg.OnMoveToTop();
    EXPECT_EQ(Order(), "C|B|A");
    EXPECT_EQ(Steps(), 3u);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(Order(), "A|B|C");
}

TEST_F(DlgObjListTest, LockAndRename)
{
    CBaseShape* a = Box(L"A");
    CBaseShape* b = Box(L"B");
    m_dlg.RefreshList(1);
    SelectRows({0, 1});
    m_dlg.OnLockSelected();
    EXPECT_TRUE(a->IsLocked() && b->IsLocked());
    EXPECT_EQ(m_list->GetItemText(0, 2), CLang::Instance()->GetString(L"IDS_LOCK"));
    EXPECT_TRUE(m_doc.IsModified());
    m_dlg.OnUnlockSelected();
    EXPECT_FALSE(a->IsLocked() || b->IsLocked());

    // Two selected, a double click on the first: both renamed, one row shows it.
    m_doc.SetSelection({a, b});
    CString seen;
    auto prev = kvt::SetModalDialogHook([&](CDialog* dlg) {
        dlg->GetDlgItemText(2025, seen);
        dlg->SetDlgItemText(2025, L"N");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    m_list->PostNotify(LCN_DBLCLK, 0, CPoint());
    kvt::SetModalDialogHook(prev);
    EXPECT_EQ(seen, CString(L"A"));
    EXPECT_EQ(a->GetCaption(), CString(L"N"));
    EXPECT_EQ(b->GetCaption(), CString(L"N"));
    EXPECT_EQ(Rows(), "N|B");
}

// A plain text, a locked barcode, a paired barcode and an unpaired one: one
// copy, of the unpaired one, inverse, captioned "(R)", the two cross-linked.
TEST_F(DlgObjListTest, InverseCopyOnMixedSelection)
{
    auto plain = std::make_unique<CFonts>();
    plain->SetFonts(L"T", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    m_doc.AddShape(std::move(plain));
    Code(L"L", true);
    Code(L"P", false)->m_nInversePair = 1;
    CFonts* code = Code(L"C", false);
    m_dlg.RefreshList(1);
    SelectRows({0, 1, 2, 3});
    m_dlg.OnAddReverseCode();
    ASSERT_EQ(m_doc.GetShapeVector().size(), 5u);
    auto* copy = dynamic_cast<CFonts*>(m_doc.GetShapeVector().back());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCaption(), CString(L"C(R)"));
    EXPECT_EQ(copy->m_nInversePair, 1);
    EXPECT_EQ(code->m_nInversePair, 1);
    EXPECT_TRUE(copy->m_guidInversePair == code->GetBaseID());
    EXPECT_TRUE(code->m_guidInversePair == copy->GetBaseID());
    EXPECT_EQ(tagFontsData(*copy).cp.bInverse, 1 - tagFontsData(*code).cp.bInverse);
    EXPECT_FALSE(COrvCADDoc::CanAddInverseCode(code));
    EXPECT_EQ(Steps(), 1u);
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(m_doc.GetShapeVector().size(), 4u);
}
