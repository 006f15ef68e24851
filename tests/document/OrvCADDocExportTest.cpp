#include <iconv.h>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include "DocFixture.h"
#include "PolyLine.h"
#include "Polygon.h"

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string Gb2312(const std::wstring& w)
{
    iconv_t cd = iconv_open("GB2312", "WCHAR_T");
    std::string out(w.size() * 4, '\0');
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(w.data()));
    size_t inLeft = w.size() * sizeof(wchar_t);
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

bool Dark(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

}  // namespace

// Several shapes go out as one group without changing the drawing: no undo
// record, no modified flag, the shapes still in the list alone; the text is
// in the declared encoding with attributes escaped.
TEST_F(DocFixture, ImageLibraryExportLeavesTheDrawingAsItWas)
{
    CBaseShape* poly = Add(new CPolygon(Gdiplus::RectF(0, 50, 200, 50), 6));
    poly->SetCaption(L"标志 \"A&B\" \U0001F600");
    CBaseShape* line = Add(new CPolyLine({{0, 0}, {10, 0}}, false));
    m_doc.SelectShape(poly, false);
    m_doc.SelectShape(line, false);
    const Snapshot before = Take(m_doc);
    QImage thumb;
    ASSERT_TRUE(m_doc.ExportSelectionXml(&thumb, Path("entry")));
    ExpectSame(before, Take(m_doc), "after export");
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    EXPECT_FALSE(m_doc.IsModified());
    const QByteArray xml = ReadAll(m_dir.filePath("entry.xml"));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape><Group><Polygon"));
    EXPECT_TRUE(xml.endsWith("</PolyLine></Group></Shape></OrvCAD>"));
    EXPECT_FALSE(xml.contains('\n'));
    const std::string caption = Gb2312(L"标志") + " &quot;A&amp;B&quot; &#128512;";
    EXPECT_TRUE(xml.contains(QByteArray::fromStdString(" caption=\"" + caption + "\""))) << xml.toStdString();
    // 200 x 50 mm: the width spans 86 pixels about (44, 44), y up.
    ASSERT_EQ(QSize(90, 90), thumb.size());
    EXPECT_EQ(QColor(Qt::white), QColor(thumb.pixel(0, 0)));
    EXPECT_TRUE(Dark(thumb, 44, 55) || Dark(thumb, 44, 54) || Dark(thumb, 44, 56));  // the lower edge
    EXPECT_FALSE(Dark(thumb, 44, 44));
    EXPECT_TRUE(m_boxes.empty());
}

// A straight line (one side zero) still makes an entry; a file that cannot
// be made is said, leaves nothing behind and makes no thumbnail; a lone
// point has nothing to picture.
TEST_F(DocFixture, ImageLibraryExportOfLinesPointsAndUnwritablePlaces)
{
    CBaseShape* line = Add(new CPolyLine({{0, 0}, {40, 0}}, false));
    m_doc.SelectShape(line, false);
    QImage thumb;
    ASSERT_TRUE(m_doc.ExportSelectionXml(&thumb, Path("line")));
    EXPECT_TRUE(ReadAll(m_dir.filePath("line.xml")).contains("<Shape><PolyLine>"));
    EXPECT_TRUE(Dark(thumb, 44, 44));
    EXPECT_FALSE(Dark(thumb, 44, 40));

    QImage untouched(3, 3, QImage::Format_ARGB32);
    EXPECT_FALSE(m_doc.ExportSelectionXml(&untouched, Path("missing/entry")));
    EXPECT_EQ(1u, m_boxes.size());
    EXPECT_EQ(QSize(3, 3), untouched.size());
    EXPECT_TRUE(QDir(m_dir.filePath("missing")).isEmpty() || !QDir(m_dir.filePath("missing")).exists());

    m_doc.ClearSelection();
    CBaseShape* dot = Add(new CPolyLine({{5, 5}, {5, 5}}, false));
    m_doc.SelectShape(dot, false);
    EXPECT_FALSE(m_doc.ExportSelectionXml(&thumb, Path("dot")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("dot.xml")));
}
