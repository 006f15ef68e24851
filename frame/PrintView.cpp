#include "PrintView.h"

#include <QSize>
#include <QTemporaryDir>
#include <QWidget>

#include "OrvCADView.h"
#include "PrintBitmapFile.h"

bool PrintViewFits(COrvCADView* pView)
{
    // The picture has the size of the view's window.
    const QWidget* w = pView ? pView->GetClientWidget() : nullptr;
    return w && PrintPixelsFit(w->size());
}

bool PrintViewOn(COrvCADView* pView, QPrinter& printer)
{
    // A folder of its own, never a fixed name another user could have put
    // a link at; it goes, with the picture, in every case.
    QTemporaryDir dir;
    if (!PrintViewFits(pView) || !dir.isValid())
        return false;
    const CString base = CString(dir.filePath("MyPrint").toStdWString().c_str());
    pView->SaveViewImage(base, 1);
    return PrintBitmapFileOn(printer, base + L".bmp");
}
