// The frame's print command: the drawing's shapes as the window shows them,
// printed through the print dialog on the printer (or file) chosen there.
#include <QPrintDialog>
#include <QPrinter>

#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "OrvCADView.h"
#include "PrintView.h"

void CMainFrame::OnFilePrint()
{
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!view)
        return;
    // Said before a printer is chosen for a page that cannot be made.
    if (!PrintViewFits(view)) {
        CLogger::Instance()->Log(2, L"print: the view is too large to print");
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_PRINT_TOO_LARGE"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, GetWidget());
    // One page: no ranges, copies or selection; a file (PDF) is a choice.
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (!PrintViewOn(view, printer)) {
        CLogger::Instance()->Log(2, L"print: the drawing could not be printed");
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_PRINT_FAILED"), MB_OK | MB_ICONEXCLAMATION);
    }
}
