// File > Print of a big view as the first image read of a process: no
// picture read before has raised the image readers' shared allocation
// limit, so the print's image of the view must have room of its own. A
// program of its own: its ctest entry runs it in a fresh process.
#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <string>

#include "DrawingFrameTest.h"
#include "PrintView.h"

namespace {

class BigViewPrintTest : public DrawingFrameTest {};

TEST_F(BigViewPrintTest, AViewBeyondTheReadersDefaultLimitPrints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CreateFrame();
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_NE(doc, nullptr);
    AddRect(doc, 0, 0);
    // A window across a wall of screens: a view of some 35 million pixels,
    // more than Qt's readers take by default (128 MiB of image).
    QMainWindow* mw = m_frame->GetMainWindow();
    mw->showNormal();
    mw->resize(7000, 6000);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    kvt::PumpMessages();
    const QSize client = view->GetClientWidget()->size();
    ASSERT_GT(qint64(client.width()) * client.height() * 4, qint64(128) << 20) << "the view is not large enough";
    ASSERT_TRUE(PrintViewFits(view));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("big.pdf"));
    EXPECT_TRUE(PrintViewOn(view, printer)) << "the view's image could not be read back";
    EXPECT_GT(QFile(dir.filePath("big.pdf")).size(), 0);
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : std::string(m_boxes[0].begin(), m_boxes[0].end()));
}

}  // namespace
