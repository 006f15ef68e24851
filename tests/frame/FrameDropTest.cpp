// Files dropped on the main frame: documents open, vector files import into
// the active drawing with an undo step, by the final extension, case ignored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "AppMessages.h"
#include "DropFiles.h"
#include "FileDialog.h"
#include "FrameTestFolder.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "WinApp.h"

namespace fs = std::filesystem;

namespace {

// Runs a real main frame with a scratch folder, and answers message boxes and file dialogs by
// handlers so that no test waits for a user.
class FrameDropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-drop-");
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        // An answer left at its defaults picks no file; a test that needs one sets its own
        // handler.
        kvt::SetFileDialogHandler([](const kvt::FileDialogRequest&) { return kvt::FileDialogAnswer(); });
        COrvCADDoc::SetUntitledFolder(CString(m_folder->Dir().wstring().c_str()));
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = false;
        sys.bAutoSave = false;
        ASSERT_NE(nullptr, StartFrameTest(m_app, m_frame, L"FrameDropTest", 111, RUNTIME_CLASS(COrvCADDoc),
                                          RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(COrvCADView)));
    }
    void TearDown() override
    {
        // The message box handler holds this fixture's pointer, so it must be gone before the
        // fixture is.
        kvt::SetMessageBoxHandler({});
        kvt::SetFileDialogHandler({});
        EndFrameTest(m_app, m_frame);
        // The folder goes last because the frame's untitled documents are directed to it.
        m_folder.reset();
    }
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned.
    std::wstring Write(const char* name, const std::string& text)
    {
        const fs::path p = m_folder->Dir() / name;
        std::ofstream(p) << text;
        return p.wstring();
    }
    // The drop record lives on the stack and travels as a pointer in the message, which works
    // because SendMessage returns only after the frame has handled it. The finished flag is
    // checked here, so every test using this helper also checks that the drop was ended.
    void Drop(const std::vector<std::wstring>& paths)
    {
        kvt::tagDropFiles drop;
        drop.paths = paths;
        m_frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(static_cast<HDROP>(&drop)), 0);
        EXPECT_TRUE(drop.bFinished);
    }
    COrvCADDoc* Active() { return dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc()); }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::wstring> m_boxes;
};

// HPGL with two pen-down strokes at a right angle, from 0,0 to 400,0 to 400,400. At 40 plotter
// units per millimetre it is 10 mm wide.
const char* kPlt = "IN;PU0,0;PD400,0,400,400;PU;";

}  // namespace

TEST_F(FrameDropTest, WithoutADocumentVectorFilesWaitAndTheDropEnds)
{
    Drop({Write("a.plt", kPlt)});
    EXPECT_EQ(Active(), nullptr);
}

TEST_F(FrameDropTest, VectorFilesByTheirFinalExtensionWithUndo)
{
    m_app->OnFileNew();
    COrvCADDoc* doc = Active();
    ASSERT_TRUE(doc);
    // Only the first file may add a shape: PLT matches in capitals, csv is no vector file here,
    // and the last name ends in bak although txt stands inside it.
    Drop({Write("LOGO.PLT", kPlt), Write("x.csv", "1,2\n"), Write("notes.dir.txt.bak", "0,0\n1,1\n")});
    ASSERT_EQ(doc->GetShapeVector().size(), 1u);
    EXPECT_TRUE(doc->IsAbleToUndo());
    EXPECT_TRUE(doc->OnEditUndo());
    EXPECT_TRUE(doc->GetShapeVector().empty());
    // The two files left out are passed over without a message.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(FrameDropTest, ReplaceMessageSwapsTheSelectedVectorGroup)
{
    m_app->OnFileNew();
    COrvCADDoc* doc = Active();
    ASSERT_TRUE(doc);
    Drop({Write("a.plt", kPlt)});
    ASSERT_EQ(doc->GetShapeVector().size(), 1u);
    CBaseShape* old = doc->GetShapeVector().front();
    // The import leaves its group selected, and the replace message below relies on that
    // selection.
    ASSERT_EQ(doc->GetSelShapeArray(), std::vector<CBaseShape*>{old});
    const std::wstring next = Write("b.plt", "IN;PU0,0;PD800,0,800,800;PU;");
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest&) {
        kvt::FileDialogAnswer a;
        a.result = IDOK;
        a.paths.push_back(next);
        return a;
    });
    EXPECT_EQ(m_frame->SendMessage(WM_REPLACE_VECTOR_FILE, 0, 0), 0);
    ASSERT_EQ(doc->GetShapeVector().size(), 1u);
    EXPECT_NE(doc->GetShapeVector().front(), old);
    // 800 plotter units at 40 per millimetre give 20 mm, twice the width of the first file, so the
    // size comes from the new one.
    EXPECT_NEAR(doc->GetShapeVector().front()->GetRectangle().Width, 20, 0.01);
}

// A drop on the window itself (as the desktop delivers it) reaches the frame.
TEST_F(FrameDropTest, DropEventOnTheWindowImports)
{
    m_app->OnFileNew();
    COrvCADDoc* doc = Active();
    ASSERT_TRUE(doc);
    m_frame->DragAcceptFiles(TRUE);  // as the application does at start-up
    QWidget* window = m_frame->GetWidget();
    ASSERT_TRUE(window);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdWString(Write("w.PLT", kPlt)))});
    // The drag enter must be accepted first, as Qt delivers a drop only to a widget that took the
    // drag. Both events keep just a pointer to the mime data, which therefore has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_EQ(doc->GetShapeVector().size(), 1u);
}
