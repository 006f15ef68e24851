// A temporary program folder with the simulation settings, parameter sets
// and a fake shape flattener, and the manual mark clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MarkClock.h"
#include "MarkMgr.h"
#include "TestProgramFolder.h"
#include "UiThread.h"

// A stand-in shape: its paths are handed out by the test flattener.
struct FakeShape {
    std::vector<tagMarkPolyline> paths;
    std::wstring text;
    CBaseShape* Ptr() { return reinterpret_cast<CBaseShape*>(this); }
};

class MarkTestEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes config/<name> in the configuration-file format.
    void WriteConfig(const std::string& name,
                     const std::map<std::string, std::map<std::string, std::string>>& sections);
    // Enables count simulated cards (0: simulation off).
    void WriteSim(int count, const std::string& extra = "");
    std::string Folder() const { return m_folder; }

    // Waits (real time, bounded) until pred holds, the UI queue flowing:
    // what comes in a moment on an idle machine may take seconds on a loaded one.
    static bool WaitFor(const std::function<bool()>& pred, int ms = 30000);
    // The result of a call made on a worker (a blocking mark), the mark clock
    // moved by stepMs at each turn. With an application in the process (a
    // test before made one) the mark copies its job on the UI thread, whose
    // queue flows meanwhile.
    template <class T>
    static T Await(std::future<T>& done, double stepMs = 0)
    {
        kvt::WaitWhilePumping(
            [&] {
                if (stepMs > 0)
                    CMarkClock::Advance(stepMs);
                return done.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
            },
            INFINITE);
        return done.get();
    }

    std::unique_ptr<kvttest::TestProgramFolder> m_program;
    std::string m_folder;
};

tagMarkPolyline Square(double x, double y, double side, int pen);
