/*
 * Runs the document and view framework with a small application, main frame, document and view
 * that log what reaches them. The template creates each document with its child frame and view;
 * commands sent to the main frame travel on to the active view, its document and the application.
 * Message boxes and file dialogs are answered by handlers that read the fixture's answer fields,
 * so a test sets the answer before it sends the command. Global counters of live documents and
 * views show at the end of each test that closing freed them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

#include "DocTemplate.h"
#include "Document.h"
#include "FileDialog.h"
#include "MDIChildWndEx.h"
#include "MDIFrameWndEx.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "UiThread.h"
#include "View.h"
#include "WinApp.h"

namespace {

constexpr UINT ID_VIEW_CMD = 40101;
constexpr UINT ID_DOC_CMD = 40102;
constexpr UINT ID_APP_CMD = 40103;

// Constructors add and destructors subtract. The counters are not reset between tests, so
// something left alive in one test also fails the later ones.
int g_liveDocs = 0;
int g_liveViews = 0;
std::vector<std::string> g_log;

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    CTestDoc() { ++g_liveDocs; }
    ~CTestDoc() override { --g_liveDocs; }
    void OnDocCmd() { g_log.push_back("doc"); }
    // Handles the same command as the view. It shows in the log only if routing reaches the
    // document before the view or goes on after the view has taken it.
    void OnViewCmdInDoc() { g_log.push_back("doc-view-cmd"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(ID_DOC_CMD, OnDocCmd)
ON_COMMAND(ID_VIEW_CMD, OnViewCmdInDoc)
END_MESSAGE_MAP()

class CTestView : public CView {
    // Lets the template create the view from its runtime class, without naming the type.
    DECLARE_DYNCREATE(CTestView)
public:
    CTestView() { ++g_liveViews; }
    ~CTestView() override { --g_liveViews; }
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(CView*, LPARAM lHint, CObject*) override { hints.push_back(lHint); }
    void OnViewCmd() { g_log.push_back("view"); }
    int initialUpdates = 0;
    std::vector<LPARAM> hints;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND(ID_VIEW_CMD, OnViewCmd)
END_MESSAGE_MAP()

class CTestMainFrame : public CMDIFrameWndEx {
public:
    std::vector<int> tabNotices;
    LRESULT OnChangeActiveTab(WPARAM w, LPARAM)
    {
        // wParam carries the index of the tab that became active.
        tabNotices.push_back((int)w);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWndEx)
ON_MESSAGE(AFX_WM_CHANGE_ACTIVE_TAB, OnChangeActiveTab)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(L"DocViewTest") {}
    void OnAppCmd() { g_log.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_APP_CMD, OnAppCmd)
END_MESSAGE_MAP()

class DocViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    void SetUp() override
    {
        g_log.clear();
        app = std::make_unique<CTestApp>();
        frame = std::make_unique<CTestMainFrame>();
        ASSERT_TRUE(frame->LoadFrame(110));
        frame->EnableMDITabs(TRUE, FALSE, CMFCTabCtrl::LOCATION_TOP, TRUE);
        frame->ShowWindow(SW_SHOW);
        // The application must know its main window before a document is made, since new child
        // frames go into it.
        app->m_pMainWnd = frame.get();
        tmpl = new CMultiDocTemplate(111, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                     RUNTIME_CLASS(CTestView));
        tmpl->m_strFilterExt = L".qdx";
        tmpl->m_strFilter = L"Drawing (*.qdx)|*.qdx||";
        app->AddDocTemplate(tmpl);
        msgBoxAnswer = IDNO;
        // The answer is read at the time of the call, so a test can change msgBoxAnswer between
        // two boxes. Capturing this means that TearDown has to remove the handler.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return msgBoxAnswer;
        });
        kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest& r) {
            fileRequests.push_back(r);
            kvt::FileDialogAnswer a;
            // Only a path that is not empty turns the answer into OK.
            if (!fileAnswer.empty()) {
                a.result = IDOK;
                a.paths = {fileAnswer};
            }
            return a;
        });
    }
    void TearDown() override
    {
        kvt::SetMessageBoxHandler({});
        kvt::SetFileDialogHandler({});
        // Documents close while the frame and application still exist; the frame goes next, and
        // the application, which owns the template, last. The counters mean something only after
        // that.
        app->CloseAllDocuments(TRUE);
        frame.reset();
        app.reset();
        EXPECT_EQ(0, g_liveDocs);
        EXPECT_EQ(0, g_liveViews);
    }
    // The cast holds because the template makes views of this class only. The document must have
    // at least one view, as front() of an empty list is undefined.
    CTestView* ViewOf(CDocument* d) { return static_cast<CTestView*>(d->GetViews().front()); }

    std::unique_ptr<CTestApp> app;
    std::unique_ptr<CTestMainFrame> frame;
    CMultiDocTemplate* tmpl = nullptr;  // owned by the app
    int msgBoxAnswer = IDNO;
    std::vector<std::wstring> boxes;
    std::vector<kvt::FileDialogRequest> fileRequests;
    std::wstring fileAnswer;
    QTemporaryDir dir;
};

TEST_F(DocViewTest, NewDocumentsGetFramesViewsTitlesAndTheActiveChild)
{
    app->OnFileNew();
    app->OnFileNew();
    ASSERT_EQ(2u, tmpl->GetDocuments().size());
    // Documents are listed in the order they were made, and the number in an untitled name follows
    // the same order.
    CDocument* d1 = tmpl->GetDocuments()[0];
    CDocument* d2 = tmpl->GetDocuments()[1];
    EXPECT_EQ(CString(L"Untitled1"), d1->GetTitle());
    EXPECT_EQ(CString(L"Untitled2"), d2->GetTitle());
    EXPECT_EQ(1, ViewOf(d1)->initialUpdates);
    EXPECT_EQ(2u, frame->GetChildFrames().size());
    EXPECT_EQ(d2, frame->GetActiveDocument());
    EXPECT_EQ(CString(L"Untitled2"), frame->MDIGetActive()->GetWindowTextString());
    // The tabs switch the active document and tell the frame.
    ASSERT_TRUE(frame->GetMDITabs().SetActiveTab(0));
    // Pending messages run first, so that the switch and its notice have arrived before they are
    // checked.
    kvt::PumpMessages();
    EXPECT_EQ(d1, frame->GetActiveDocument());
    ASSERT_FALSE(frame->tabNotices.empty());
    EXPECT_EQ(0, frame->tabNotices.back());
    // Two documents give tabs 0 and 1, so 2 is refused.
    EXPECT_FALSE(frame->GetMDITabs().SetActiveTab(2));
}

TEST_F(DocViewTest, CommandsRouteViewThenDocumentThenFrameThenApplication)
{
    app->OnFileNew();
    frame->SendMessage(WM_COMMAND, ID_VIEW_CMD);
    frame->SendMessage(WM_COMMAND, ID_DOC_CMD);
    frame->SendMessage(WM_COMMAND, ID_APP_CMD);
    // The absence of "doc-view-cmd" proves that the view's handler ended the routing of its
    // command.
    EXPECT_EQ((std::vector<std::string>{"view", "doc", "app"}), g_log);
    // Update notices reach every view but the sender.
    CDocument* d = tmpl->GetDocuments()[0];
    CTestView* v = ViewOf(d);
    // Drops the hints from creation, so only the two notices below count.
    v->hints.clear();
    d->UpdateAllViews(nullptr, 7);
    // The view is named as the sender here and is skipped; 7 had no sender and so reached it.
    d->UpdateAllViews(v, 8);
    EXPECT_EQ(std::vector<LPARAM>{7}, v->hints);
}

TEST_F(DocViewTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt)
{
    app->OnFileNew();
    CDocument* d = tmpl->GetDocuments()[0];
    d->SetModifiedFlag();
    msgBoxAnswer = IDCANCEL;
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    // The flag alone triggers the question; Cancel stops the close and the document stays listed.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::wstring::npos, boxes[0].find(L"Untitled1"));
    EXPECT_EQ(1u, tmpl->GetDocuments().size());
    // No drops the changes and lets the close go on, which takes the document, its view and its
    // frame with it.
    msgBoxAnswer = IDNO;
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_EQ(0, g_liveDocs);
    EXPECT_EQ(0, g_liveViews);
    EXPECT_EQ(nullptr, frame->MDIGetActive());
}

TEST_F(DocViewTest, SaveAsksForANameAndAFailedSaveKeepsTheModifiedFlag)
{
    app->OnFileNew();
    CDocument* d = tmpl->GetDocuments()[0];
    d->SetModifiedFlag();
    // No writable place: the save fails, says so and the document stays modified.
    fileAnswer = (dir.path() + "/missing/a.qdx").toStdWString();
    // The folder "missing" does not exist, so the file cannot be created there.
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    ASSERT_EQ(1u, fileRequests.size());
    EXPECT_FALSE(fileRequests[0].open);
    EXPECT_EQ(L".qdx", fileRequests[0].defExt);
    EXPECT_TRUE(d->IsModified());
    EXPECT_EQ(1u, boxes.size());
    // The path must stay empty after the failure; otherwise the next save would go to the bad path
    // without asking.
    EXPECT_TRUE(d->GetPathName().IsEmpty());

    fileAnswer = (dir.path() + "/a.qdx").toStdWString();
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_FALSE(d->IsModified());
    EXPECT_EQ(CString(fileAnswer.c_str()), d->GetPathName());
    EXPECT_EQ(CString(L"a.qdx"), d->GetTitle());
    EXPECT_TRUE(QFile::exists(dir.path() + "/a.qdx"));
    // Saving again under its own name asks for nothing.
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    // One request came from the failed save and one from the good one; the third save added none.
    EXPECT_EQ(2u, fileRequests.size());
}

// The tab shows the name the document is saved under from that moment on,
// for the active tab and for one in the background.
TEST_F(DocViewTest, SaveAsRenamesTheTabsAtOnce)
{
    app->OnFileNew();
    app->OnFileNew();
    CDocument* d1 = tmpl->GetDocuments()[0];
    CDocument* d2 = tmpl->GetDocuments()[1];
    // The frames are fetched before the rename, so the checks look at the same windows afterwards.
    CMDIChildWnd* c1 = static_cast<CMDIChildWnd*>(ViewOf(d1)->GetParentFrame());
    CMDIChildWnd* c2 = static_cast<CMDIChildWnd*>(ViewOf(d2)->GetParentFrame());
    fileAnswer = (dir.path() + "/renamed.qdx").toStdWString();
    // The command goes to the active document, which is d2 as the one made last.
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    kvt::PumpMessages();
    EXPECT_EQ(CString(L"renamed.qdx"), d2->GetTitle());
    EXPECT_EQ(CString(L"renamed.qdx"), c2->GetWindowTextString());
    ASSERT_TRUE(c2->GetWidget());
    EXPECT_EQ(QString("renamed.qdx"), c2->GetWidget()->windowTitle()) << "the tab's text";

    // Sets the path directly, as d1 is in the background and a command would not reach it. The
    // title is checked without pumping messages, so it must change within the call.
    d1->SetPathName((dir.path() + "/other.qdx").toStdWString().c_str());
    EXPECT_EQ(CString(L"other.qdx"), c1->GetWindowTextString());
    EXPECT_EQ(d2, frame->GetActiveDocument()) << "a rename activates nothing";
}

TEST_F(DocViewTest, OpenActivatesAnOpenFileAndAMissingFileLeavesNothing)
{
    const QString path = dir.path() + "/b.qdx";
    QFile f(path);
    // An empty file is enough, since the test document reads no content of its own.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    CDocument* d = app->OpenDocumentFile(path.toStdWString().c_str());
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(CString(L"b.qdx"), d->GetTitle());
    // The same pointer comes back: an open file is found by its path and not loaded a second time.
    EXPECT_EQ(d, app->OpenDocumentFile(path.toStdWString().c_str()));
    EXPECT_EQ(1u, frame->GetChildFrames().size());

    // A failed open has to undo what it had already built, so the counts below must stay at the
    // one open document.
    EXPECT_EQ(nullptr, app->OpenDocumentFile((dir.path() + "/none.qdx").toStdWString().c_str()));
    EXPECT_EQ(1u, tmpl->GetDocuments().size());
    EXPECT_EQ(1u, frame->GetChildFrames().size());
    EXPECT_EQ(1, g_liveDocs);
    EXPECT_EQ(1, g_liveViews);
}

TEST_F(DocViewTest, ClosingTheMainFrameAsksEveryDocumentFirst)
{
    app->OnFileNew();
    app->OnFileNew();
    // Only the second document would ask. Cancelling there must also keep the first, unmodified
    // one, so nothing may close before all have been asked.
    tmpl->GetDocuments()[1]->SetModifiedFlag();
    msgBoxAnswer = IDCANCEL;
    frame->SendMessage(WM_CLOSE);
    EXPECT_NE(nullptr, frame->m_hWnd);
    EXPECT_EQ(2u, tmpl->GetDocuments().size());
    msgBoxAnswer = IDNO;
    frame->SendMessage(WM_CLOSE);
    // The window is destroyed, but the frame object still belongs to the fixture, so its handle
    // can be read here.
    EXPECT_EQ(nullptr, frame->m_hWnd);
    // The application must let go of the main window too, or it would keep a pointer to a closed
    // one.
    EXPECT_EQ(nullptr, app->m_pMainWnd);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_EQ(0, g_liveViews);
}

}  // namespace
