// Importing vector files costs little more than reading them: a DXF of
// 50,000 entities imported into a drawing against dxflib's own parse of the
// same file (no shapes built), and an SVG of 50,000 paths imported against
// Qt Svg rendering it into an image.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "GroupShape.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The best of a few runs of f, in seconds.
template <class F>
double Best(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Since(t0));
    }
    return best;
}

void Report(const char* what, double ratio, double goal)
{
    std::printf("%s: ratio %.2f (goal under %.1f)%s\n", what, ratio, goal, ratio <= goal ? "" : " NOT met");
}

QByteArray MakeDxf(int n)
{
    QByteArray d = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number(i % 250), y = QByteArray::number(i / 250);
        switch (i % 4) {
            case 0:
                d += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n30\n0\n11\n" + x + ".5\n21\n" + y + ".5\n31\n0\n";
                break;
            case 1:
                d += "0\nCIRCLE\n8\n0\n10\n" + x + "\n20\n" + y + "\n30\n0\n40\n0.4\n";
                break;
            case 2:
                d += "0\nARC\n8\n0\n10\n" + x + "\n20\n" + y + "\n30\n0\n40\n0.4\n50\n0\n51\n90\n";
                break;
            default:
                d += "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n" + x + "\n20\n" + y + "\n10\n" + x + ".5\n20\n" + y +
                     "\n42\n0.5\n10\n" + x + "\n20\n" + y + ".5\n";
                break;
        }
    }
    return d + "0\nENDSEC\n0\nEOF\n";
}

QByteArray MakeSvg(int n)
{
    QByteArray s = "<svg xmlns='http://www.w3.org/2000/svg' width='250mm' height='200mm' viewBox='0 0 250 200'>";
    for (int i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number(i % 250), y = QByteArray::number(i / 250);
        s += "<path fill='none' stroke='black' d='M" + x + " " + y + " l0.5 0 c0.2 0.2 0.2 0.4 0 0.5 z'/>";
    }
    return s + "</svg>";
}

bool Save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %ls\n", r.text.c_str());
        return IDOK;
    });
    QTemporaryDir dir;
    COrvCADDoc::SetUntitledFolder(CString(dir.path().toStdWString().c_str()));
    constexpr int kCount = 50000;
    const QString dxf = dir.filePath("bench.dxf"), svg = dir.filePath("bench.svg");
    if (!Save(dxf, MakeDxf(kCount)) || !Save(svg, MakeSvg(kCount))) {
        std::printf("import: cannot write the files: FAILED\n");
        return 1;
    }
    const CString dxfPath(dxf.toStdWString().c_str()), svgPath(svg.toStdWString().c_str());

    size_t shapes = 0;
    auto import = [&](const CString& path) {
        COrvCADDoc doc;
        doc.OnNewDocument();
        CGroupShape* g = doc.LoadVectors(path, 0, true, false);
        shapes = g ? g->GetChildCount() : 0;
    };

    const double dxfBase = Best(3, [&] {
        DL_CreationAdapter nothing;
        DL_Dxf reader;
        reader.in(dxf.toStdString(), &nothing);
    });
    const double dxfImport = Best(3, [&] { import(dxfPath); });
    std::printf("DXF of %d entities: %zu shapes; import %.3f s, dxflib parse %.3f s\n", kCount, shapes, dxfImport,
                dxfBase);
    if (shapes != size_t(kCount))
        std::printf("DXF import: FAILED\n");
    Report("DXF import against dxflib's parse", dxfImport / dxfBase, 2.0);

    const double svgBase = Best(3, [&] {
        QSvgRenderer r(svg);
        QImage img(1000, 800, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        r.render(&p);
    });
    const double svgImport = Best(3, [&] { import(svgPath); });
    std::printf("SVG of %d paths: %zu shapes; import %.3f s, Qt Svg render %.3f s\n", kCount, shapes, svgImport,
                svgBase);
    if (shapes != size_t(kCount))
        std::printf("SVG import: FAILED\n");
    Report("SVG import against Qt Svg rendering", svgImport / svgBase, 2.0);
    return 0;
}
