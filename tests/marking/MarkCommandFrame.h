// The main window with one simulated card ("Fiber" parameter set) and one
// drawing in its child frame, for the special commands' tests; message
// boxes answer from a queue (OK when it is empty).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "ChildFrame.h"
#include "CmdUI.h"
#include "FrameTestFolder.h"
#include "Kernel.h"
#include "MainFrame.h"
#include "MarkClock.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "SimCard.h"
#include "UiThread.h"
#include "WinApp.h"

class MarkCommandFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-special-");
        const auto config = m_folder->Dir() / "config";
        // Count=1 gives the single card that ShowDrawing insists on.
        std::ofstream(config / "MarkSim.cfg") << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=1\r\n[FileEnd]\r\n";
        std::ofstream(config / "ZdcPar.cfg") << ZdcParText();
        // The mark clock now moves only when Pump advances it, so marking time does not depend on
        // how fast the machine runs.
        CMarkClock::SetManual();
        InstallMarkShapeBinding();
        // The handler captures this, so TearDown has to remove it before the fixture is destroyed.
        // Each text is kept in m_boxes in order of appearance.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            if (m_answers.empty())
                return int(IDOK);
            const int a = m_answers.front();
            m_answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        // The handlers go before the window closes, so a box raised while closing no longer
        // reaches m_boxes or m_answers. The folder goes last and outlives the window.
        kvt::SetModalDialogHook({});
        kvt::SetMessageBoxHandler({});
        EndFrameTest(m_app, m_frame);
        CMarkClock::SetRealTime(1.0);
        m_folder.reset();
    }
    // The main window with the card and one drawing in its child frame.
    void ShowDrawing()
    {
        // These flags live in a singleton shared by the whole process and are set before
        // StartFrameTest makes the window.
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = 1;
        sys.bDeviceSetupDone = 1;
        m_drawings = StartFrameTest(m_app, m_frame, L"MarkCommandFrame", 117, RUNTIME_CLASS(COrvCADDoc),
                                    RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(COrvCADView));
        // A failed ASSERT here returns from ShowDrawing only; the calling test runs on unless it
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(nullptr, m_drawings);
        m_doc = dynamic_cast<COrvCADDoc*>(m_drawings->OpenDocumentFile(nullptr));
        ASSERT_NE(nullptr, m_doc);
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
        m_mgr = m_frame->GetMarkMgr();
        const std::vector<tagDevPar> devs = m_mgr->GetAllDevices();
        ASSERT_EQ(1u, devs.size());
        m_id = devs[0].strDevID;
        m_card = m_mgr->GetSimCard(m_id);
        ASSERT_NE(nullptr, m_card);
        ASSERT_TRUE(Pump([&] { return m_frame->GetCurDevID() == m_id; }));
    }
    // Each round handles messages, advances the clock by 50 and only then asks pred, so the clock
    // moves even if pred already holds. The default 5000 ms gives at most 1000 rounds, counting
    // only the sleeps.
    bool Pump(const std::function<bool()>& pred, int ms = 5000)
    {
        for (int waited = 0; waited < ms; waited += 5) {
            kvt::PumpMessages();
            CMarkClock::Advance(50);
            if (pred())
                return true;
            Sleep(5);
        }
        return false;
    }
    // The id is routed through the frame's own update handlers. TRUE asks, as in MFC, that a
    // command without a handler be disabled, so that case reads as false.
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame.get(), TRUE);
        return ui.m_bEnabled != FALSE;
    }

    // The parameter sets' file as the test starts.
    virtual std::string ZdcParText() const
    {
        return "[FileBegin]\r\n[ZdcParList]\r\nCount=1\r\nName0=Fiber\r\n[FileEnd]\r\n";
    }
    std::filesystem::path ConfigFile(const char* name) const { return m_folder->Dir() / "config" / name; }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    // Set by ShowDrawing, null before it, and never deleted here.
    CMultiDocTemplate* m_drawings = nullptr;
    COrvCADDoc* m_doc = nullptr;
    CMarkMgr* m_mgr = nullptr;
    CSimCard* m_card = nullptr;
    CString m_id;
    std::vector<std::wstring> m_boxes;
    std::deque<int> m_answers;
};
