// Printing what a drawing view shows: its shapes alone (no tracker, grid or
// guides), fitted to the page of a printer the caller set up.
#pragma once

class COrvCADView;
class QPrinter;

// False when there is no view or the page could not be printed.
bool PrintViewOn(COrvCADView* pView, QPrinter& printer);
