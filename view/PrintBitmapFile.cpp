#include "PrintBitmapFile.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "Lang.h"
#include "Logger.h"
#include "MsgBox.h"

namespace {
QString Q(const CString& s)
{
    return QString::fromWCharArray(s.GetString());
}

int Refuse(const CString& why)
{
    CLogger::Instance()->Log(2, L"print: %s", why.GetString());
    AfxMessageBox(CLang::Instance()->GetString(L"IDS_PRINT_FAILED").GetString(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
}  // namespace

bool DrawBitmapFileFitted(QPainter& painter, const QRect& rect, const CString& file)
{
    const QImage img(Q(file));
    if (img.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return false;
    const double g = std::min(double(rect.width()) / img.width(), double(rect.height()) / img.height());
    painter.drawImage(QRect(rect.left(), rect.top(), int(img.width() * g), int(img.height() * g)), img);
    return true;
}

bool PrintBitmapFileOn(QPrinter& printer, const CString& file)
{
    if (QImage(Q(file)).isNull())
        return false;
    printer.setDocName(Q(file));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // 50 device units clear of every edge of the page.
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRect target(page.left() + 50, page.top() + 50, page.width() - 100, page.height() - 100);
    const bool drawn = DrawBitmapFileFitted(painter, target, file);
    if (!drawn) {
        printer.abort();
        painter.end();
        return false;
    }
    return painter.end();
}

int PrintBitmapFile(CString file, CString device, short nPaperWidth, short nPaperLength)
{
    // The printer the user chose, never silently another one.
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(device));
    if (info.isNull())
        return Refuse(L"no printer named " + device);
    QPrinter printer(info, QPrinter::HighResolution);
    if (nPaperWidth > 0 && nPaperLength > 0)
        printer.setPageSize(QPageSize(QSizeF(nPaperWidth / 10.0, nPaperLength / 10.0), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
    if (!PrintBitmapFileOn(printer, file))
        return Refuse(L"the job did not start: " + file);
    return 1;
}
