// A temporary program folder with the simulation settings, parameter sets
// and a fake shape flattener, and the manual mark clock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MarkMgr.h"
#include "TestProgramFolder.h"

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

    // Waits (real time, bounded) until pred holds: what comes in a moment on
    // an idle machine may take seconds on a loaded one.
    static bool WaitFor(const std::function<bool()>& pred, int ms = 30000);

    std::unique_ptr<kvttest::TestProgramFolder> m_program;
    std::string m_folder;
};

tagMarkPolyline Square(double x, double y, double side, int pen);
