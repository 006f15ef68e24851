// Printing what a drawing view shows: its shapes alone (no tracker, grid or
// guides), fitted to the page of a printer the caller set up.
#pragma once

class COrvCADView;
class QPrinter;

// Whether the view's picture is within the print's bound (false without a view).
bool PrintViewFits(COrvCADView* pView);
// False when there is no view, its picture is beyond the print's bound or
// the page could not be printed.
bool PrintViewOn(COrvCADView* pView, QPrinter& printer);
