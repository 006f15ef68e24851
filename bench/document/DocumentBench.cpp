// An edit costs what it changes, not what the document holds: moving one
// shape with undo and redo in a large document against a small one, and the
// whole selection moved and undone against transforming the paths directly;
// save and open against raw file I/O, and the memory edits keep; a curve
// drawing of ~700k points moved and undone against translating its points in
// a plain array.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchRounds.h"
#include "BezierCurve.h"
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

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Writes bytes to a temporary file synced and renamed over path, with the
// folder synced after, then reads it back: what any save and open that
// survives a power cut must do at least.
bool RawRoundTrip(const std::string& path, const std::vector<char>& bytes)
{
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    const int dir = ::open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    std::vector<char> back(bytes.size());
    const int rd = ::open(path.c_str(), O_RDONLY);
    ok = ok && rd >= 0 && ::read(rd, back.data(), back.size()) == ssize_t(back.size());
    if (rd >= 0)
        ::close(rd);
    return ok;
}

// Curves of cubic segments as an imported drawing brings them: ends and
// controls, and the further (device and arc) points, which the importers
// leave alike and a segment then holds once: 5 points a segment, about 700k
// in all.
constexpr int kCurves = 6400, kSegments = 22, kPointsPerSegment = 5;

void FillCurves(COrvCADDoc& doc)
{
    for (int c = 0; c < kCurves; ++c) {
        auto curve = std::make_unique<CBezierCurve>();
        const float x0 = float(c % 80) * 2.5f, y0 = float(c / 80) * 2.5f;
        for (int k = 0; k < kSegments; ++k) {
            BEZIER_4POINTF seg;
            const float x = x0 + 0.2f * float(k);
            seg.p1 = {x, y0};
            seg.p2 = {x + 0.05f, y0 + 0.3f};
            seg.p3 = {x + 0.15f, y0 + 0.3f};
            seg.p4 = {x + 0.2f, y0};
            curve->AddSegment(seg);
        }
        doc.AddShape(std::move(curve));
    }
}

void CurveMoveAndUndo()
{
    COrvCADDoc doc;
    FillCurves(doc);
    doc.SelectAll();
    std::vector<tagPOINTF> raw(size_t(kCurves) * kSegments * kPointsPerSegment, tagPOINTF{1.0f, 2.0f});
    volatile float sink = 0;
    // Warm both once.
    doc.MoveSelection(1, 1, true);
    doc.OnEditUndo();
    const CBenchRounds rounds = CBenchRounds::Run(
        15,
        [&] {
            doc.MoveSelection(1, 1, true);
            doc.OnEditUndo();
        },
        [&] {
            for (tagPOINTF& p : raw) {
                p.x += 1;
                p.y += 1;
            }
            sink = sink + raw[raw.size() / 2].x;
            for (tagPOINTF& p : raw) {
                p.x -= 1;
                p.y -= 1;
            }
            sink = sink + raw[raw.size() / 3].y;
        });
    char what[160];
    std::snprintf(what, sizeof what, "curve drawing of %zu points moved and undone / translating them in an array",
                  raw.size());
    rounds.Report(what, 3.0);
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
    CurveMoveAndUndo();

    COrvCADDoc small, large;
    Fill(small, 10);
    const size_t heap0 = HeapInUse();
    Fill(large, 100000);
    const size_t docBytes = HeapInUse() - heap0;
    OneShapeEdit(small, 50);
    OneShapeEdit(large, 50);
    const double tSmall = OneShapeEdit(small, 2000), tLarge = OneShapeEdit(large, 2000);
    Report("one-shape move, undo, redo: 100000 shapes / 10 shapes", tLarge / tSmall, 3.0);

    // The whole selection moved and undone against moving the paths directly;
    // the two alternate so that both find the shapes equally warm.
    large.SelectAll();
    CBenchRounds::Run(
        9,
        [&] {
            large.MoveSelection(1, 1, true);
            large.OnEditUndo();
        },
        [&] {
            for (CBaseShape* s : large.GetShapeVector())
                s->Move(1, 1);
            for (CBaseShape* s : large.GetShapeVector())
                s->Move(-1, -1);
        })
        .Report("select all, move, undo of 100000 shapes / moving the paths", 2.0);

    // What 100 kept one-shape edits add to the heap, against the document's own.
    large.ClearSelection();
    large.SelectShape(large.GetShapeVector()[50000], false);
    large.MoveSelection(0.1f, 0, true);  // drops the redo branch left above
    const size_t heapBefore = HeapInUse();
    for (int i = 0; i < 100; ++i)
        large.MoveSelection(0.1f, 0, true);
    const double added = (double(HeapInUse()) - double(heapBefore)) / double(docBytes);
    std::printf("memory of 100 one-shape edits: %.3f%% of the document's %zu bytes (goal under 1%%)%s\n", added * 100,
                docBytes, added < 0.01 ? "" : " NOT met");

    // Save and open through the document file against the same bytes
    // written, synced, renamed and read back raw, in interleaved rounds:
    // fifteen, as one sync alone swings by a third from round to round.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.qdxx"));
    const CString path(file.toStdWString().c_str());
    if (!large.OnSaveDocument(path)) {
        std::printf("save and open of 100000 shapes: FAILED\n");
        return 1;
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray data = f.readAll();
    f.close();
    const std::vector<char> bytes(data.begin(), data.end());
    const std::string raw = dir.filePath(QStringLiteral("raw.bin")).toStdString();
    bool failed = false;
    const CBenchRounds saveOpen = CBenchRounds::RunTimed(
        15,
        [&] {
            const auto t0 = Clock::now();
            const bool saved = large.OnSaveDocument(path);
            COrvCADDoc opened;
            const bool open = opened.OnOpenDocument(path);
            const double t = Since(t0);
            failed = failed || !saved || !open || opened.GetShapeVector().size() != large.GetShapeVector().size();
            return t;
        },
        [&] {
            const auto t0 = Clock::now();
            failed = !RawRoundTrip(raw, bytes) || failed;
            return Since(t0);
        });
    if (failed) {
        std::printf("save and open of 100000 shapes: FAILED\n");
        return 1;
    }
    saveOpen.Report("save and open of 100000 shapes / raw file I/O of the same bytes", 1.5);
    return 0;
}
