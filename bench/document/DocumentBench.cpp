// An edit costs what it changes, not what the document holds: moving one
// shape with undo and redo in a large document against a small one, and the
// whole selection moved and undone against transforming the paths directly.
#include <chrono>
#include <cstdio>

#include <QApplication>

#include "OrvCADDoc.h"
#include "Rectangle.h"

namespace {

using Clock = std::chrono::steady_clock;

void Fill(COrvCADDoc& doc, int n)
{
    for (int i = 0; i < n; ++i)
        doc.AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(float(i % 1000), float(i / 1000), 0.5f, 0.5f)));
}

// Seconds per move + undo + redo of one shape.
double OneShapeEdit(COrvCADDoc& doc, int rounds)
{
    doc.SelectShape(doc.GetShapeVector()[doc.GetShapeVector().size() / 2], false);
    const auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        doc.MoveSelection(0.1f, 0, true);
        doc.OnEditUndo();
        doc.OnEditRedo();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
}

void Report(const char* what, double ratio, double goal)
{
    std::printf("%s: ratio %.2f (goal under %.1f)%s\n", what, ratio, goal, ratio <= goal ? "" : " NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    COrvCADDoc small, large;
    Fill(small, 10);
    Fill(large, 100000);
    OneShapeEdit(small, 50);
    OneShapeEdit(large, 50);
    const double tSmall = OneShapeEdit(small, 2000), tLarge = OneShapeEdit(large, 2000);
    Report("one-shape move, undo, redo: 100000 shapes / 10 shapes", tLarge / tSmall, 3.0);

    // The whole selection moved and undone against moving the paths directly.
    large.SelectAll();
    auto t0 = Clock::now();
    large.MoveSelection(1, 1, true);
    large.OnEditUndo();
    const double tDoc = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    for (CBaseShape* s : large.GetShapeVector())
        s->Move(1, 1);
    for (CBaseShape* s : large.GetShapeVector())
        s->Move(-1, -1);
    const double tRaw = std::chrono::duration<double>(Clock::now() - t0).count();
    Report("select all, move, undo of 100000 shapes / moving the paths", tDoc / tRaw, 2.0);
    return 0;
}
