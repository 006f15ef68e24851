// MarkTestEnv with an application whose document template holds the test's
// documents, the shape binding installed and one simulated card under its
// manager: documents bound to the card are marked from a worker.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "BaseDoc.h"
#include "MarkClock.h"
#include "MarkShapeBinding.h"
#include "MarkTestEnv.h"
#include "MultiDocTemplate.h"
#include "UiThread.h"
#include "WinApp.h"

class MarkDocEnv : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        InstallMarkShapeBinding();
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
        m_app = std::make_unique<CWinApp>(std::wstring(suite.begin(), suite.end()).c_str());
        m_template = new CMultiDocTemplate(0, RUNTIME_CLASS(CBaseDoc), nullptr, nullptr);
        m_app->AddDocTemplate(m_template);  // the application owns it
        WriteSim(1);
        m_mgr = std::make_unique<CMarkMgr>();
        int connected = 0;
        ASSERT_EQ(m_mgr->InitDevices(connected), 1);
        m_id = m_mgr->GetAllDevices()[0].strDevID;
    }
    void TearDown() override
    {
        m_mgr.reset();
        m_app.reset();
        MarkTestEnv::TearDown();
    }
    // doc opens under path and is bound to the card, shapes its marked shapes.
    void Bind(CBaseDoc& doc, const CString& path, const std::vector<CBaseShape*>& shapes)
    {
        doc.SetPathName(path, FALSE);
        m_template->AddDocument(&doc);
        ASSERT_NE(m_mgr->AssocDocToDev(path, m_id), 0);
        CMarkAdaptor* ad = m_mgr->GetAdaptorById(m_id);
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        for (tagDocShape& d : ad->m_vecDocShape)
            if (d.strDocPath == path)
                d.vecShapes = shapes;
    }
    // markByDevId on a worker while this (UI) thread keeps its queue and the
    // clock going, eachTurn called at each turn.
    BOOL MarkFromWorker(const std::function<void()>& eachTurn = {})
    {
        auto done = std::async(std::launch::async, [&] { return m_mgr->markByDevId(m_id); });
        const auto ready = [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        kvt::WaitWhilePumping(
            [&] {
                if (eachTurn)
                    eachTurn();
                CMarkClock::Advance(20);
                return ready();
            },
            30000);
        return ready() ? done.get() : FALSE;
    }

    std::unique_ptr<CWinApp> m_app;
    CMultiDocTemplate* m_template = nullptr;
    std::unique_ptr<CMarkMgr> m_mgr;
    CString m_id;
};
