// A main frame on show with the drawing template, for tests that drive it
// through its command routing as its menus and buttons do: new drawings,
// rectangles with a pen, the update state of a command, a command sent, a
// click in a drawing's view, the status bar's text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CmdUI.h"
#include "Dialog.h"
#include "FrameTestFolder.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "UiThread.h"
#include "WinApp.h"

class DrawingFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-drawing-frame-");
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
    }
    void TearDown() override
    {
        kvt::SetMessageBoxHandler(m_prevBox);
        kvt::SetModalDialogHook(nullptr);
        CParaMgr::Instance()->m_nShowPathDirection = 0;
        COrvCADDoc::SetFrameLink(nullptr);
        for (COrvCADDoc* d : m_docs)
            d->SetModifiedFlag(FALSE);
        EndFrameTest(m_app, m_frame);
        m_folder.reset();
    }
    // The frame on show; draftRights null: logins off (every right).
    void CreateFrame(const wchar_t* draftRights = nullptr)
    {
        if (draftRights)
            SetDraftRights(draftRights);
        m_drawings = StartFrameTest(m_app, m_frame, L"DrawingFrameTest", 115, RUNTIME_CLASS(COrvCADDoc),
                                    RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(COrvCADView));
        ASSERT_NE(nullptr, m_drawings);
        InstallDocFrameLink();  // as the program's start does: drawings tell the frame they are gone
        m_frame->ShowWindow(SW_SHOW);
    }
    // A new drawing, active, with its view.
    COrvCADDoc* NewDrawing(COrvCADView*& view)
    {
        auto* doc = dynamic_cast<COrvCADDoc*>(m_drawings->OpenDocumentFile(nullptr));
        view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        kvt::PumpMessages();
        if (doc)
            m_docs.push_back(doc);
        return doc;
    }
    CBaseShape* AddRect(COrvCADDoc* doc, float x, int pen)
    {
        auto* r = new CRectangle(Gdiplus::RectF(x, 10, 8, 8));
        r->SetPen((unsigned char)pen);
        doc->AddShape(std::unique_ptr<CBaseShape>(r));
        return r;
    }
    // Asks the frame, as a toolbar button would.
    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame.get(), TRUE);
        return ui;
    }
    bool Enabled(UINT id) { return Update(id).m_bEnabled; }
    void Run(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    // The command as a menu item sends it, with what it posts handled.
    void Command(UINT id)
    {
        Run(id);
        kvt::PumpMessages();
    }
    // A left press and release at the drawing point, as the mouse gives them.
    static void Click(COrvCADView* view, float x, float y, UINT keys = 0)
    {
        const CPoint p = view->LP2DP(tagPOINTF{x, y});
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(WORD(p.x), WORD(p.y)));
        view->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(WORD(p.x), WORD(p.y)));
        kvt::PumpMessages();
    }
    CString Status() { return m_frame->m_wndStatusBar.GetPaneText(0); }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CMultiDocTemplate* m_drawings = nullptr;  // owned by the app
    std::vector<COrvCADDoc*> m_docs;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};
