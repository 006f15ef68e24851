#include "MarkTestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MarkClock.h"
#include "UiThread.h"

namespace {

// The manager's functions over the drawing's shapes: a frame made before in
// this process (or the shape binding) installed them, and they read real
// shapes, which the stand-ins are not. A test installs what it needs anew.
void RemoveShapeFunctions()
{
    CBaseMarkMgr::SetShapeFlattener(nullptr);
    CBaseMarkMgr::SetShapeNameFunction(nullptr);
    CBaseMarkMgr::SetFillFunction(nullptr);
    CBaseMarkMgr::SetPenSaveFunction(nullptr);
    CBaseMarkMgr::SetKeyInputFunctions(nullptr, nullptr);
    CBaseMarkMgr::SetMarkStepFunction(nullptr);
    CBaseMarkMgr::SetMarkVariesFunction(nullptr);
    CBaseMarkMgr::SetTextSourceCheck(nullptr);
    CBaseMarkMgr::SetTextSourceForget(nullptr);
    CBaseMarkMgr::SetShownTextFunction(nullptr);
    CBaseMarkMgr::SetValueStoreFunction(nullptr);
    CBaseMarkMgr::SetShapeCopier(nullptr);
}

}  // namespace

void MarkTestEnv::SetUp()
{
    m_program = std::make_unique<kvttest::TestProgramFolder>("orvmark-");
    m_folder = m_program->Dir().string();
    CMarkClock::SetManual();
    RemoveShapeFunctions();
    CBaseMarkMgr::SetShapeFlattener([](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
        FakeShape* fake = reinterpret_cast<FakeShape*>(shape);
        paths = fake->paths;
        text = fake->text;
        return !paths.empty();
    });
}

void MarkTestEnv::TearDown()
{
    RemoveShapeFunctions();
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
    // A mark started from a worker copies its job on the UI thread when the
    // process has an application (another test made it): its queue flows.
    return kvt::WaitWhilePumping(pred, DWORD(ms)) == WAIT_OBJECT_0;
}

tagMarkPolyline Square(double x, double y, double side, int pen)
{
    tagMarkPolyline p;
    p.nPen = pen;
    p.bClosed = true;
    p.vecPoints = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return p;
}
