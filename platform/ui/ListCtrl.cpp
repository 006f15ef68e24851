#include "ListCtrl.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

#include "KeyTarget.h"
#include "OnUi.h"
#include "VirtualKeys.h"
#include "WidgetText.h"

using kvt::OnUi;
using kvt::OnUiVoid;

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

class CListCtrlWidget : public QTreeWidget {
public:
    explicit CListCtrlWidget(QWidget* parent) : QTreeWidget(parent)
    {
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        // Copy: the widget never takes a dragged row away itself.
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
        setIconSize(QSize(16, 16));
        header()->setSectionsClickable(false);
        header()->setSectionsMovable(false);
        header()->setDefaultAlignment(Qt::AlignCenter);
        setColumnCount(0);
        // The list steps, deletes and stays open with these keys; the main
        // window's shortcuts must not take them first.
        setProperty(kvt::kOwnKeysProperty,
                    QVariantList{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_DELETE});
    }
    std::vector<QIcon> m_icons;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QTreeWidget::mousePressEvent(e);
        if (e->button() == Qt::RightButton)
            Notify(LCN_RCLICK, e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton)
            Notify(LCN_CLICK, e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton)
            Notify(LCN_DBLCLK, e->position().toPoint());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                e->accept();  // the hosting dialog does not close
                return;
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // Left and right step like up and down.
                const int key = (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up) ? Qt::Key_Up : Qt::Key_Down;
                QKeyEvent step(e->type(), key, e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
                QTreeWidget::keyPressEvent(&step);
                e->accept();
                Notify(LCN_KEYSELECT, QPoint());
                return;
            }
            case Qt::Key_Delete:
                e->accept();
                Notify(LCN_DELETE, QPoint());
                return;
            default:
                QTreeWidget::keyPressEvent(e);
        }
    }
    void startDrag(Qt::DropActions) override { QTreeWidget::startDrag(Qt::CopyAction); }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->source() != this) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->source() != this) {
            e->ignore();
            return;
        }
        QTreeWidget::dragMoveEvent(e);
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dropEvent(QDropEvent* e) override
    {
        if (e->source() != this) {
            e->ignore();
            return;
        }
        // The owner reorders; the widget itself moves no row.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        const QPoint pt = e->position().toPoint();
        Notify(LCN_DROP, pt, CListCtrl::DropIndexAt(pt.y(), Spans()));
    }

public:
    std::vector<std::pair<int, int>> Spans() const
    {
        std::vector<std::pair<int, int>> rows;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            const QRect r = visualItemRect(topLevelItem(i));
            rows.emplace_back(r.top(), r.height());
        }
        return rows;
    }

private:
    // After the event is done: the owner may rebuild the rows.
    void Notify(int code, QPoint pt, int drop = -1)
    {
        const QTreeWidgetItem* it = pt.isNull() ? currentItem() : itemAt(pt);
        const int row = it ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it)) : -1;
        QMetaObject::invokeMethod(
            this,
            [this, code, row, pt, drop] {
                if (auto* c = dynamic_cast<CListCtrl*>(CWnd::FromWidget(this)))
                    c->PostNotify(code, row, CPoint(pt.x(), pt.y()), drop);
            },
            Qt::QueuedConnection);
    }
};

CListCtrlWidget* W(const CListCtrl* c)
{
    return dynamic_cast<CListCtrlWidget*>(c->GetWidget());
}

}  // namespace

namespace kvt {
QWidget* NewListCtrlWidget(QWidget* parent)
{
    return new CListCtrlWidget(parent);
}
}  // namespace kvt

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszHeading, int nFormat, int nWidth)
{
    const QString text = kvt::ToQString(lpszHeading);
    return OnUi<int>([&] {
        auto* w = W(this);
        if (!w || nCol < 0)
            return -1;
        const int at = std::min(nCol, w->columnCount());
        QTreeWidgetItem* h = w->headerItem();
        QStringList labels;
        for (int i = 0; i < w->columnCount(); ++i)
            labels << h->text(i);
        labels.insert(at, text);
        w->setColumnCount(int(labels.size()));
        w->setHeaderLabels(labels);
        if (nFormat & LVCFMT_CENTER)
            h->setTextAlignment(at, Qt::AlignCenter);
        if (nWidth >= 0)
            w->setColumnWidth(at, nWidth);
        return at;
    });
}

void CListCtrl::SetImageIcons(const std::vector<QIcon>& icons)
{
    OnUiVoid([&] {
        if (auto* w = W(this))
            w->m_icons = icons;
    });
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    const QString text = kvt::ToQString(lpszItem);
    return OnUi<int>([&] {
        auto* w = W(this);
        if (!w || nItem < 0)
            return -1;
        const int at = std::min(nItem, w->topLevelItemCount());
        auto* it = new QTreeWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        it->setText(0, text);
        for (int c = 0; c < w->columnCount(); ++c)
            it->setTextAlignment(c, Qt::AlignCenter);
        if (nImage >= 0 && size_t(nImage) < w->m_icons.size())
            it->setIcon(0, w->m_icons[size_t(nImage)]);
        w->insertTopLevelItem(at, it);
        return at;
    });
}

void CListCtrl::SetRows(const std::vector<tagRow>& rows)
{
    OnUiVoid([&] {
        if (auto* w = W(this))
            w->clear();
    });
    AppendRows(rows);
}

void CListCtrl::AppendRows(const std::vector<tagRow>& rows)
{
    int first = 0;
    OnUiVoid([&] {
        auto* w = W(this);
        if (!w)
            return;
        first = w->topLevelItemCount();
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(rows.size()));
        for (const tagRow& r : rows) {
            auto* it = new QTreeWidgetItem;
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            for (size_t c = 0; c < r.texts.size(); ++c) {
                it->setText(int(c), kvt::ToQString(r.texts[c]));
                it->setTextAlignment(int(c), Qt::AlignCenter);
            }
            if (r.nImage >= 0 && size_t(r.nImage) < w->m_icons.size())
                it->setIcon(0, w->m_icons[size_t(r.nImage)]);
            it->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(r.dwData));
            items.append(it);
        }
        w->addTopLevelItems(items);
    });
    // Selection after the rows are in (a free item cannot be selected); the
    // rows before keep theirs.
    std::vector<UINT> states;
    if (first > 0)
        states = OnUi<std::vector<UINT>>([&] {
            std::vector<UINT> kept(size_t(first), 0u);
            if (auto* w = W(this))
                for (const QModelIndex& index : w->selectionModel()->selectedRows())
                    if (index.row() < first)
                        kept[size_t(index.row())] = LVIS_SELECTED;
            return kept;
        });
    states.reserve(states.size() + rows.size());
    for (const tagRow& r : rows)
        states.push_back(r.nState);
    if (first == 0 || std::any_of(rows.begin(), rows.end(), [](const tagRow& r) { return r.nState != 0; }))
        SetItemStates(states);
}

void CListCtrl::SetItemStates(const std::vector<UINT>& states)
{
    OnUiVoid([&] {
        auto* w = W(this);
        if (!w)
            return;
        QItemSelection sel;
        int focused = -1;
        const int n = std::min(int(states.size()), w->topLevelItemCount());
        for (int i = 0; i < n; ++i) {
            if (states[size_t(i)] & LVIS_SELECTED) {
                // Runs of selected rows as one range each.
                int j = i;
                while (j + 1 < n && (states[size_t(j + 1)] & LVIS_SELECTED))
                    ++j;
                sel.select(w->model()->index(i, 0), w->model()->index(j, 0));
                for (int k = i; k <= j; ++k)
                    if (states[size_t(k)] & LVIS_FOCUSED)
                        focused = k;
                i = j;
            } else if (states[size_t(i)] & LVIS_FOCUSED) {
                focused = i;
            }
        }
        w->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (focused >= 0) {
            w->setCurrentItem(w->topLevelItem(focused), 0, QItemSelectionModel::NoUpdate);
            w->scrollToItem(w->topLevelItem(focused));
        }
    });
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    const QString text = kvt::ToQString(lpszText);
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it || nSubItem < 0 || nSubItem >= std::max(1, w->columnCount()))
            return FALSE;
        it->setText(nSubItem, text);
        return TRUE;
    });
}

BOOL CListCtrl::SetItemColor(int nItem, int nSubItem, DWORD color)
{
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it || nSubItem < 0 || nSubItem >= std::max(1, w->columnCount()))
            return FALSE;
        const QColor c(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
        it->setBackground(nSubItem, c);
        QPixmap swatch(w->iconSize());
        swatch.fill(c);
        it->setIcon(nSubItem, QIcon(swatch));
        return TRUE;
    });
}

DWORD CListCtrl::GetItemColor(int nItem, int nSubItem) const
{
    return OnUi<DWORD>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it || it->background(nSubItem).style() == Qt::NoBrush)
            return DWORD(CLR_INVALID);
        const QColor c = it->background(nSubItem).color();
        return DWORD(c.red() | (c.green() << 8) | (c.blue() << 16));
    });
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    const QString t = OnUi<QString>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        return it ? it->text(nSubItem) : QString();
    });
    return CString(t.toStdWString().c_str());
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it)
            return FALSE;
        it->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(dwData));
        return TRUE;
    });
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    return OnUi<DWORD_PTR>([&]() -> DWORD_PTR {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        return it ? DWORD_PTR(it->data(0, Qt::UserRole).value<qulonglong>()) : 0;
    });
}

int CListCtrl::GetItemCount() const
{
    return OnUi<int>([&] {
        auto* w = W(this);
        return w ? w->topLevelItemCount() : 0;
    });
}

BOOL CListCtrl::DeleteAllItems()
{
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        if (!w)
            return FALSE;
        w->clear();
        return TRUE;
    });
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it)
            return FALSE;
        if (nMask & LVIS_SELECTED)
            it->setSelected(nState & LVIS_SELECTED);
        if (nMask & LVIS_FOCUSED) {
            if (nState & LVIS_FOCUSED)
                w->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
            else if (w->currentItem() == it)
                w->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        }
        return TRUE;
    });
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return OnUi<UINT>([&]() -> UINT {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it)
            return 0;
        UINT s = 0;
        if (it->isSelected())
            s |= LVIS_SELECTED;
        if (w->currentItem() == it)
            s |= LVIS_FOCUSED;
        return s & nMask;
    });
}

std::vector<int> CListCtrl::GetSelectedItems() const
{
    return OnUi<std::vector<int>>([&] {
        std::vector<int> rows;
        if (auto* w = W(this))
            for (int i = 0; i < w->topLevelItemCount(); ++i)
                if (w->topLevelItem(i)->isSelected())
                    rows.push_back(i);
        return rows;
    });
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL)
{
    return OnUi<BOOL>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->topLevelItem(nItem) : nullptr;
        if (!it)
            return FALSE;
        w->scrollToItem(it);
        return TRUE;
    });
}

void CListCtrl::SetRedraw(BOOL bRedraw)
{
    OnUiVoid([&] {
        if (auto* w = W(this))
            w->setUpdatesEnabled(bRedraw);
    });
}

int CListCtrl::HitTest(CPoint pt) const
{
    return OnUi<int>([&] {
        auto* w = W(this);
        QTreeWidgetItem* it = w ? w->itemAt(QPoint(pt.x, pt.y)) : nullptr;
        return it ? w->indexOfTopLevelItem(it) : -1;
    });
}

std::vector<std::pair<int, int>> CListCtrl::GetRowSpans() const
{
    return OnUi<std::vector<std::pair<int, int>>>([&] {
        auto* w = W(this);
        return w ? w->Spans() : std::vector<std::pair<int, int>>{};
    });
}

int CListCtrl::DropIndexAt(int y, const std::vector<std::pair<int, int>>& rows)
{
    if (rows.empty())
        return 0;
    const auto& last = rows.back();
    if (y >= last.first + last.second / 2)
        return int(rows.size());
    if (y <= 0)
        return 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (y >= rows[i].first && y < rows[i].first + rows[i].second)
            return int(i) + (y >= rows[i].first + rows[i].second / 2 ? 1 : 0);
    return 0;
}

void CListCtrl::PostNotify(int nCode, int nItem, CPoint pt, int nDrop)
{
    m_nNotifyItem = nItem;
    m_ptNotify = pt;
    if (nCode == LCN_DROP)
        m_nDropIndex = nDrop;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), nCode), reinterpret_cast<LPARAM>(m_hWnd));
}
