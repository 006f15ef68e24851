// Drawing-view benchmark. Prints ratios of one run:
//  zoom: repainting a view of 100,000 shapes after a zoom / Qt drawing the
//        same flattened paths into an image of the same size (goal <= 1.5)
//  pan:  repainting it after a pan / the same Qt drawing (goal <= 1.5)
//  scroll: a pan that only scrolls / copying the back buffer (goal <= 3)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "BaseDoc.h"
#include "Circle.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "WinApp.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kShapes = 100000;
constexpr int kW = 1000, kH = 700;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Report(const char* what, double ratio, double goal)
{
    std::printf("%-7s %s = %.2f (goal <= %.1f)%s\n", what,
                goal == 3 ? "scroll repaint / back-buffer copy" : "view repaint / Qt paths", ratio, goal,
                ratio <= goal ? "" : "  NOT met");
}

void AddShapes(CBaseDoc& doc)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> pos(-100, 100), size(0.5f, 4);
    for (int i = 0; i < kShapes; ++i) {
        const float x = pos(gen), y = pos(gen), s = size(gen);
        switch (i % 4) {
            case 0:
                doc.AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, y, s, s)));
                break;
            case 1:
                doc.AddShape(std::make_unique<CCircle>(x, y, s / 2));
                break;
            case 2:
                doc.AddShape(std::make_unique<CPolygon>(Gdiplus::RectF(x, y, s, s), 6));
                break;
            default:
                doc.AddShape(
                    std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{x, y}, {x + s, y}, {x + s / 2, y + s}}, false));
        }
    }
}

// Drags the picture by (dx, dy) pixels as the pan mode does.
void Pan(COrvCADView& v, int dx, int dy)
{
    v.m_ptfDragStart = v.DP2LP(POINT{kW / 2, kH / 2});
    v.m_ptfDragCurrent = v.DP2LP(POINT{kW / 2 + dx, kH / 2 + dy});
    v.PanByDrag();
}

// The same flattened paths drawn by Qt alone.
double RawDraw(const std::vector<QPainterPath>& paths, const QTransform& xf, int reps)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        p.setTransform(xf);
        QPen pen(Qt::black, 0);
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const QPainterPath& path : paths)
            p.drawPath(path);
    }
    return Seconds(t0) / reps;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication* app = kvt::EnsureApplication(argc, argv);
    (void)app;
    CParaMgr::Instance()->m_DrawPar = tagDrawPar();
    auto* doc = new CBaseDoc;
    auto* view = new COrvCADView;
    CCreateContext ctx;
    ctx.m_pCurrentDoc = doc;
    view->Create(nullptr, nullptr, WS_VISIBLE, RECT{0, 0, kW, kH}, nullptr, 0, &ctx);
    view->GetWidget()->resize(kW, kH);
    const QSize bars = view->GetWidget()->size() - view->GetClientWidget()->size();
    view->GetWidget()->resize(kW + bars.width(), kH + bars.height());  // the client area is kW x kH
    AddShapes(*doc);
    view->SetZoomScale(3.2f);  // all of them in the window

    std::vector<QPainterPath> paths;
    paths.reserve(kShapes);
    for (const CBaseShape* s : doc->GetShapeVector()) {
        std::vector<std::vector<tagPOINTF>> lines;
        s->GetFlattenPathPoints(lines, 0.01);
        QPainterPath path;
        for (const auto& line : lines)
            for (size_t i = 0; i < line.size(); ++i)
                i ? path.lineTo(line[i].x, line[i].y) : path.moveTo(line[i].x, line[i].y);
        paths.push_back(path);
    }

    QImage target(kW, kH, QImage::Format_RGB32);
    auto repaint = [&] {
        QPainter p(&target);
        view->PaintBuffered(p);
    };
    // The paths are flattened once here; the first picture comes in slices
    // and aside, as the program shows a drawing just opened.
    repaint();
    while (view->IsPicturePartial()) {
        QThread::usleep(200);
        repaint();
    }
    int ink = 0;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3)
            ink += qGray(target.pixel(x, y)) < 100;
    if (ink == 0)
        std::printf("view painted no shapes\n");
    constexpr int kReps = 5;

    double zoom = 0;
    for (int r = 0; r < kReps; ++r) {
        view->SetZoomScale(r % 2 ? 3.2f : 3.0f);
        const auto t0 = Clock::now();
        repaint();
        zoom += Seconds(t0);
    }
    zoom /= kReps;
    const double raw = RawDraw(paths, view->GetMapping(), kReps);
    Report("zoom", zoom / raw, 1.5);

    // A pan by a third of the window brings in a third of the shapes anew.
    double pan = 0;
    for (int r = 0; r < kReps; ++r) {
        Pan(*view, r % 2 ? -kW / 3 : kW / 3, 0);
        const auto t0 = Clock::now();
        repaint();
        pan += Seconds(t0);
    }
    pan /= kReps;
    Report("pan", pan / raw, 1.5);

    // A few pixels into empty margin: nothing to draw but the scroll.
    view->SetZoomScale(1.0f);
    repaint();
    // The fastest of many runs of each: the copies take well under a millisecond.
    double scroll = 1e9, copy = 1e9;
    constexpr int kScrollReps = 200;
    for (int r = 0; r < kScrollReps; ++r) {
        Pan(*view, 0, r % 2 ? -3 : 3);
        auto t0 = Clock::now();
        repaint();
        scroll = std::min(scroll, Seconds(t0));
        t0 = Clock::now();
        QPainter p(&target);
        p.drawImage(0, 0, view->GetBackBuffer());
        p.end();
        copy = std::min(copy, Seconds(t0));
    }
    Report("scroll", scroll / copy, 3);
    view->DestroyWindow();
    return 0;
}
