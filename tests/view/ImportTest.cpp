// The view's vector import with the open dialog scripted, replace mode, the
// open dialog's preview rules, and printing a picture to a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include "AppMessages.h"
#include "Crc32.h"
#include "CustOpenFileDlg.h"
#include "FileDialog.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "PrintBitmapFile.h"
#include "TestProgramFolder.h"
#include "ViewSetFontsMsg.h"
#include "WinApp.h"

namespace {

// Runs each import, preview and print test against a real document and view, with message boxes
// and file dialogs answered by handlers that record what was asked. A test writes its input with
// Write, sets m_answer to the path the dialog should return, calls the view, then reads the
// drawing, m_requests and m_boxes. The handlers capture the fixture, so they are in place only
// from SetUp to TearDown. The records grow through a whole test, so a test that counts boxes
// clears them first.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        // Boxes are kept as text and answered with IDOK at once, so a message never waits for a
        // user. The previous handler is kept for TearDown.
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        m_prevFile = kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest& r) {
            m_requests.push_back(r);
            kvt::FileDialogAnswer a;
            // An empty m_answer leaves the answer as constructed, which the tests use as a
            // cancelled dialog. Otherwise the answer is IDOK with that one path.
            if (!m_answer.isEmpty()) {
                a.result = IDOK;
                a.paths.push_back(m_answer.toStdWString());
            }
            return a;
        });
        // Set before the document is made, so that the untitled drawing belongs to this test's
        // temporary folder.
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
        m_pDoc = new COrvCADDoc;
        m_pView = new COrvCADView;
        CCreateContext ctx;
        // The view gets its document through the create context, so this comes before Create.
        // OnNewDocument runs last, when the view is already attached.
        ctx.m_pCurrentDoc = m_pDoc;
        const RECT r{0, 0, 400, 300};
        m_pView->Create(nullptr, nullptr, WS_VISIBLE, r, nullptr, 0, &ctx);
        m_pView->OnInitialUpdate();
        m_pDoc->OnNewDocument();
    }
    void TearDown() override
    {
        // The view goes first, while the scripted handlers still stand, so a box raised on closing
        // is recorded rather than shown. The handlers must then be put back, because they hold a
        // pointer to this fixture.
        m_pView->DestroyWindow();
        kvt::SetFileDialogHandler(m_prevFile);
        kvt::SetMessageBoxHandler(m_prevBox);
    }
    // Writes the bytes under the test's folder, replacing a file of that name, and returns the
    // full path. The file is closed on return, so the caller can hand the path straight to a
    // reader.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString p = m_dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }

    kvttest::TestProgramFolder m_program{"kvt-import-"};
    QTemporaryDir m_dir;
    COrvCADDoc* m_pDoc = nullptr;
    COrvCADView* m_pView = nullptr;
    // The path the next file dialog returns; empty means cancelled. It stays set until a test
    // changes it.
    QString m_answer;
    std::vector<kvt::FileDialogRequest> m_requests;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
    kvt::FileDialogHandler m_prevFile;
};

// HPGL counts 40 units to the millimetre, so 400 units are 10 mm. The pen starts at a corner and
// returns to it, which closes the outline.
const QByteArray kSquare = "IN;PU0,0;PD400,0,400,400,0,400,0,0;PU;";     // 10 mm square
const QByteArray kBigSquare = "IN;PU0,0;PD800,0,800,800,0,800,0,0;PU;";  // 20 mm square

}  // namespace

TEST_F(ImportTest, ImportKeepsTheDialogChoicesEvenWhenCancelled)
{
    // The first import is cancelled: the dialog is asked for once and nothing is added, yet its
    // options must already be in the settings file.
    m_answer.clear();
    m_pView->ImportVectorFile(0);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_NE(m_requests[0].filter.find(L"*.dxf"), std::wstring::npos);
    EXPECT_TRUE(m_pDoc->GetShapeVector().empty());
    // The fallback of -1 differs from each expected value, so a key that was never written fails
    // instead of passing as 0.
    CIniFile ini(L"config/DlgPar.cfg");
    EXPECT_EQ(ini.GetInt(L"CUSTOPENFILEDLG", L"nCenter", -1), 1);
    EXPECT_EQ(ini.GetInt(L"CUSTOPENFILEDLG", L"nPreView", -1), 0);
    EXPECT_EQ(ini.GetInt(L"CUSTOPENFILEDLG", L"nDxfInch", -1), 0);

    m_answer = Write("a.plt", kSquare);
    m_pView->ImportVectorFile(0);
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    // Centred by default.
    const Gdiplus::RectF r = m_pDoc->GetShapeVector().front()->GetRectangle();
    // A 10 mm square centred on the origin runs from -5 to 5. The rectangle's Y is its top edge,
    // as Y grows upwards, hence 5 and not -5.
    EXPECT_NEAR(r.X, -5, 0.01);
    EXPECT_NEAR(r.Y, 5, 0.01);
}

TEST_F(ImportTest, ReplaceKeepsSettingsAndPlaceAndNeedsANewDrawing)
{
    m_answer = Write("a.plt", kSquare);
    m_pView->ImportVectorFile(0);
    auto* old = dynamic_cast<CGroupShape*>(m_pDoc->GetShapeVector().front());
    ASSERT_TRUE(old);
    // The import centred the square on the origin, so this puts its centre at (30, 40). The place,
    // the parameter and the text set here are what the replacement has to take over.
    old->Move(30, 40);
    old->m_nVecFilePar[1] = 7;
    old->m_strVecText = L"keep";

    // A file that cannot be read leaves the group in place.
    m_answer = Write("bad.plt", "not hpgl 12,");
    m_pView->ImportVectorFile(1);
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    EXPECT_EQ(m_pDoc->GetShapeVector().front(), old);

    // Replacing needs the group selected; without a selection the same call adds a second drawing,
    // as the next test shows.
    m_pDoc->SelectShape(old, false);
    m_answer = Write("b.plt", kBigSquare);
    m_pView->ImportVectorFile(1);
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    auto* now = dynamic_cast<CGroupShape*>(m_pDoc->GetShapeVector().front());
    ASSERT_TRUE(now);
    // Comparing addresses is sound because the undo step keeps the old group alive, so the new one
    // cannot have been given its memory.
    EXPECT_NE(now, old);
    EXPECT_EQ(now->m_nVecFilePar[1], 7);
    EXPECT_EQ(now->m_strVecText, CString(L"keep"));
    EXPECT_EQ(QString::fromStdWString(now->m_strSourcePath), m_answer);
    const Gdiplus::RectF r = now->GetRectangle();
    // The centre is kept, not the corner: the 20 mm square has to run from 20 to 40 across and
    // from 50 down to 30, around (30, 40). Half the height is subtracted because Y is the top.
    EXPECT_NEAR(r.X + r.Width / 2, 30, 0.01);
    EXPECT_NEAR(r.Y - r.Height / 2, 40, 0.01);
    EXPECT_NEAR(r.Width, 20, 0.01);
    // One undo step puts the old group back in place of the new one.
    ASSERT_TRUE(m_pDoc->OnEditUndo());
    // The very same objects come back on undo and redo, not copies, so pointers into the drawing
    // stay valid across both.
    EXPECT_EQ(m_pDoc->GetShapeVector(), std::vector<CBaseShape*>{old});
    ASSERT_TRUE(m_pDoc->OnEditRedo());
    EXPECT_EQ(m_pDoc->GetShapeVector(), std::vector<CBaseShape*>{now});
}

TEST_F(ImportTest, ReplaceWithoutOneGroupIsAPlainImport)
{
    m_answer = Write("a.plt", kSquare);
    // The drawing is still empty, so replace mode has no group to take the place of and simply
    // imports.
    m_pView->ImportVectorFile(1);
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    // Nothing selected: the new drawing joins the old one, centred as imported.
    m_pDoc->ClearSelection();
    m_pView->ImportVectorFile(1);
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 2u);
    const Gdiplus::RectF r = m_pDoc->GetShapeVector().back()->GetRectangle();
    EXPECT_NEAR(r.X, -5, 0.01);
}

TEST_F(ImportTest, PicturesArePlacedAtTheirSizeWithOneUndoStep)
{
    QImage img(96, 48, QImage::Format_RGB32);  // 96 dpi: 25.4 x 12.7 mm
    img.fill(Qt::blue);
    // 3780 dots per metre is 96.01 dpi, so 96 pixels come to 25.397 mm; the tolerance of 0.05
    // below covers the rounding.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    const QString png = m_dir.filePath("dir/p.png");
    // Saving an image does not create folders, so this has to come first. The subfolder also shows
    // that the caption is the bare file name, without its path.
    QDir(m_dir.path()).mkdir("dir");
    ASSERT_TRUE(img.save(png));
    ASSERT_TRUE(m_pView->InsertPictureFile(CString(png.toStdWString().c_str()), nullptr));
    ASSERT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    CBaseShape* pic = m_pDoc->GetShapeVector().front();
    EXPECT_EQ(pic->GetShapeKind(), CAD_SHAPE_PICTURE);
    EXPECT_EQ(pic->GetCaption(), CString(L"p.png"));
    EXPECT_NEAR(pic->GetRectangle().Width, 25.4, 0.05);
    // A placed picture becomes the whole selection.
    EXPECT_EQ(m_pDoc->GetSelShapeArray(), std::vector<CBaseShape*>{pic});
    EXPECT_TRUE(m_pDoc->OnEditUndo());
    EXPECT_TRUE(m_pDoc->GetShapeVector().empty());
    EXPECT_FALSE(m_pView->InsertPictureFile(CString(m_dir.filePath("missing.png").toStdWString().c_str()), nullptr));
    EXPECT_FALSE(m_pView->InsertPictureFile(CString(Write("bad.png", "no picture").toStdWString().c_str()), nullptr));
    EXPECT_TRUE(m_pDoc->GetShapeVector().empty());

    // The picture command asks through the picture dialog and places the choice.
    m_answer = png;
    m_pView->SetPictureTool();
    EXPECT_EQ(m_pDoc->GetShapeVector().size(), 1u);
    ASSERT_FALSE(m_requests.empty());
    // Every format is in the first, all-pictures entry, with its dot.
    const std::wstring& filter = m_requests.back().filter;
    // Cuts the filter at its second bar, which leaves the first entry's label and patterns:
    // "A|*.x;*.y|B|*.z" gives "A|*.x;*.y".
    const std::wstring all = filter.substr(0, filter.find(L'|', filter.find(L'|') + 1));
    for (const wchar_t* pattern : {L"*.jpg", L"*.bmp", L"*.gif", L"*.png", L"*.tiff"})
        EXPECT_NE(all.find(pattern), std::wstring::npos) << pattern;
    EXPECT_EQ(filter.find(L"*gif"), std::wstring::npos);
}

// A resolution no picture has (1 dot per metre, 0, a billion) counts as none:
// the picture is placed at the size a file that names no resolution gets,
// whether the resolution comes from PNG, JFIF or BMP. A plausible one on one
// axis serves both.
TEST_F(ImportTest, PicturesWithImplausibleResolutionsArePlacedAsIfTheyNamedNone)
{
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Encodes a copy of the picture in memory with the given dots per metre, so one case's
    // resolution does not carry over to the next.
    const auto encoded = [&img](const char* format, int dpmX, int dpmY) {
        QImage copy = img;
        copy.setDotsPerMeterX(dpmX);
        copy.setDotsPerMeterY(dpmY);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(copy.save(&buf, format));
        return bytes;
    };
    // A PNG whose pHYs chunk says x and y dots per metre, or has no pHYs.
    const auto png = [&encoded](bool named, uint32_t x, uint32_t y) {
        // The encoder writes a pHYs chunk because a resolution is set; the chunk is then cut out
        // or overwritten. A PNG chunk is a 4-byte length, a 4-byte type, the data (9 bytes here)
        // and a 4-byte CRC, and "at" points to the type. Removal therefore starts 4 bytes earlier
        // and takes 21 bytes.
        QByteArray b = encoded("PNG", 3780, 3780);
        const qsizetype at = b.indexOf("pHYs");
        EXPECT_GT(at, 0);
        if (!named)
            return b.remove(at - 4, 4 + 4 + 9 + 4);
        // PNG numbers are big-endian: 11811 is written as 00 00 2E 23. X fills the first four data
        // bytes and Y the next four.
        for (int i = 0; i < 4; ++i) {
            b[at + 4 + i] = char(x >> (24 - 8 * i));
            b[at + 8 + i] = char(y >> (24 - 8 * i));
        }
        b[at + 12] = 1;  // per metre
        // The CRC covers type and data but not the length, 13 bytes in all. Left stale, it would
        // mark the chunk as damaged, and the case would no longer test the resolution in it.
        const uint32_t crc = Crc32Update(0, b.constData() + at, 4 + 9);
        for (int i = 0; i < 4; ++i)
            b[at + 13 + i] = char(crc >> (24 - 8 * i));
        return b;
    };
    // Inserts the file and returns the rectangle of the last shape, which is the new picture. If
    // the drawing is empty it returns an empty rectangle instead of reading past the end.
    const auto placed = [this](const char* name, const QByteArray& bytes) {
        EXPECT_TRUE(m_pView->InsertPictureFile(CString(Write(name, bytes).toStdWString().c_str()), nullptr)) << name;
        return m_pDoc->GetShapeVector().empty() ? Gdiplus::RectF() : m_pDoc->GetShapeVector().back()->GetRectangle();
    };
    const Gdiplus::RectF unnamed = placed("none.png", png(false, 0, 0));
    // Guards the baseline: the cases without a size of their own are compared with it, so an empty
    // rectangle from a failed insert must stop the test here.
    ASSERT_GT(unnamed.Width, 1);
    const double at300 = 100 * 25.4 / 300;  // mm across at 300 dpi
    // The limit lies at 10 dpi, which is 393.7 dots per metre: 393 falls below and counts as none,
    // while 394 is used and makes 100 pixels 253.8 mm wide. For the JPEG, 39 dots per metre is
    // 0.99 dpi. With 11811 across and 1 down, the good axis also sets the height, 4.23 mm for 50
    // pixels.
    const struct {
        const char* name;
        QByteArray bytes;
        double width;  // 0: as the picture without resolution
        double height;
    } cases[] = {
        {"one-dpm.png", png(true, 1, 1), 0, 0},
        {"zero.png", png(true, 0, 0), 0, 0},
        {"billion.png", png(true, 1000000000, 1000000000), 0, 0},
        {"all-ones.png", png(true, 0xFFFFFFFFu, 0xFFFFFFFFu), 0, 0},
        {"under-10-dpi.png", png(true, 393, 393), 0, 0},
        {"10-dpi.png", png(true, 394, 394), 100000.0 / 394, 50000.0 / 394},
        {"300-dpi.png", png(true, 11811, 11811), at300, at300 / 2},
        {"300-dpi-across-only.png", png(true, 11811, 1), at300, at300 / 2},
        {"one-dpi.jpg", encoded("JPEG", 39, 39), 0, 0},
        {"300-dpi.jpg", encoded("JPEG", 11811, 11811), at300, at300 / 2},
        {"one-dpm.bmp", encoded("BMP", 1, 1), 0, 0},
        {"billion.bmp", encoded("BMP", 1000000000, 1000000000), 0, 0},
        {"300-dpi.bmp", encoded("BMP", 11811, 11811), at300, at300 / 2},
    };
    for (const auto& c : cases) {
        const Gdiplus::RectF r = placed(c.name, c.bytes);
        EXPECT_NEAR(r.Width, c.width ? c.width : unnamed.Width, 0.01) << c.name;
        EXPECT_NEAR(r.Height, c.height ? c.height : unnamed.Height, 0.01) << c.name;
    }
}

// A picture the command cannot place is told, not dropped in silence; one a
// drawing file holds is placed whatever the image reader's own limit.
TEST_F(ImportTest, PicturesThatCannotBePlacedAreTold)
{
    // One bit per pixel keeps these huge pictures small while the test builds them: 8000 x 6000
    // takes 6 MB, where 32-bit pixels would take 192 MB.
    const auto mono = [this](const char* name, int w, int h) {
        QImage img(w, h, QImage::Format_Mono);
        img.fill(0);
        const QString p = m_dir.filePath(name);
        EXPECT_TRUE(img.save(p));
        return p;
    };
    const struct {
        const char* what;
        QString path;
        const wchar_t* key;  // the message, or null: placed
    } cases[] = {
        {"no picture", Write("bad.png", "no picture"), L"IDS_PICTURE_BAD"},
        {"a folder", m_dir.path(), L"IDS_PICTURE_BAD"},
        {"48 million pixels", mono("big.png", 8000, 6000), nullptr},
        {"more than a drawing file holds", mono("huge.png", 13000, 12000), L"IDS_PICTURE_TOO_LARGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        // Counted per case, since the picture that is placed stays in the drawing for the cases
        // after it.
        const size_t before = m_pDoc->GetShapeVector().size();
        m_answer = c.path;
        m_pView->SetPictureTool();
        if (c.key) {
            EXPECT_EQ(m_pDoc->GetShapeVector().size(), before);
            EXPECT_EQ(m_boxes.size(), 1u);
            // The count above is only an EXPECT and does not stop the test, so an empty list must
            // not be indexed.
            const std::wstring box = m_boxes.empty() ? std::wstring() : m_boxes[0];
            // Position 0 means the box opens with the message in the current language; the path of
            // the refused file has to appear in it too.
            EXPECT_EQ(box.find(CLang::Instance()->GetString(c.key).GetString()), 0u);
            EXPECT_NE(box.find(c.path.toStdWString()), std::wstring::npos);
        } else {
            EXPECT_EQ(m_pDoc->GetShapeVector().size(), before + 1);
            EXPECT_TRUE(m_boxes.empty());
        }
    }
}

TEST_F(ImportTest, PreviewScaleAndBoxes)
{
    // The drawing is 100 x 100 and the pane 100 * fit each way, so fit is the scale that would
    // fill the pane exactly: 0.25 stands for a 25 x 25 pane. Each wanted scale is at most that, so
    // the drawing never overflows.
    const struct {
        double fit, want;
    } cases[] = {{0.25, 0.24}, {2.0, 1.9}, {0.3, 0.3}, {0.005, 0.005 * 0.97}};
    for (const auto& c : cases)
        EXPECT_NEAR(CCustOpenFileDlg::PreviewScale(100 * c.fit, 100 * c.fit, Gdiplus::RectF(0, 100, 100, 100)), c.want,
                    1e-9)
            << c.fit;
    // The last argument decides which option boxes appear: 5 leaves only box 0, while 0, as for an
    // import, shows all three.
    CCustOpenFileDlg open(TRUE, nullptr, nullptr, 0, L"", nullptr, 0, FALSE, 5);
    EXPECT_TRUE(open.IsBoxShown(0));
    EXPECT_FALSE(open.IsBoxShown(1));
    EXPECT_FALSE(open.IsBoxShown(2));
    CCustOpenFileDlg import(TRUE, nullptr, nullptr, 0, L"", nullptr, 0, FALSE, 0);
    EXPECT_TRUE(import.IsBoxShown(0) && import.IsBoxShown(1) && import.IsBoxShown(2));
}

TEST_F(ImportTest, PreviewReadsByExtension)
{
    CCustOpenFileDlg dlg(TRUE, nullptr, nullptr, 0, L"", nullptr, 0, FALSE, 0);
    // The upper-case extension checks that case does not matter when the reader is chosen.
    EXPECT_TRUE(dlg.PreviewFile(CString(Write("A.PLT", kSquare).toStdWString().c_str())));
    ASSERT_EQ(dlg.GetPreviewShapes().size(), 1u);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(m_dir.filePath("p.png"));
    EXPECT_TRUE(dlg.PreviewFile(CString(m_dir.filePath("p.png").toStdWString().c_str())));
    // The same dialog is used throughout, so a picture preview has to drop the shapes of the file
    // previewed before it.
    EXPECT_TRUE(dlg.GetPreviewShapes().empty());
    EXPECT_EQ(dlg.GetPreviewImage().size(), QSize(40, 20));
    EXPECT_FALSE(dlg.PreviewFile(CString(m_dir.filePath("missing.dxf").toStdWString().c_str())));
    EXPECT_FALSE(dlg.PreviewFile(CString(Write("a.xyz", "x").toStdWString().c_str())));
    // Too large for the work area: said, nothing shown.
    EXPECT_FALSE(dlg.PreviewFile(CString(Write("big.txt", "0,0\n200001,0\n").toStdWString().c_str())) &&
                 !dlg.GetPreviewShapes().empty());
    // Earlier previews may have added boxes, and only the next file's is counted. Its line reaches
    // 8000040 / 40 = 200001 mm, as far as the text file's above.
    m_boxes.clear();
    EXPECT_FALSE(dlg.PreviewFile(CString(Write("big.plt", "IN;PU0,0;PD8000040,0;").toStdWString().c_str())));
    EXPECT_EQ(m_boxes.size(), 1u);
    // Drawn fitted: the square's outline reaches near the pane's edge.
    dlg.PreviewFile(CString(Write("s.plt", kSquare).toStdWString().c_str()));
    QImage pane(200, 100, QImage::Format_RGB32);
    QPainter p(&pane);
    dlg.DrawPreview(p, pane.rect());
    p.end();
    // Row 50 is the pane's middle, where a fitted square is crossed by its left and right sides,
    // so at least two dark pixels are expected.
    int dark = 0;
    for (int x = 0; x < 200; ++x)
        dark += qGray(pane.pixel(x, 50)) < 128;
    EXPECT_GE(dark, 2);
}

TEST_F(ImportTest, PrintsToPdfAndRefusesUnknownPrinters)
{
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QString png = m_dir.filePath("p.png");
    img.save(png);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("out.pdf"));
    EXPECT_TRUE(PrintBitmapFileOn(printer, CString(png.toStdWString().c_str())));
    QFile pdf(m_dir.filePath("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    m_boxes.clear();
    // The call returns 0 when nothing is printed, and the unknown printer is reported in exactly
    // one box.
    EXPECT_EQ(PrintBitmapFile(CString(png.toStdWString().c_str()), L"no such printer here", 2100, 2970), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
    QPrinter notAPicture(QPrinter::HighResolution);
    notAPicture.setOutputFormat(QPrinter::PdfFormat);
    notAPicture.setOutputFileName(m_dir.filePath("none.pdf"));
    EXPECT_FALSE(PrintBitmapFileOn(notAPicture, CString(Write("x.png", "no png").toStdWString().c_str())));
    // A picture beyond the print's bound (a PNG whose header names 20000 x
    // 20000 pixels) is refused before it is read, and said so whatever the
    // printer.
    QByteArray huge;
    {
        // A real 1 x 1 PNG supplies a valid file whose header is then rewritten, so no
        // 400-million-pixel image has to be made.
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::white);
        QBuffer buf(&huge);
        ASSERT_TRUE(buf.open(QIODevice::WriteOnly) && dot.save(&buf, "PNG"));
    }
    const qsizetype ihdr = huge.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    // IHDR's 13 data bytes begin with width and height, at 4 and 8 bytes after the type's start.
    // 20000 is 00 00 4E 20, and the same byte goes into both.
    for (int i = 0; i < 4; ++i)
        huge[ihdr + 4 + i] = huge[ihdr + 8 + i] = char(20000 >> (24 - 8 * i));
    // Recomputed over type and data, 4 + 13 bytes, and stored right behind them at offset 17.
    const uint32_t crc = Crc32Update(0, huge.constData() + ihdr, 4 + 13);
    for (int i = 0; i < 4; ++i)
        huge[ihdr + 17 + i] = char(crc >> (24 - 8 * i));
    const CString hugeFile(Write("huge.png", huge).toStdWString().c_str());
    // Shows that the patched header is still readable, so the refusals below come from the size
    // and not from a broken file.
    ASSERT_EQ(QImageReader(QString::fromWCharArray(hugeFile.GetString())).size(), QSize(20000, 20000));
    QPrinter tooLarge(QPrinter::HighResolution);
    tooLarge.setOutputFormat(QPrinter::PdfFormat);
    tooLarge.setOutputFileName(m_dir.filePath("huge.pdf"));
    EXPECT_FALSE(PrintBitmapFileOn(tooLarge, hugeFile));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("huge.pdf"))) << "no job starts for it";
    m_boxes.clear();
    // The printer name is unknown here too, yet the one box is about the size: the picture is
    // checked before the printer is looked up.
    EXPECT_EQ(PrintBitmapFile(hugeFile, L"no such printer here", 2100, 2970), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], CLang::Instance()->GetString(L"IDS_PRINT_TOO_LARGE").str());

    QImage fit(100, 100, QImage::Format_RGB32);
    fit.fill(Qt::white);
    QPainter p(&fit);
    EXPECT_TRUE(DrawBitmapFileFitted(p, QRect(10, 10, 60, 60), CString(png.toStdWString().c_str())));
    // Painting has to be finished before the pixels are read. The picture covers 10 to 69 across
    // and 10 to 29 down, so (15, 15) is black, while (15, 35) lies below it and (75, 15) to its
    // right.
    p.end();
    // 300 x 100 fitted into 60 x 60 from the top-left: 60 x 20.
    EXPECT_EQ(qGray(fit.pixel(15, 15)), 0);
    EXPECT_EQ(qGray(fit.pixel(15, 35)), 255);
    EXPECT_EQ(qGray(fit.pixel(75, 15)), 255);
}

TEST_F(ImportTest, ViewImageAndTheLibrariesMessages)
{
    const QString base = m_dir.filePath("view");
    // The name is given without an extension; with 1 as the format, the view adds ".bmp" itself.
    m_pView->SaveViewImage(CString(base.toStdWString().c_str()), 1);
    const QImage img(base + ".bmp");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), m_pView->GetClientWidget()->size());

    CFonts text;
    tagViewSetFonts rec;
    rec.strText = L"AB";
    rec.strFont = L"DejaVu Sans";
    rec.fp.dHeight = 5;
    // The message carries plain pointers. SendMessage returns only after the view has handled it,
    // so objects on the stack can be passed. The text belongs to no drawing, and the view still
    // sets it.
    EXPECT_EQ(m_pView->SendMessage(WM_VIEW_SETFONTS, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(&rec)),
              0);
    EXPECT_NEAR(text.GetRectangle().Height, 5, 0.5);
    // A null text is accepted as well and answered with 0.
    EXPECT_EQ(m_pView->SendMessage(WM_VIEW_SETFONTS, 0, reinterpret_cast<LPARAM>(&rec)), 0);
    EXPECT_EQ(m_pView->SendMessage(WM_VIEW_REDRAWSHAPE, reinterpret_cast<WPARAM>(&text), 0), 0);

    // The picture dialog answers 1 unless asked properly.
    CString chosen;
    EXPECT_EQ(m_pView->SendMessage(WM_VIEW_PICTUREDIALOG, 0, reinterpret_cast<LPARAM>(&chosen)), 1);
    // With a path to answer and 1 as the first parameter, the reply turns to 0 and the chosen path
    // is written through the second.
    m_answer = base + ".bmp";
    EXPECT_EQ(m_pView->SendMessage(WM_VIEW_PICTUREDIALOG, 1, reinterpret_cast<LPARAM>(&chosen)), 0);
    EXPECT_EQ(QString::fromWCharArray(chosen.GetString()), m_answer);
}
