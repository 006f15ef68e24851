#include "MarkTestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MarkClock.h"

void MarkTestEnv::SetUp()
{
    m_program = std::make_unique<kvttest::TestProgramFolder>("orvmark-");
    m_folder = m_program->Dir().string();
    CMarkClock::SetManual();
    CBaseMarkMgr::SetShapeFlattener([](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
        FakeShape* fake = reinterpret_cast<FakeShape*>(shape);
        paths = fake->paths;
        text = fake->text;
        return !paths.empty();
    });
}

void MarkTestEnv::TearDown()
{
    CBaseMarkMgr::SetShapeFlattener(nullptr);
    CBaseMarkMgr::SetTextSourceCheck(nullptr);  // installed with the binding: it reads real shapes only
    CBaseMarkMgr::SetShapeCopier(nullptr);      // as does the copier
    CMarkClock::SetRealTime(1.0);
    m_program.reset();
}

void MarkTestEnv::WriteConfig(const std::string& name,
                              const std::map<std::string, std::map<std::string, std::string>>& sections)
{
    std::ofstream f(m_folder + "/config/" + name, std::ios::binary | std::ios::trunc);
    f << "[FileBegin]\r\n";
    for (const auto& sec : sections) {
        f << "[" << sec.first << "]\r\n";
        for (const auto& kv : sec.second)
            f << kv.first << "=" << kv.second << "\r\n";
    }
    f << "[FileEnd]\r\n";
}

void MarkTestEnv::WriteSim(int count, const std::string& ioFile)
{
    std::map<std::string, std::string> sim = {{"Enable", count > 0 ? "1" : "0"}, {"Count", std::to_string(count)}};
    if (!ioFile.empty())
        sim["IoFile"] = ioFile;
    WriteConfig("MarkSim.cfg", {{"MarkSim", sim}});
}

bool MarkTestEnv::WaitFor(const std::function<bool()>& pred, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

tagMarkPolyline Square(double x, double y, double side, int pen)
{
    tagMarkPolyline p;
    p.nPen = pen;
    p.bClosed = true;
    p.vecPoints = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return p;
}
