// Importing vector files costs little more than reading them. A generated
// DXF as drawings come (every entity kind the reader takes, blocks placed by
// inserts, texts; 50,000 entities) imported into a drawing against dxflib's
// own parse of the file with a do-nothing adapter, and an SVG (paths, groups
// with transforms, texts) against Qt Svg's own reading: the same file loaded
// by a QSvgRenderer and painted once onto a device whose engine draws
// nothing. Each run is a fresh process (cold caches of the program, the file
// in the page cache alike), in interleaved rounds; the import's peak memory
// is set against the file's size, and what the closed drawing leaves behind
// is reported. The SVG is also measured warm: import and floor in turns,
// over and over, in one process. Its figures joined into long paths, as
// traced drawings and maps hold them (more elements each than Qt Svg reads
// of a path), are imported against the same figures as short paths: no
// slower, in no more memory.
// Opening the DXF in a drawing view and painting it once is set against the
// import alone, both from process start, with the memory the painted
// drawing holds against the file's size. The view flattens and paints a big
// drawing on the processors the process may use: the figure says how many
// (pin the run with taskset to measure a given count).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QWidget>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "BenchRounds.h"
#include "GeneratedDxf.h"
#include "GroupShape.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParallelRuns.h"
#include "ProcStatus.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntities = 50000;
constexpr int kRounds = 5;
constexpr int kWarmRounds = 9;

// Qt Svg's painting with nothing done: the engine takes every call and
// drops it, and counts the figures it was given.
class CNullEngine : public QPaintEngine {
public:
    CNullEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPath(const QPainterPath&) override { ++m_nCalls; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++m_nCalls; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override { ++m_nCalls; }
    size_t m_nCalls = 0;
};

// A page of the drawing's size at Qt Svg's 90 dots per inch.
class CNullDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    size_t Calls() const { return m_engine.m_nCalls; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
            case PdmWidth:
                return 1417;  // 400 mm
            case PdmHeight:
                return 1063;  // 300 mm
            case PdmWidthMM:
                return 400;
            case PdmHeightMM:
                return 300;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 90;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable CNullEngine m_engine;
};

// The floor of an SVG import: Qt Svg reads the file and paints it once;
// the figures it painted.
size_t QtSvgPaint(const QString& file)
{
    QSvgRenderer renderer(file);
    CNullDevice dev;
    QPainter painter(&dev);
    renderer.render(&painter, QRectF(0, 0, dev.width(), dev.height()));
    return dev.Calls();
}

// The import as the program makes it, into a new drawing that is closed
// after (the close not timed); its seconds, with the shapes it made.
double TimedImport(const QString& file, size_t& shapes)
{
    const auto t0 = Clock::now();
    auto doc = std::make_unique<COrvCADDoc>();
    doc->OnNewDocument();
    CGroupShape* g = doc->LoadVectors(CString(file.toStdWString().c_str()), 0, true, false);
    shapes = g ? g->GetChildCount() : 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    doc.reset();
    // The program returns to its event loop after a close; the heap is
    // given back then.
    QCoreApplication::processEvents();
    return seconds;
}

std::string Num(std::mt19937& rng, double lo, double hi)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", std::uniform_real_distribution<double>(lo, hi)(rng));
    return b;
}

// One figure of the SVG: a line, a curve and an arc, closed.
std::string Figure(std::mt19937& rng)
{
    return "M" + Num(rng, 0, 350) + " " + Num(rng, 0, 250) + " l" + Num(rng, -5, 5) + " " + Num(rng, -5, 5) + " c" +
           Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " +
           Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " a2 1.5 0 0 1 " + Num(rng, -4, 4) + " " + Num(rng, -4, 4) + " z";
}

std::string MakeSvg(int n)
{
    std::mt19937 rng(11);
    std::string s =
        "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='300mm' "
        "viewBox='0 0 400 300'>\n";
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0) {
            if (i)
                s += "</g>\n";
            s += "<g transform='translate(" + Num(rng, 0, 40) + " " + Num(rng, 0, 30) + ") rotate(" + Num(rng, 0, 10) +
                 ")' stroke='black' fill='none'>\n";
            s += "<text x='" + Num(rng, 0, 300) + "' y='" + Num(rng, 0, 250) + "' font-size='4'>LOT " +
                 std::to_string(i) + "</text>\n";
        }
        s += "<path d='" + Figure(rng) + "'/>\n";
    }
    return s + "</g>\n</svg>\n";
}

// n figures, perPath to a path (the last path holds the rest).
std::string MakeFigures(int n, int perPath)
{
    std::mt19937 rng(11);
    std::string s =
        "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='300mm' "
        "viewBox='0 0 400 300' stroke='black' fill='none'>\n";
    for (int i = 0; i < n; ++i)
        s += (i % perPath == 0 ? std::string(i ? "'/>\n<path d='" : "<path d='") : std::string(" ")) + Figure(rng);
    return s + "'/>\n</svg>\n";
}

// The child: one case on one file; prints "seconds peak-kB kept-kB shapes".
int RunChild(const std::string& mode, const QString& file)
{
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %ls\n", r.text.c_str());
        return IDOK;
    });
    QTemporaryDir dir;
    COrvCADDoc::SetUntitledFolder(CString(dir.path().toStdWString().c_str()));
    // The program has its fonts at hand by the time it imports: so has
    // every case here, floors alike.
    QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("LOT 0"));
    const long before = ProcStatusKb("VmRSS:");
    size_t shapes = 0;
    const auto t0 = Clock::now();
    double seconds = 0;
    if (mode == "dxf-parse") {
        DL_CreationAdapter nothing;
        DL_Dxf reader;
        reader.in(file.toStdString(), &nothing);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    } else if (mode == "qtsvg-paint") {
        shapes = QtSvgPaint(file);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    } else if (mode == "open-paint") {
        // A drawing window as the program opens one, the file loaded into it,
        // fitted and painted once; the drawing stays open.
        auto* doc = new COrvCADDoc;  // ends with its last view
        doc->OnNewDocument();
        auto* view = new COrvCADView;
        CCreateContext ctx;
        ctx.m_pCurrentDoc = doc;
        const RECT rc{0, 0, 1200, 800};
        view->Create(nullptr, nullptr, WS_VISIBLE, rc, nullptr, 0, &ctx);
        view->GetWidget()->resize(1200, 800);
        QCoreApplication::processEvents();
        view->OnInitialUpdate();
        const long opened = ProcStatusKb("VmRSS:");
        CGroupShape* g = doc->LoadVectors(CString(file.toStdWString().c_str()), 0, true, false);
        shapes = g ? g->GetChildCount() : 0;
        view->ZoomAll();
        QImage img(view->GetClientWidget()->size(), QImage::Format_RGB32);
        {
            // Its first picture comes in slices and aside, each asking for
            // the next paint: the event loop runs, as the program's, until
            // it is whole.
            QPainter p(&img);
            view->PaintBuffered(p);
            while (view->IsPicturePartial())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("%.6f %ld %ld %zu\n", seconds, ProcStatusKb("VmHWM:") - opened, ProcStatusKb("VmRSS:") - opened,
                    shapes);
        std::fflush(stdout);
        _exit(0);  // as measured: the drawing's teardown is not part of it
    } else {
        seconds = TimedImport(file, shapes);
    }
    const long peak = ProcStatusKb("VmHWM:") - before;
    const long kept = ProcStatusKb("VmRSS:") - before;
    std::printf("%.6f %ld %ld %zu\n", seconds, peak, kept, shapes);
    return 0;
}

struct tagChildRun {
    double seconds = 0;
    double fromStart = 0;  // from the process's start until its figures came
    long peakKb = 0, keptKb = 0;
    size_t shapes = 0;
    bool ok = false;
};

tagChildRun Child(const char* self, const char* mode, const QString& file)
{
    tagChildRun r;
    const std::string cmd = std::string("'") + self + "' --child " + mode + " '" + file.toStdString() + "'";
    const auto t0 = Clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    r.ok = std::fscanf(p, "%lf %ld %ld %zu", &r.seconds, &r.peakKb, &r.keptKb, &r.shapes) == 4;
    r.fromStart = std::chrono::duration<double>(Clock::now() - t0).count();
    r.ok = pclose(p) == 0 && r.ok;
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool Save(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// Rounds of import and floor, each in a fresh process, alternating which goes first.
bool Compare(const char* self, const char* what, const char* importMode, const char* floorMode, const QString& file,
             double goal, double memoryGoal)
{
    std::vector<double> work, floor, peak, kept, floorPeak;
    size_t shapes = 0;
    for (int r = 0; r < kRounds; ++r) {
        tagChildRun a, b;
        if (r % 2) {
            b = Child(self, floorMode, file);
            a = Child(self, importMode, file);
        } else {
            a = Child(self, importMode, file);
            b = Child(self, floorMode, file);
        }
        if (!a.ok || !b.ok || a.shapes == 0) {
            std::printf("%s: FAILED (a run did not finish or read nothing)\n", what);
            return false;
        }
        work.push_back(a.seconds);
        floor.push_back(b.seconds);
        peak.push_back(double(a.peakKb));
        kept.push_back(double(a.keptKb));
        floorPeak.push_back(double(b.peakKb));
        shapes = a.shapes;
    }
    const double fileKb = double(QFile(file).size()) / 1024;
    std::printf("%s: %.1f MB, %zu shapes\n", what, fileKb / 1024, shapes);
    bool met = CBenchRounds(work, floor).Report(what, goal);
    if (memoryGoal > 0) {
        const double ratio = Median(peak) / fileKb;
        std::printf(
            "%s: peak memory %.1f MB, %.2f times the file (spread %.2f to %.2f; the floor's own %.2f), goal under "
            "%.2f%s; %.1f MB kept after the drawing closed\n",
            what, Median(peak) / 1024, ratio, *std::min_element(peak.begin(), peak.end()) / fileKb,
            *std::max_element(peak.begin(), peak.end()) / fileKb, Median(floorPeak) / fileKb, memoryGoal,
            ratio < memoryGoal ? "" : " NOT met", Median(kept) / 1024);
        met = met && ratio < memoryGoal;
    }
    return met;
}

// The SVG import against Qt Svg's painting, both over and over in this one
// process, in turns; each case once first, untimed.
int RunWarm(const QString& file)
{
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %ls\n", r.text.c_str());
        return IDOK;
    });
    QTemporaryDir dir;
    COrvCADDoc::SetUntitledFolder(CString(dir.path().toStdWString().c_str()));
    const char* what = "SVG of 50,000 paths imported / Qt Svg's load and paint, warm";
    size_t shapes = 0, calls = 0;
    TimedImport(file, shapes);
    calls = QtSvgPaint(file);
    if (shapes == 0 || calls == 0) {
        std::printf("%s: FAILED (a run read nothing)\n", what);
        return 1;
    }
    const CBenchRounds rounds = CBenchRounds::RunTimed(
        kWarmRounds, [&] { return TimedImport(file, shapes); },
        [&] {
            const auto t0 = Clock::now();
            calls = QtSvgPaint(file);
            return std::chrono::duration<double>(Clock::now() - t0).count();
        });
    return rounds.Report(what, 1.3) ? 0 : 2;
}

// The figures of long paths imported against the same figures as short
// paths, each in a fresh process, alternating which goes first: time and
// peak memory.
bool CompareLongPaths(const char* self, const QString& longPaths, const QString& shortPaths)
{
    const char* what = "SVG of 50,000 figures in 10 paths imported / the same figures as 50,000 paths";
    std::vector<double> work, floor, peak, floorPeak;
    size_t shapes = 0, floorShapes = 0;
    for (int r = 0; r < kRounds; ++r) {
        tagChildRun a, b;
        if (r % 2) {
            b = Child(self, "import", shortPaths);
            a = Child(self, "import", longPaths);
        } else {
            a = Child(self, "import", longPaths);
            b = Child(self, "import", shortPaths);
        }
        if (!a.ok || !b.ok || a.shapes == 0) {
            std::printf("%s: FAILED (a run did not finish or read nothing)\n", what);
            return false;
        }
        work.push_back(a.seconds);
        floor.push_back(b.seconds);
        peak.push_back(double(a.peakKb));
        floorPeak.push_back(double(b.peakKb));
        shapes = a.shapes;
        floorShapes = b.shapes;
    }
    std::printf("%s: %zu shapes against %zu%s\n", what, shapes, floorShapes,
                shapes == floorShapes ? "" : " NOT met (a path was not read whole)");
    bool met = CBenchRounds(work, floor).Report(what, 1.1) && shapes == floorShapes;
    const double ratio = Median(peak) / Median(floorPeak);
    std::printf("%s: peak memory %.1f MB against %.1f MB, %.2f times, goal under 1.05%s\n", what, Median(peak) / 1024,
                Median(floorPeak) / 1024, ratio, ratio < 1.05 ? "" : " NOT met");
    return met && ratio < 1.05;
}

// Opening and painting against the import alone, both from process start.
bool CompareOpen(const char* self, const QString& file)
{
    const char* what = "DXF of 50,000 entities opened and painted / imported, from process start";
    std::printf("%s: %u processors usable\n", what, kvt::UsableProcessors());
    std::vector<double> work, floor, kept, peak;
    for (int r = 0; r < kRounds; ++r) {
        tagChildRun a, b;
        if (r % 2) {
            b = Child(self, "import", file);
            a = Child(self, "open-paint", file);
        } else {
            a = Child(self, "open-paint", file);
            b = Child(self, "import", file);
        }
        if (!a.ok || !b.ok || a.shapes == 0) {
            std::printf("%s: FAILED (a run did not finish or read nothing)\n", what);
            return false;
        }
        work.push_back(a.fromStart);
        floor.push_back(b.fromStart);
        kept.push_back(double(a.keptKb));
        peak.push_back(double(a.peakKb));
    }
    bool met = CBenchRounds(work, floor).Report(what, 1.3);
    const double fileKb = double(QFile(file).size()) / 1024, ratio = Median(kept) / fileKb;
    std::printf("%s: memory after the first paint %.1f MB, %.2f times the file, goal under 5.00%s; peak %.1f MB\n",
                what, Median(kept) / 1024, ratio, ratio < 5 ? "" : " NOT met", Median(peak) / 1024);
    return met && ratio < 5;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--warm") == 0)
        return RunWarm(QString::fromLocal8Bit(argv[2]));
    // The files alone, for a profiler ("--child open-paint FILE" runs one case, "--warm FILE"
    // the SVG's warm rounds): "--write FOLDER".
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        const QString to = QString::fromLocal8Bit(argv[2]);
        return Save(to + "/bench.dxf", kvttest::MakeDxf(kEntities)) && Save(to + "/bench.svg", MakeSvg(kEntities)) ? 0
                                                                                                                   : 1;
    }
    QTemporaryDir dir;
    const QString dxf = dir.filePath("bench.dxf"), svg = dir.filePath("bench.svg");
    const QString longPaths = dir.filePath("long.svg"), shortPaths = dir.filePath("short.svg");
    if (!Save(dxf, kvttest::MakeDxf(kEntities)) || !Save(svg, MakeSvg(kEntities)) ||
        !Save(longPaths, MakeFigures(kEntities, kEntities / 10)) || !Save(shortPaths, MakeFigures(kEntities, 1))) {
        std::printf("import: cannot write the files: FAILED\n");
        return 1;
    }
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // "--only svg" or "--only dxf" runs one file's cases.
    const std::string only = argc == 3 && std::strcmp(argv[1], "--only") == 0 ? argv[2] : "";
    if (only != "svg") {
        Compare(self.c_str(), "DXF of 50,000 entities imported / dxflib's parse", "import", "dxf-parse", dxf, 1.5, 5);
        CompareOpen(self.c_str(), dxf);
    }
    if (only == "dxf")
        return 0;
    Compare(self.c_str(), "SVG of 50,000 paths imported / Qt Svg's load and paint", "import", "qtsvg-paint", svg, 1.3,
            6);
    CompareLongPaths(self.c_str(), longPaths, shortPaths);
    // The warm rounds in a process of their own, which prints their figures.
    std::fflush(stdout);
    if (std::system(("'" + self + "' --warm '" + svg.toStdString() + "'").c_str()) == -1)
        std::printf("SVG warm rounds: FAILED (not started)\n");
    return 0;
}
