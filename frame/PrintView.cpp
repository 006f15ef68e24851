#include "PrintView.h"

#include <QTemporaryDir>

#include "OrvCADView.h"
#include "PrintBitmapFile.h"

bool PrintViewOn(COrvCADView* pView, QPrinter& printer)
{
    // A folder of its own, never a fixed name another user could have put
    // a link at; it goes, with the picture, in every case.
    QTemporaryDir dir;
    if (!pView || !dir.isValid())
        return false;
    const CString base = CString(dir.filePath("MyPrint").toStdWString().c_str());
    pView->SaveViewImage(base, 1);
    return PrintBitmapFileOn(printer, base + L".bmp");
}
