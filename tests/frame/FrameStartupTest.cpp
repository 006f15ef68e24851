/*
 * Runs the start-up sequence on a real application and frame: load the frame, make it the main
 * window, create the document template, then ask for a new document. The result is read back
 * through the active child, its view and document, and the Qt area holding the tabs.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "BaseDoc.h"
#include "BaseView.h"
#include "ChildFrame.h"
#include "FrameStartup.h"
#include "MDIFrameWndEx.h"
#include "WinApp.h"

TEST(FrameStartupTest, StartUpOpensOneEmptyDocumentInATabbedChildFrame)
{
    kvt::EnsureApplication();
    CWinApp app(L"FrameStartupTest");
    CFrameStartup startup;
    auto frame = std::make_unique<CMDIFrameWndEx>();
    ASSERT_TRUE(frame->LoadFrame(110));
    frame->EnableMDITabs(TRUE);  // as the main frame does
    app.m_pMainWnd = frame.get();
    ASSERT_TRUE(startup.CreateDocTemplate(110));

    // Asking with false first shows that the single sub-window counted below comes from the second
    // call.
    startup.OpenNewDocument(false);  // the set-up says: no document at start
    EXPECT_EQ(nullptr, frame->MDIGetActive());

    startup.OpenNewDocument(true);
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(nullptr, dynamic_cast<CChildFrame*>(child));
    auto* view = dynamic_cast<CBaseView*>(child->GetActiveView());
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->GetDocument());
    EXPECT_TRUE(view->GetDocument()->GetShapeVector().empty());
    EXPECT_FALSE(view->GetDocument()->GetTitle().IsEmpty());
    auto* area = frame->GetWidget()->findChild<QMdiArea*>();
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(1, area->subWindowList().size());
    EXPECT_EQ(QMdiArea::TabbedView, area->viewMode());

    // Documents close while their frame still exists.
    app.CloseAllDocuments(TRUE);
    frame->DestroyWindow();
    frame.reset();
}
