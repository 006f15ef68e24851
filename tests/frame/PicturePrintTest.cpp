// Printing after a picture came into the program: placed with Draw > Picture,
// or in a drawing opened with File > Open. A picture's read must leave the
// image reads that follow (the print's image of the view) their room.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <string>

#include "CommandIds.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"
#include "Picture.h"
#include "PrintView.h"

namespace {

class PicturePrintTest : public DrawingFrameTest {
protected:
    void SetUp() override
    {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_prevDialog = kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest&) {
            kvt::FileDialogAnswer a;
            a.result = IDOK;
            a.paths = {m_answer};
            return a;
        });
        CreateFrame();
        // A station's screen: the view's image is several megabytes.
        m_frame->GetWidget()->showNormal();
        m_frame->GetWidget()->resize(1600, 1000);
    }
    void TearDown() override
    {
        kvt::SetFileDialogHandler(m_prevDialog);
        DrawingFrameTest::TearDown();
    }
    // A 40 x 20 mm picture file at 300 dpi.
    std::wstring PictureFile()
    {
        QImage img(472, 236, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.setDotsPerMeterX(11811);
        img.setDotsPerMeterY(11811);
        const QString path = m_dir.filePath("logo.png");
        EXPECT_TRUE(img.save(path));
        return path.toStdWString();
    }
    // What File > Print puts on the page once its dialog is answered.
    bool PrintActiveView(const char* pdfName)
    {
        auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        if (!view)
            return false;
        view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
        kvt::PumpMessages();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(pdfName));
        return PrintViewOn(view, printer) && QFile(m_dir.filePath(pdfName)).size() > 0;
    }

    QTemporaryDir m_dir;
    std::wstring m_answer;
    kvt::FileDialogHandler m_prevDialog;
};

TEST_F(PicturePrintTest, TheDrawingPrintsAfterAPictureIsPlacedOrOpened)
{
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_NE(doc, nullptr);
    m_answer = PictureFile();
    Command(ID_DRAW_PICTURE);
    ASSERT_EQ(doc->GetShapeVector().size(), 1u) << "the picture is placed";
    EXPECT_TRUE(PrintActiveView("placed.pdf")) << "printed after a picture was placed";

    // Saved, then opened again from the menu: the file's picture is read anew.
    const std::wstring drawing = m_dir.filePath("logo.qdxx").toStdWString();
    ASSERT_TRUE(doc->OnSaveDocument(drawing.c_str()));
    doc->SetModifiedFlag(FALSE);
    m_frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    kvt::PumpMessages();
    m_docs.pop_back();
    m_answer = drawing;
    Command(ID_FILE_OPEN);
    auto* opened = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->GetShapeVector().size(), 1u);
    m_docs.push_back(opened);
    EXPECT_TRUE(PrintActiveView("opened.pdf")) << "printed after a drawing with a picture was opened";
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : std::string(m_boxes[0].begin(), m_boxes[0].end()));
}

}  // namespace
