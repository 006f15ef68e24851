#include "PrintBitmapFile.h"

#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdint>

#include "Lang.h"
#include "Logger.h"
#include "MsgBox.h"
#include "Picture.h"
#include "ShapeArchive.h"

namespace {
QString Q(const CString& s)
{
    return QString::fromWCharArray(s.GetString());
}

int Refuse(const CString& why, const wchar_t* key)
{
    CLogger::Instance()->Log(2, L"print: %s", why.GetString());
    AfxMessageBox(CLang::Instance()->GetString(key).GetString(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// The picture of a print file, within the print's bound; null when it is
// no picture or beyond the bound.
QImage ReadPrintImage(const CString& file)
{
    QImageReader reader(Q(file));
    if (!PrintPixelsFit(reader.size()))
        return {};
    QImage img;
    return CPicture::ReadBounded(reader, img) ? img : QImage();
}

bool DrawImageFitted(QPainter& painter, const QRect& rect, const QImage& img)
{
    if (img.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return false;
    const double g = std::min(double(rect.width()) / img.width(), double(rect.height()) / img.height());
    painter.drawImage(QRect(rect.left(), rect.top(), int(img.width() * g), int(img.height() * g)), img);
    return true;
}
}  // namespace

bool PrintPixelsFit(const QSize& size)
{
    // As large as a picture a drawing may hold: far beyond any screen's view,
    // and the image readers' shared limit is raised to fit it.
    return size.isValid() && uint64_t(size.width()) * uint64_t(size.height()) <= CShapeArchiveIn::kBudgetPixels;
}

bool DrawBitmapFileFitted(QPainter& painter, const QRect& rect, const CString& file)
{
    return DrawImageFitted(painter, rect, ReadPrintImage(file));
}

bool PrintBitmapFileOn(QPrinter& printer, const CString& file)
{
    // Read once, before the job starts: a file that is no picture starts none.
    const QImage img = ReadPrintImage(file);
    if (img.isNull())
        return false;
    printer.setDocName(Q(file));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // 50 device units clear of every edge of the page.
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRect target(page.left() + 50, page.top() + 50, page.width() - 100, page.height() - 100);
    if (!DrawImageFitted(painter, target, img)) {
        printer.abort();
        painter.end();
        return false;
    }
    return painter.end();
}

int PrintBitmapFile(CString file, CString device, short nPaperWidth, short nPaperLength)
{
    // Said whatever the printer: no printer makes that picture printable.
    if (const QSize size = QImageReader(Q(file)).size(); size.isValid() && !PrintPixelsFit(size))
        return Refuse(L"the picture is too large to print: " + file, L"IDS_PRINT_TOO_LARGE");
    // The printer the user chose, never silently another one.
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(device));
    if (info.isNull())
        return Refuse(L"no printer named " + device, L"IDS_PRINT_FAILED");
    QPrinter printer(info, QPrinter::HighResolution);
    if (nPaperWidth > 0 && nPaperLength > 0)
        printer.setPageSize(QPageSize(QSizeF(nPaperWidth / 10.0, nPaperLength / 10.0), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
    if (!PrintBitmapFileOn(printer, file))
        return Refuse(L"the job did not start: " + file, L"IDS_PRINT_FAILED");
    return 1;
}
