// Placing an image-library entry costs what its file holds, little more
// than reading the file. Entries of 35,000, 140,000 and 280,000 dots (a
// dot per element at the top of the entry, coordinates written as doubles
// in full, as a foreign program writes them: the largest is 15 MB, near the
// 16 MiB a library file may have) are placed into a new drawing, against the
// bare XML pass the reader cannot go below: the file loaded by the XML
// reader and every element's coordinates read. Interleaved rounds, the
// median of the ratios with their spread. The time per dot of the largest
// entry is set against that of the smallest: an import whose cost grows
// faster than its file shows there. The largest entry's peak memory, in a
// process of its own, is set against the file's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchRounds.h"
#include "Markup.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ProcStatus.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kSizes[] = {35000, 140000, 280000};

std::string MakeEntry(int dots)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(-50, 50);
    std::string s = "<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape>";
    char b[96];
    for (int i = 0; i < dots; ++i) {
        const double x = at(rng), y = at(rng);
        std::snprintf(b, sizeof b, "<Point x=\"%.17g\" y=\"%.17g\"/>", x, y);
        s += b;
    }
    return s + "</Shape></OrvCAD>";
}

bool Save(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

CString Wide(const QString& s)
{
    return CString(s.toStdWString().c_str());
}

// The floor: the file parsed and every element's coordinates read, as the
// reader must at least; the elements it met.
size_t BareXmlPass(const QString& file, double& sum)
{
    CMarkup xml;
    size_t n = 0;
    if (!xml.Load(Wide(file)) || !xml.FindChildElem(L"Shape"))
        return 0;
    xml.IntoElem();
    while (xml.FindChildElem()) {
        sum += std::wcstod(xml.GetChildAttrib(L"x").GetString(), nullptr) +
               std::wcstod(xml.GetChildAttrib(L"y").GetString(), nullptr);
        ++n;
    }
    return n;
}

// The entry placed into a new drawing as a drop places it (centred on a
// point), the drawing closed after (not timed); its seconds.
double TimedImport(const QString& file, size_t& shapes)
{
    auto doc = std::make_unique<COrvCADDoc>();
    doc->OnNewDocument();
    const tagPOINTF at{10, 20};
    const auto t0 = Clock::now();
    doc->ImportShapeXmlAt(Wide(file), &at);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    shapes = doc->GetShapeVector().size();
    doc.reset();
    QCoreApplication::processEvents();
    return seconds;
}

// The child: the import of one file; prints "peak-kB shapes".
int RunChild(const QString& file)
{
    const long before = ProcStatusKb("VmRSS:");
    size_t shapes = 0;
    auto doc = std::make_unique<COrvCADDoc>();
    doc->OnNewDocument();
    const tagPOINTF at{10, 20};
    doc->ImportShapeXmlAt(Wide(file), &at);
    shapes = doc->GetShapeVector().size();
    std::printf("%ld %zu\n", ProcStatusKb("VmHWM:") - before, shapes);
    std::fflush(stdout);
    _exit(0);  // the drawing's teardown is not part of it
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %ls\n", r.text.c_str());
        return IDOK;
    });
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(QString::fromLocal8Bit(argv[2]));
    // "--rounds N" for a quick look (the figures then rest on fewer rounds).
    const int rounds = argc == 3 && std::strcmp(argv[1], "--rounds") == 0 ? std::max(1, std::atoi(argv[2])) : kRounds;
    QTemporaryDir dir;
    COrvCADDoc::SetUntitledFolder(Wide(dir.path()));
    std::vector<double> perDot;
    QString largest;
    bool met = true;
    for (int dots : kSizes) {
        const QString file = dir.filePath(QString("dots%1.xml").arg(dots));
        if (!Save(file, MakeEntry(dots))) {
            std::printf("image library: cannot write the entries: FAILED\n");
            return 1;
        }
        largest = file;
        char what[160];
        std::snprintf(what, sizeof what, "image-library entry of %d dots (%.1f MB) placed / its bare XML pass", dots,
                      double(QFile(file).size()) / 1e6);
        size_t shapes = 0, elements = 0;
        double sum = 0;
        std::vector<double> work;
        const CBenchRounds r = CBenchRounds::RunTimed(
            rounds,
            [&] {
                const double s = TimedImport(file, shapes);
                work.push_back(s);
                return s;
            },
            [&] {
                const auto t0 = Clock::now();
                elements = BareXmlPass(file, sum);
                return std::chrono::duration<double>(Clock::now() - t0).count();
            });
        if (shapes != size_t(dots) || elements != size_t(dots)) {
            std::printf("%s: FAILED (%zu shapes placed, %zu elements read)\n", what, shapes, elements);
            return 1;
        }
        met = r.Report(what, 4.0) && met;
        std::sort(work.begin(), work.end());
        perDot.push_back(work[work.size() / 2] / dots);
    }
    // The same work per dot, whatever the entry's size.
    const double growth = perDot.back() / perDot.front();
    std::printf("time per dot, 280,000 / 35,000 dots: %.2f (%.2f / %.2f us), goal under 1.50%s\n", growth,
                perDot.back() * 1e6, perDot.front() * 1e6, growth < 1.5 ? "" : " NOT met");
    met = met && growth < 1.5;

    // The largest entry's peak memory in a fresh process.
    const std::string cmd =
        "'" + QCoreApplication::applicationFilePath().toStdString() + "' --child '" + largest.toStdString() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    long peakKb = 0;
    size_t shapes = 0;
    const bool ran = p && std::fscanf(p, "%ld %zu", &peakKb, &shapes) == 2;
    if (p)
        pclose(p);
    const double fileKb = double(QFile(largest).size()) / 1024, ratio = double(peakKb) / fileKb;
    if (!ran || shapes == 0) {
        std::printf("image-library entry of 280,000 dots, peak memory: FAILED (the run did not finish)\n");
        return 1;
    }
    std::printf("image-library entry of 280,000 dots, peak memory %.1f MB, %.1f times the file, goal under 10.0%s\n",
                double(peakKb) / 1024, ratio, ratio < 10 ? "" : " NOT met");
    return met && ratio < 10 ? 0 : 2;
}
