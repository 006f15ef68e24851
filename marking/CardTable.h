// The card tables of the device manager and the binding dialog: read-only
// rows selected whole, centred cells, one cell per row that looks like a
// link. Call on the UI thread.
#pragma once

#include <vector>

#include "String.h"

class QTableWidget;
class QWidget;

namespace kvt::devsetup {

QTableWidget* MakeCardTable(QWidget* parent, const char* name, int x, int y, int cx, int cy);
// One row of cells; the cell linkCol looks like a link.
void SetCardRow(QTableWidget* table, int row, const std::vector<CString>& cells, int linkCol);
// A cell's text; empty outside the rows.
CString CardCell(const QTableWidget* table, int row, int col);

}  // namespace kvt::devsetup
