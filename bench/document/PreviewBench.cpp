// The marking-path preview's points of a 100,000-shape drawing against
// flattening the same shapes alone (the true floor: every preview must at
// least flatten every shape). Interleaved rounds, median and spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "Circle.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Needs at least one value, as an empty vector has no middle element. An even count would yield
// the upper of the middle two.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Each round flattens every shape and then builds the preview of the same document. The goal only
// affects the printed text, not the exit code.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = 100000;
    COrvCADDoc doc;
    for (int i = 0; i < n; ++i) {
        // A grid of 1000 columns and 100 rows, one unit apart: shape 2500 gets x 500 and y 2. With
        // shapes half a unit in size, neighbours stay apart.
        const float x = float(i % 1000), y = float(i / 1000);
        if (i % 2)
            doc.AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, y, 0.5f, 0.5f)));
        else
            doc.AddShape(std::make_unique<CCircle>(x, y, 0.25f));
    }
    const int rounds = 7;
    std::vector<double> floor, preview, ratios;
    std::vector<tagPreviewPoint> pts;
    // Both results are added up here and decide the exit code, so the compiler cannot drop the
    // flattening as unused, and a run that yields nothing returns 1.
    size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (const CBaseShape* s : doc.GetShapeList()) {
            // A new list per shape, so its allocation is part of the floor's time.
            std::vector<std::vector<tagPOINTF>> polys;
            s->GetFlattenPathPoints(polys, 0.01);
            sink += polys.size();
        }
        floor.push_back(Seconds(t0));
        t0 = Clock::now();
        doc.BuildPreviewPaths(pts);
        preview.push_back(Seconds(t0));
        sink += pts.size();
        // Each ratio pairs two timings taken right after each other, so a slow spell of the
        // machine tends to affect both.
        ratios.push_back(preview.back() / floor.back());
    }
    const double goal = 1.5;
    const double ratio = Median(ratios);
    std::printf("preview paths of %d shapes: %.1f ms, flattening alone %.1f ms (medians of %d rounds)\n", n,
                Median(preview) * 1e3, Median(floor) * 1e3, rounds);
    std::printf("preview paths vs flattening: ratio %.2f (spread %.2f-%.2f, goal under %.1f)%s\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), goal,
                ratio <= goal ? "" : " NOT met");
    return sink == 0 ? 1 : 0;
}
