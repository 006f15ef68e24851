// The Modify menu's heavy edits against what they cannot do without, in
// interleaved rounds of one run (median ratios, with the spread of the rounds):
// - auto connect of 50,000 open polylines against one spatial-hash pass
//   over their end points (goal: within 3x; no pairwise scan);
// - remove cross points of 4,000 segments against 2,000 (goal: within
//   2.5x; no cubic growth from repeated passes);
// - a 100 x 100 grid array of a serial-number text against cloning the
//   text as often (goal: within 2x).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <unordered_map>

#include <QApplication>
#include <QTemporaryDir>

#include "AutoConnectPaths.h"
#include "BenchRounds.h"
#include "CutCrossPoints.h"
#include "Fonts.h"
#include "OrvCADDoc.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// 50,000 two-point polylines forming 10,000 chains of five, shuffled.
std::vector<autoconn::Points> Chains()
{
    std::vector<autoconn::Points> paths;
    for (int c = 0; c < 10000; ++c) {
        const float x = float(c % 100) * 10, y = float(c / 100) * 10;
        for (int k = 0; k < 5; ++k)
            paths.push_back({{x + k, y}, {x + k + 0.97f, y + 0.5f * float(k % 2)}});
    }
    std::shuffle(paths.begin(), paths.end(), std::mt19937(7));
    return paths;
}

// The floor: every end point into a hash of cells and its 3 x 3 cells looked up.
size_t EndHashPass(const std::vector<autoconn::Points>& paths, double gap)
{
    std::unordered_map<uint64_t, std::vector<std::pair<size_t, int>>> cells;
    auto key = [&](long long x, long long y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); };
    auto cell = [&](float v) { return (long long)std::floor(v / gap); };
    for (size_t i = 0; i < paths.size(); ++i) {
        cells[key(cell(paths[i].front().x), cell(paths[i].front().y))].push_back({i, 0});
        cells[key(cell(paths[i].back().x), cell(paths[i].back().y))].push_back({i, 1});
    }
    size_t found = 0;
    for (const auto& p : paths)
        for (const tagPOINTF& e : {p.front(), p.back()})
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy)
                    if (auto it = cells.find(key(cell(e.x) + dx, cell(e.y) + dy)); it != cells.end())
                        found += it->second.size();
    return found;
}

// n unit-density segments of length 2 at random in a square that grows with
// n, so that the crossings grow as n does.
std::vector<crosscut::Path> Segments(int n)
{
    std::mt19937 rng(11);
    const float side = std::sqrt(float(n)) * 2;
    std::uniform_real_distribution<float> pos(0, side), ang(0, 3.14159f);
    std::vector<crosscut::Path> paths;
    for (int i = 0; i < n; ++i) {
        const float x = pos(rng), y = pos(rng), a = ang(rng);
        paths.push_back({{{{x, y}, {x + 2 * std::cos(a), y + 2 * std::sin(a)}}}, true});
    }
    return paths;
}

CFonts* SerialText()
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->nDigits = 6;
    vp.AddPart(std::move(sn));
    auto* t = new CFonts;
    t->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    return t;
}

size_t g_sink = 0;

// A serial text as the only shape of doc, selected; the seconds of the grid
// array of it (copies stepping or keeping the text).
double ArrayOfSerialText(bool sameText)
{
    COrvCADDoc doc;
    CFonts* t = SerialText();
    doc.AddShape(std::unique_ptr<CBaseShape>(t));
    doc.SetSelection({t});
    const auto t0 = Clock::now();
    doc.ArrayCopiesWithText(0, sameText ? 1 : 0, 0, 100, 100, 10, 10, 0, 0, L"", L"");
    const double s = Since(t0);
    g_sink += doc.GetShapeVector().size();
    return s;
}

// The floor: as many clones of the text, moved to their cells and added.
double ClonesOfSerialText()
{
    COrvCADDoc doc;
    CFonts* t = SerialText();
    doc.AddShape(std::unique_ptr<CBaseShape>(t));
    const auto t0 = Clock::now();
    for (int i = 1; i < 10000; ++i) {
        CBaseShape* c = t->Clone();
        c->Move(float(i % 100) * 10, float(i / 100) * 10);
        doc.AddShape(std::unique_ptr<CBaseShape>(c));
    }
    const double s = Since(t0);
    g_sink += doc.GetShapeVector().size();
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    COrvCADDoc::SetUntitledFolder(CString(dir.path().toStdWString().c_str()));

    const std::vector<autoconn::Points> chains = Chains();
    const std::vector<crosscut::Path> small = Segments(2000), large = Segments(4000);
    const CBenchRounds conn = CBenchRounds::Run(
        kRounds, [&] { g_sink += autoconn::AutoConnect(chains, 0.05).size(); },
        [&] { g_sink += EndHashPass(chains, 0.05); });
    const CBenchRounds cut = CBenchRounds::Run(
        kRounds, [&] { g_sink += crosscut::RemoveCrossPoints(large, 0.1).size(); },
        [&] { g_sink += crosscut::RemoveCrossPoints(small, 0.1).size(); });
    // The font engine outlines the digits once per run: not in the rounds,
    // where it would only widen the spread.
    ArrayOfSerialText(false);
    const CBenchRounds array = CBenchRounds::RunTimed(
        kRounds, [] { return ArrayOfSerialText(false); }, ClonesOfSerialText);
    const CBenchRounds same = CBenchRounds::RunTimed(
        kRounds, [] { return ArrayOfSerialText(true); }, ClonesOfSerialText);
    std::printf("(%zu)\n", g_sink);
    conn.Report("auto connect of 50,000 polylines / one end-point hash pass", 3.0);
    cut.Report("remove cross points, 4,000 segments / 2,000", 2.5);
    array.Report("100 x 100 array of a serial text / as many clones", 2.0);
    same.Report("100 x 100 array keeping the text / as many clones", 2.0);
    return 0;
}
