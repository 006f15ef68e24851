// Coordinate text (".txt"): one point "x,y" (or "x y", a third value is
// passed over) per line, in millimetres; "[section]" headers and blank lines
// start a new polyline, "key=x,y" lines give their value, lines starting
// with ';' or '#' are comments. A polyline that ends on its first point is
// closed. The file is opened read-only and never written.
#include <QBuffer>

#include <cmath>

#include "GroupShape.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {
bool ParseNumbers(const QByteArray& text, std::vector<double>& out)
{
    out.clear();
    QByteArray t = text;
    t.replace(',', ' ').replace('\t', ' ').replace(';', ' ');
    for (const QByteArray& part : t.split(' ')) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (!ok || !std::isfinite(v) || out.size() >= 3)
            return false;
        out.push_back(v);
    }
    return out.size() >= 2;
}
}  // namespace

CGroupShape* CGroupShape::ParserTextFile(const CString& path)
{
    QByteArray data;
    if (!ReadVectorFile(path, data))
        return nullptr;
    QBuffer f(&data);
    f.open(QIODevice::ReadOnly);
    auto group = std::make_unique<CGroupShape>();
    CVectorShapeSink sink(group.get());
    std::vector<QPointF> fig;
    auto flush = [&] {
        sink.AddPolyline(fig, fig.size() > 2 && fig.front() == fig.back());
        fig.clear();
    };
    std::vector<double> v;
    int lineNo = 0;
    while (!f.atEnd() && !sink.Failed()) {
        QByteArray line = f.readLine(65537);
        ++lineNo;
        if (line.size() > 65536) {
            CString reason;
            reason.Format(L"line %d is too long", lineNo);
            sink.Fail(reason);
            break;
        }
        line = line.trimmed();
        if (lineNo == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3).trimmed();
        if (line.isEmpty() || line.startsWith('[')) {
            flush();
            continue;
        }
        if (line.startsWith(';') || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        if (eq >= 0)
            line = line.mid(eq + 1);
        if (!ParseNumbers(line, v)) {
            CString reason;
            reason.Format(L"line %d is not a coordinate", lineNo);
            sink.Fail(reason);
            break;
        }
        if (!sink.CheckPoint(v[0], v[1]))
            break;
        fig.emplace_back(v[0], v[1]);
        if (fig.size() > VECTOR_MAX_POINTS)
            sink.Fail(L"the file holds too many points");
    }
    if (!sink.Failed())
        flush();
    if (sink.Failed())
        return nullptr;
    if (!HasVectorShapes(*group))
        return nullptr;
    return group.release();
}
