/*
 * Keeps a colour with each list item, both as readable item data and as the brush the item is
 * drawn with. AddItem appends the text and hands the colour to SetItemData; GetItemData reads the
 * stored value back. Both accessors do their widget work inside kvt::OnUi and reach the widget
 * through ListOf, which installs the delegate on first use.
 */
#include "ColorListBox.h"

#include <QListWidget>
#include <QStyledItemDelegate>

#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CColorListBox, CListBox)

namespace {
constexpr int kColourRole = Qt::UserRole + 1;

// Red sits in the lowest byte: 0x00FF0000 gives QColor(0, 0, 255), blue.
QColor FromColorRef(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The item's colour, except where the selection or a disabled list decides.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Enabled))
            option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::Disabled, QPalette::Text));
    }
};

// Null when the window has no QListWidget, which callers must check. The list is the delegate's
// parent and deletes it, since setItemDelegate takes no ownership.
QListWidget* ListOf(const CWnd* p)
{
    auto* l = qobject_cast<QListWidget*>(p->GetWidget());
    if (l && !dynamic_cast<ColorItemDelegate*>(l->itemDelegate()))
        l->setItemDelegate(new ColorItemDelegate(l));
    return l;
}
}  // namespace

int CColorListBox::AddItem(LPCTSTR lpszItem, COLORREF clrText)
{
    const int n = AddString(lpszItem);
    if (n != LB_ERR)
        SetItemData(n, clrText);
    return n;
}

int CColorListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return kvt::OnUi<int>([&] {
        QListWidget* l = ListOf(this);
        if (!l || nIndex < 0 || nIndex >= l->count())
            return LB_ERR;
        QListWidgetItem* item = l->item(nIndex);
        // The role keeps the full value for GetItemData; the brush uses only its low 24 bits.
        item->setData(kColourRole, QVariant::fromValue<qulonglong>(dwItemData));
        item->setForeground(FromColorRef(static_cast<COLORREF>(dwItemData)));
        return 0;
    });
}

DWORD_PTR CColorListBox::GetItemData(int nIndex) const
{
    return kvt::OnUi<DWORD_PTR>([&]() -> DWORD_PTR {
        QListWidget* l = ListOf(this);
        if (!l || nIndex < 0 || nIndex >= l->count())
            return (DWORD_PTR)LB_ERR;
        return (DWORD_PTR)l->item(nIndex)->data(kColourRole).value<qulonglong>();
    });
}
