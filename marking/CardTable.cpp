/*
 * Builds the read-only card lists and moves text in and out of them: a row is written from a list
 * of strings and read back cell by cell.
 */
#include "CardTable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace kvt::devsetup {

QTableWidget* MakeCardTable(QWidget* parent, const char* name, int x, int y, int cx, int cy)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(x, y, cx, cy);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    // A child created after its parent is on screen stays hidden until it is shown.
    t->show();
    return t;
}

// The row and columns must exist beforehand, as setItem adds none. The table owns the new items
// and deletes those they replace.
void SetCardRow(QTableWidget* table, int row, const std::vector<CString>& cells, int linkCol)
{
    for (int c = 0; c < int(cells.size()); ++c) {
        auto* item = new QTableWidgetItem(QString::fromWCharArray(cells[size_t(c)].GetString()));
        item->setTextAlignment(Qt::AlignCenter);
        if (c == linkCol) {
            QFont f = item->font();
            f.setUnderline(true);
            item->setFont(f);
            item->setForeground(QColor(0, 0, 255));
        }
        table->setItem(row, c, item);
    }
}

CString CardCell(const QTableWidget* table, int row, int col)
{
    const QTableWidgetItem* item = table ? table->item(row, col) : nullptr;
    return item ? CString(item->text().toStdWString().c_str()) : CString();
}

}  // namespace kvt::devsetup
