// Drawing-library benchmark. Prints ratios of one run (no absolute goals):
//  draw:  100,000 mixed shapes through the GDI+ layer / Qt drawing the same
//         flattened polylines directly (goal <= 1.5)
//  hit:   hit test at a point among them / a plain bounds scan
//  hatch: hatch fill of a 200-character text / Clipper clipping lines across the
//         same flattened outline (interleaved rounds, goal under 1.3)
//  file:  save and load of the document / writing and reading the same bytes raw
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRounds.h"
#include "Circle.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Gdiplus.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeGeometry.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Deals the five kinds out in turn, so 100000 shapes are 20000 of each. The fixed seed gives the
// same shapes on each run.
std::vector<std::unique_ptr<CBaseShape>> MixedShapes(int n)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> pos(0, 200), size(0.5f, 5);
    std::vector<std::unique_ptr<CBaseShape>> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Separate declarators are evaluated left to right, so the generator is always drawn in
        // the order x, y, s. Passing the calls as function arguments would leave that order open.
        const float x = pos(gen), y = pos(gen), s = size(gen);
        switch (i % 5) {
            case 0:
                v.emplace_back(new CRectangle(Gdiplus::RectF(x, y, s, s)));
                break;
            case 1:
                v.emplace_back(new CCircle(x, y, s / 2));
                break;
            case 2:
                v.emplace_back(new CEllipseArc(Gdiplus::RectF(x, y, s, s / 2), 0, 270));
                break;
            case 3:
                v.emplace_back(new CPolygon(Gdiplus::RectF(x, y, s, s), 6, 0.5));
                break;
            default:
                v.emplace_back(new CPolyLine({{x, y}, {x + s, y}, {x + s / 2, y + s}, {x, y + s / 3}}, false));
                break;
        }
    }
    return v;
}

// Maps x to 5x and y to 1000 - 5y: (0, 0) lands at the bottom left (0, 1000) and (200, 200) at the
// top right (1000, 0).
QTransform ViewTransform()
{
    // 200 mm onto 1000 pixels, y up.
    return QTransform(5, 0, 0, -5, 0, 1000);
}
}  // namespace

// The drawing, hit and file parts work on the same shapes, which must therefore live to the end;
// the hatch part has its own text. Ratios are only printed, and the exit code depends on the load
// alone.
int main(int argc, char** argv)
{
    // Qt reads the platform while the application object is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = 100000;
    auto shapes = MixedShapes(n);

    // Drawing.
    std::vector<QPolygonF> flat;
    // Flattened ahead of the clock, so that the Qt side is timed for drawing alone.
    for (const auto& s : shapes) {
        std::vector<std::vector<tagPOINTF>> polys;
        s->GetFlattenPathPoints(polys, 0.01);
        for (const auto& p : polys) {
            QPolygonF q;
            for (const tagPOINTF& pt : p)
                q << QPointF(pt.x, pt.y);
            flat.push_back(q);
        }
    }
    QImage img(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    auto t0 = Clock::now();
    {
        // The inner block destroys the painter before the time is read, so finishing the drawing
        // is counted. It also frees the image for the second painter, as an image takes one at a
        // time.
        QPainter p(&img);
        p.setWorldTransform(ViewTransform());
        QPen pen(Qt::black);
        // A cosmetic pen stays one pixel wide; otherwise the view's scale of 5 would widen it.
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const QPolygonF& q : flat)
            p.drawPolyline(q);
    }
    const double qtDraw = Seconds(t0);
    t0 = Clock::now();
    {
        QPainter p(&img);
        p.setWorldTransform(ViewTransform());
        // Declared after the painter it draws through, so it is destroyed first.
        Gdiplus::Graphics g(&p);
        const Gdiplus::Color black(0, 0, 0);
        for (const auto& s : shapes)
            s->DrawToGraphics(&g, black, 0);
    }
    const double ourDraw = Seconds(t0);
    std::printf("draw  %d shapes: ours / Qt polylines = %.2f (goal <= 1.5)\n", n, ourDraw / qtDraw);

    // Hit test at a point.
    const tagPOINTF q{100, 100};
    t0 = Clock::now();
    int hits = 0;
    for (const auto& s : shapes) {
        const Gdiplus::RectF r = s->GetRectangle();
        // The cheap box test, widened by 0.5 on each side, comes first, so IsMe runs only for
        // shapes near the point. Y is the upper edge here: a box with Y 102 and height 4 spans 98
        // to 102 and contains 100.
        if (q.x >= r.X - 0.5f && q.x <= r.X + r.Width + 0.5f && q.y <= r.Y + 0.5f && q.y >= r.Y - r.Height - 0.5f &&
            s->IsMe(q))
            ++hits;
    }
    const double hitTime = Seconds(t0);
    t0 = Clock::now();
    int boxes = 0;
    for (const auto& s : shapes) {
        const Gdiplus::RectF r = s->GetRectangle();
        // The same box without the margin and without IsMe; the sum is printed, which keeps the
        // loop from being optimised away.
        boxes += (q.x >= r.X && q.x <= r.X + r.Width && q.y <= r.Y && q.y >= r.Y - r.Height);
    }
    const double boxTime = Seconds(t0);
    std::printf("hit   at a point among %d: hit test / bounds scan = %.2f (%d hits, %d boxes)\n", n, hitTime / boxTime,
                hits, boxes);

    // Hatch of a 200-character text.
    CFonts text;
    FONTS_PAR fp;
    fp.dHeight = 5;
    std::wstring s200;
    // Cycles through A to Z: seven full alphabets and 18 more letters, ending in R.
    for (int i = 0; i < 200; ++i)
        s200 += wchar_t(L'A' + i % 26);
    text.SetFonts(CString(s200.c_str()), 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    FILLED_PARS par;
    // Must match the floor's scan step below: 0.05 times the scale of 1e5 is 5000.
    par.sets[0].dSpacing = 0.05;
    const QPainterPath area = text.GetPath();
    // Clipper alone on the same flattened outline and scan lines: the outline
    // in Clipper's integers, the lines across it, the clip and its pieces.
    using namespace ClipperLib;
    // Done once outside the rounds, so Clipper starts from finished polygons while
    // ComputeHatchLines is handed the path itself.
    const QList<QPolygonF> figures = kvtgeo::Flatten(area, 0.01);
    size_t hatchLines = 0, clipLines = 0;
    const CBenchRounds hatch = CBenchRounds::Run(
        15, [&] { hatchLines = ComputeHatchLines(area, par).size(); },
        [&] {
            Paths clip;
            // The limits start inverted, so the first point sets all four.
            cInt top = INT64_MAX, bottom = INT64_MIN, left = INT64_MAX, right = INT64_MIN;
            for (const QPolygonF& poly : figures) {
                Path p;
                p.reserve(size_t(poly.size()));
                for (const QPointF& pt : poly) {
                    // Clipper works on integers. The cast cuts off the rest: 1.234567 becomes
                    // 123456.
                    p.emplace_back(cInt(pt.x() * 1e5), cInt(pt.y() * 1e5));
                    top = std::min(top, p.back().Y), bottom = std::max(bottom, p.back().Y);
                    left = std::min(left, p.back().X), right = std::max(right, p.back().X);
                }
                clip.push_back(std::move(p));
            }
            Paths scan;
            // The first line lies half a step inside the outline: with top 0 and bottom 12000
            // there are lines at 2500 and 7500. Each reaches 10 units past both sides, so that its
            // ends never lie on the outline.
            for (cInt y = top + 2500; y < bottom; y += 5000)
                scan.push_back(Path{IntPoint(left - 10, y), IntPoint(right + 10, y)});
            Clipper c;
            // The scan lines are open paths, which Clipper accepts only as subject and returns
            // only through a PolyTree, hence the tree below.
            c.AddPaths(scan, ptSubject, false);
            c.AddPaths(clip, ptClip, true);
            PolyTree tree;
            // With the even-odd rule the inside of a letter such as A stays empty, so a line
            // across it comes back in two pieces.
            c.Execute(ctIntersection, tree, pftEvenOdd, pftEvenOdd);
            Paths pieces;
            OpenPathsFromPolyTree(tree, pieces);
            // Kept outside the callback for the printout; each round overwrites it with its own
            // count.
            clipLines = pieces.size();
        });
    std::printf("hatch of 200 characters: %zu lines, Clipper alone %zu\n", hatchLines, clipLines);
    hatch.Report("hatch fill of 200 characters / Clipper alone on the same flattening", 1.3);

    // Save and load.
    QTemporaryDir dir;
    const CString path(QDir(dir.path()).filePath("bench.qdxx").toStdWString().c_str());
    // The shapes keep their owners; this list only lends them to the save.
    std::vector<CBaseShape*> raw;
    for (const auto& s : shapes)
        raw.push_back(s.get());
    t0 = Clock::now();
    CFileUtil::SaveQdx(path, CDocParam(), raw);
    const double saveTime = Seconds(t0);
    std::vector<CBaseShape*> loaded;
    t0 = Clock::now();
    const bool ok = CFileUtil::LoadQdx(path, loaded, nullptr, nullptr);
    const double loadTime = Seconds(t0);
    // Loaded shapes come back as plain pointers that this function has to delete.
    for (CBaseShape* s : loaded)
        delete s;
    // Reads the saved file back, so that the raw side handles exactly as many bytes.
    QFile f(QString::fromWCharArray(path.GetString()));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    // Writing and reading are timed as one figure, and both ratios divide by it: with raw at 10
    // ms, a save of 30 ms shows 3.00 and a load of 20 ms shows 2.00.
    t0 = Clock::now();
    {
        QFile o(QDir(dir.path()).filePath("raw.bin"));
        o.open(QIODevice::WriteOnly);
        o.write(bytes);
        o.close();
        o.open(QIODevice::ReadOnly);
        (void)o.readAll();
    }
    const double rawTime = Seconds(t0);
    std::printf("file  %d shapes (%lld bytes, load %s): save / raw = %.2f, load / raw = %.2f\n", n,
                (long long)bytes.size(), ok ? "ok" : "FAILED", saveTime / rawTime, loadTime / rawTime);
    return ok ? 0 : 1;
}
