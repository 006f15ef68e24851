// The control wrappers: each acts on the Qt widget of its handle.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "Button.h"
#include "ComboBox.h"
#include "Edit.h"
#include "ListBox.h"
#include "OnUi.h"
#include "Static.h"
#include "WidgetText.h"

using kvt::OnUi;
using kvt::OnUiVoid;
using kvt::ToQString;

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {
// Gives null both when there is no widget and when it is of another class. The callers depend on
// that to turn a mismatch into an error code or a no-op.
template <class W>
W* As(const CWnd* p)
{
    return qobject_cast<W*>(p->GetWidget());
}

// Adding and inserting read the same on a combo box and a list widget;
// err is the control's error code.
template <class W>
int AddItem(const CWnd* wnd, LPCTSTR s, int err)
{
    const QString t = ToQString(s);
    return OnUi<int>([&] {
        auto* w = As<W>(wnd);
        if (!w)
            return err;
        w->addItem(t);
        // The new item is last: a box that held three items now counts 4 and returns 3.
        return w->count() - 1;
    });
}

template <class W>
int InsertItem(const CWnd* wnd, int nIndex, LPCTSTR s, int err)
{
    const QString t = ToQString(s);
    return OnUi<int>([&] {
        auto* w = As<W>(wnd);
        // An index equal to the count is allowed and appends; only one beyond it is an error.
        if (!w || nIndex > w->count())
            return err;
        // Any negative index appends, not just -1. With three items, -1 inserts at 3 and returns
        // 3.
        const int at = nIndex < 0 ? w->count() : nIndex;
        w->insertItem(at, t);
        return at;
    });
}
}  // namespace

void CEdit::SetLimitText(UINT nMax)
{
    OnUiVoid([&] {
        // Zero restores 32767, the default limit of QLineEdit. Text already longer than the new
        // limit is cut by Qt. A multi-line edit is left as it is.
        if (auto* e = As<QLineEdit>(this))
            e->setMaxLength(nMax ? (int)nMax : 32767);
    });
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (auto* e = As<QLineEdit>(this))
            e->setReadOnly(bReadOnly != FALSE);
        else if (auto* p = As<QPlainTextEdit>(this))
            p->setReadOnly(bReadOnly != FALSE);
        else
            return FALSE;
        return TRUE;
    });
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    OnUiVoid([&] {
        // Qt takes a start and a length where the caller gives two positions: SetSel(2, 5) becomes
        // setSelection(2, 3), which covers characters 2, 3 and 4. A start of -1 is tested first
        // and removes the selection.
        if (auto* e = As<QLineEdit>(this)) {
            if (nStartChar == -1)
                e->deselect();
            else if (nEndChar == -1)
                e->selectAll();
            else
                e->setSelection(nStartChar, nEndChar - nStartChar);
        }
    });
}

// Both Qt calls replace the selected text, or insert at the cursor when nothing is selected.
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL)
{
    const QString t = ToQString(lpszNewText);
    OnUiVoid([&] {
        if (auto* e = As<QLineEdit>(this))
            e->insert(t);
        else if (auto* p = As<QPlainTextEdit>(this))
            p->insertPlainText(t);
    });
}

int CButton::GetCheck() const
{
    return OnUi<int>([&] {
        // QCheckBox is also a QAbstractButton, so it must be tried first: only checkState() can
        // tell the indeterminate state from the checked one.
        if (auto* c = As<QCheckBox>(this))
            return c->checkState() == Qt::Checked            ? BST_CHECKED
                   : c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                             : BST_UNCHECKED;
        auto* b = As<QAbstractButton>(this);
        return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    });
}

void CButton::SetCheck(int nCheck)
{
    // The third state exists for check boxes only; on other buttons BST_INDETERMINATE ends up as
    // unchecked.
    OnUiVoid([&] {
        if (auto* c = As<QCheckBox>(this))
            c->setCheckState(nCheck == BST_CHECKED         ? Qt::Checked
                             : nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
        else if (auto* b = As<QAbstractButton>(this))
            b->setChecked(nCheck == BST_CHECKED);
    });
}

// Goes through Qt's click(), which emits the button's signals as a mouse click does and does
// nothing on a disabled button.
void CButton::Click()
{
    OnUiVoid([&] {
        if (auto* b = As<QAbstractButton>(this))
            b->click();
    });
}

int CComboBox::AddString(LPCTSTR s)
{
    return AddItem<QComboBox>(this, s, CB_ERR);
}

int CComboBox::InsertString(int nIndex, LPCTSTR s)
{
    return InsertItem<QComboBox>(this, nIndex, s, CB_ERR);
}

int CComboBox::DeleteString(UINT nIndex)
{
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c || (int)nIndex >= c->count())
            return CB_ERR;
        c->removeItem((int)nIndex);
        // The result is the number of items left, so 0 after deleting the last item is a success.
        return c->count();
    });
}

void CComboBox::ResetContent()
{
    OnUiVoid([&] {
        if (auto* c = As<QComboBox>(this))
            c->clear();
    });
}

int CComboBox::GetCount() const
{
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        return c ? c->count() : CB_ERR;
    });
}

int CComboBox::GetCurSel() const
{
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        // Qt reports no selection as -1, the value of CB_ERR, so callers can't tell an empty
        // selection from a missing widget here.
        return c ? c->currentIndex() : CB_ERR;
    });
}

int CComboBox::SetCurSel(int nSelect)
{
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c)
            return CB_ERR;
        // An index out of range clears the selection. The return is CB_ERR even when the caller
        // passed -1 on purpose to clear it.
        if (nSelect < 0 || nSelect >= c->count()) {
            c->setCurrentIndex(-1);
            return CB_ERR;
        }
        c->setCurrentIndex(nSelect);
        return nSelect;
    });
}

int CComboBox::GetLBText(int nIndex, CString& rString) const
{
    // Filled by the lambda through its reference capture and read after OnUi returns. On failure
    // it stays empty, so rString is cleared rather than left with its old text.
    QString t;
    const int r = OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c || nIndex < 0 || nIndex >= c->count())
            return CB_ERR;
        t = c->itemText(nIndex);
        return (int)t.size();
    });
    rString = t.toStdWString();
    // The length is taken from rString, not from r: QString counts UTF-16 units, and where wchar_t
    // is 32 bits a character outside the basic plane counts 2 there but 1 in the converted string.
    return r == CB_ERR ? CB_ERR : rString.GetLength();
}

int CComboBox::GetLBTextLen(int nIndex) const
{
    CString s;
    // Copies the text just to measure it, so length and error match GetLBText exactly.
    return GetLBText(nIndex, s);
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    const QString t = ToQString(lpszFind);
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c)
            return CB_ERR;
        const int n = c->count();
        for (int k = 1; k <= n; ++k) {
            // The search begins after nIndexStart, wraps round and tests the start item last. With
            // n = 4 and a start of 2 the order is 3, 0, 1, 2; a start of -1 gives 0, 1, 2, 3. An
            // empty box never enters the loop, so there is no division by zero.
            const int i = (nIndexStart + k + n) % n;
            if (c->itemText(i).compare(t, Qt::CaseInsensitive) == 0)
                return i;
        }
        return CB_ERR;
    });
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString)
{
    const QString t = ToQString(lpszString);
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c)
            return CB_ERR;
        const int n = c->count();
        for (int k = 1; k <= n; ++k) {
            const int i = (nStartAfter + k + n) % n;
            // A prefix is enough here, unlike in FindStringExact, and case is ignored: "ab"
            // selects "Abc". When nothing matches, the current selection stays.
            if (c->itemText(i).startsWith(t, Qt::CaseInsensitive)) {
                c->setCurrentIndex(i);
                return i;
            }
        }
        return CB_ERR;
    });
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return OnUi<int>([&] {
        auto* c = As<QComboBox>(this);
        if (!c || nIndex < 0 || nIndex >= c->count())
            return CB_ERR;
        // Stored as qulonglong, the type GetItemData asks for; change both together.
        c->setItemData(nIndex, QVariant::fromValue<qulonglong>(dwItemData));
        return 0;
    });
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    return OnUi<DWORD_PTR>([&]() -> DWORD_PTR {
        auto* c = As<QComboBox>(this);
        if (!c || nIndex < 0 || nIndex >= c->count())
            return (DWORD_PTR)CB_ERR;
        // An item that was never given data yields 0, as an invalid QVariant converts to 0. A
        // stored value with all bits set reads the same as the error result.
        return (DWORD_PTR)c->itemData(nIndex).value<qulonglong>();
    });
}

int CListBox::AddString(LPCTSTR s)
{
    return AddItem<QListWidget>(this, s, LB_ERR);
}

int CListBox::InsertString(int nIndex, LPCTSTR s)
{
    return InsertItem<QListWidget>(this, nIndex, s, LB_ERR);
}

int CListBox::DeleteString(UINT nIndex)
{
    return OnUi<int>([&] {
        auto* l = As<QListWidget>(this);
        if (!l || (int)nIndex >= l->count())
            return LB_ERR;
        // takeItem() removes the item from the list and passes ownership to the caller, so without
        // the delete it would leak.
        delete l->takeItem((int)nIndex);
        return l->count();
    });
}

void CListBox::ResetContent()
{
    OnUiVoid([&] {
        if (auto* l = As<QListWidget>(this))
            l->clear();
    });
}

int CListBox::GetCount() const
{
    return OnUi<int>([&] {
        auto* l = As<QListWidget>(this);
        return l ? l->count() : LB_ERR;
    });
}

int CListBox::GetCurSel() const
{
    return OnUi<int>([&] {
        auto* l = As<QListWidget>(this);
        // As with the combo box, -1 from Qt for no current row coincides with LB_ERR.
        return l ? l->currentRow() : LB_ERR;
    });
}

int CListBox::SetCurSel(int nSelect)
{
    return OnUi<int>([&] {
        auto* l = As<QListWidget>(this);
        if (!l)
            return LB_ERR;
        // Row -1 clears the current row, so an index out of range deselects and then returns
        // LB_ERR.
        l->setCurrentRow(nSelect >= 0 && nSelect < l->count() ? nSelect : -1);
        return nSelect >= 0 && nSelect < l->count() ? nSelect : LB_ERR;
    });
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    QString t;
    // Here r only tells success from failure; the length returned comes from the converted string,
    // as in CComboBox::GetLBText.
    const int r = OnUi<int>([&] {
        auto* l = As<QListWidget>(this);
        if (!l || nIndex < 0 || nIndex >= l->count())
            return LB_ERR;
        t = l->item(nIndex)->text();
        return 0;
    });
    rString = t.toStdWString();
    return r == LB_ERR ? LB_ERR : rString.GetLength();
}
