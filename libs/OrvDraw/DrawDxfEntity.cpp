#include "DrawDxfEntity.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTransform>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "DrawModule.h"
#include "DxfStreamReader.h"
#include "GroupShape.h"
#include "Heap.h"
#include "PointMap.h"
#include "TextOutline.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {

// An entity of model space or of a block: a figure (count path elements
// from first in chunk of its block), or a block placed (the index of its
// insert; inserts are few beside the figures).
struct tagDxfItem {
    size_t chunk = 0;
    size_t first = 0;
    int count = 0;
    int nInsert = -1;
};

// The figures' elements lie in a few large chunks, not in a path each: no
// allocation per entity, and model space gives its chunks back one by one
// while its shapes are made.
struct tagDxfBlock {
    QPointF base;
    std::vector<tagDxfItem> items;
    std::vector<std::vector<QPainterPath::Element>> chunks;

    const QPainterPath::Element* At(const tagDxfItem& it) const { return chunks[it.chunk].data() + it.first; }
};

double NormSweep(double a)
{
    const double t = std::fmod(a, 2 * M_PI);
    return t <= 1e-12 ? t + 2 * M_PI : t;
}

// Model space goes to the sink as it is read (bStream), with each insert
// expanded by the blocks read so far; a file that defines a block after
// placing it asks for a second read that keeps model space until the end
// (NeedsReplay), as the blocks' last definitions are what an insert places.
class CDxfReader : public DL_CreationAdapter {
public:
    CDxfReader(CVectorShapeSink& sink, double unit, bool bStream)
        : m_sink(sink),
          m_checkOwn(nullptr),
          m_check(bStream ? m_checkOwn : sink),
          m_unit(QTransform::fromScale(unit, unit)),
          m_bStream(bStream)
    {
    }
    bool NeedsReplay() const { return m_bReplay; }

    void addBlock(const DL_BlockData& d) override
    {
        FlushPolyline();
        if (m_bStream && m_setPlaced.count(d.name))
            m_bReplay = true;
        m_pBlock = &m_mapBlocks[d.name];
        m_pBlock->items.clear();
        m_pBlock->chunks.clear();
        m_pBlock->base = QPointF(d.bpx, d.bpy);
    }
    void endBlock() override
    {
        FlushPolyline();
        m_pBlock = nullptr;
    }
    void addPoint(const DL_PointData& d) override
    {
        if (!m_check.CheckPoint(d.x, d.y))
            return;
        QPainterPath p;
        p.moveTo(d.x, d.y);
        Add(p);
    }
    void addLine(const DL_LineData& d) override
    {
        if (!m_check.CheckPoint(d.x1, d.y1) || !m_check.CheckPoint(d.x2, d.y2))
            return;
        QPainterPath p;
        p.moveTo(d.x1, d.y1);
        p.lineTo(d.x2, d.y2);
        Add(p);
    }
    void addArc(const DL_ArcData& d) override
    {
        const double a0 = d.angle1 * M_PI / 180;
        Arc(QPointF(d.cx, d.cy), d.radius, d.radius, 0, a0, NormSweep(d.angle2 * M_PI / 180 - a0), false);
    }
    void addCircle(const DL_CircleData& d) override
    {
        Arc(QPointF(d.cx, d.cy), d.radius, d.radius, 0, 0, 2 * M_PI, true);
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        const double rx = std::hypot(d.mx, d.my);
        const double sweep = NormSweep(d.angle2 - d.angle1);
        Arc(QPointF(d.cx, d.cy), rx, rx * d.ratio, std::atan2(d.my, d.mx), d.angle1, sweep, sweep >= 2 * M_PI - 1e-9);
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        FlushPolyline();
        m_bPoly = true;
        m_bPolyClosed = d.flags & 1;
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!m_bPoly)
            return;
        if (!m_check.CheckPoint(d.x, d.y))
            return;
        if (m_vecVertices.size() >= VECTOR_MAX_POINTS) {
            m_check.Fail(L"a polyline holds too many points", VECTOR_BOUND_POINTS);
            return;
        }
        m_vecVertices.push_back(d);
    }
    void endSequence() override { FlushPolyline(); }
    void addSpline(const DL_SplineData& d) override
    {
        FlushPolyline();
        m_bSpline = true;
        m_nDegree = int(std::clamp(d.degree, 1u, 10u));
        m_bSplineClosed = d.flags & 1;
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        if (m_bSpline && m_check.CheckPoint(d.x, d.y) && SplineFits(m_vecCtrl.size()))
            m_vecCtrl.push_back({d.x, d.y, d.w > 0 && std::isfinite(d.w) ? d.w : 1.0});
    }
    void addFitPoint(const DL_FitPointData& d) override
    {
        if (m_bSpline && m_check.CheckPoint(d.x, d.y) && SplineFits(m_vecFit.size()))
            m_vecFit.emplace_back(d.x, d.y);
    }
    void addKnot(const DL_KnotData& d) override
    {
        if (m_bSpline && m_vecKnots.size() < 100010)
            m_vecKnots.push_back(d.k);
    }
    void addSolid(const DL_SolidData& d) override { Quad(d); }
    void addTrace(const DL_TraceData& d) override { Quad(d); }
    void addText(const DL_TextData& d) override
    {
        Text(QString::fromStdString(d.text), QPointF(d.ipx, d.ipy), d.height, d.xScaleFactor, d.angle);
    }
    void addMText(const DL_MTextData& d) override
    {
        QString t = QString::fromStdString(m_strMTextChunks + d.text);
        m_strMTextChunks.clear();
        t.replace(QLatin1String("\\P"), QLatin1String("\n"));
        Text(t, QPointF(d.ipx, d.ipy - d.height), d.height, 1.0, d.angle * 180 / M_PI);
    }
    void addMTextChunk(const std::string& text) override
    {
        // Past what a text may hold it is refused whole (Text): no more is kept.
        if (m_strMTextChunks.size() <= size_t(kMaxTextChars))
            m_strMTextChunks += text;
    }
    void addInsert(const DL_InsertData& d) override
    {
        FlushPolyline();
        tagDxfItem it;
        it.nInsert = int(m_vecInserts.size());
        it.chunk = Store().chunks.empty() ? 0 : Store().chunks.size() - 1;
        m_vecInserts.push_back(d);
        if (Streaming())
            EmitNow(it);
        else
            Store().items.push_back(it);
    }
    // Any other entity ends a polyline or spline still open.
    void endEntity() override
    {
        if (m_bSpline)
            FlushSpline();
    }

    // Model space, with every insert expanded.
    bool Finish()
    {
        FlushPolyline();
        if (m_bSpline)
            FlushSpline();
        if (m_bStream)
            return !m_check.Failed() && !m_sink.Failed();
        const QTransform& t = m_unit;
        const std::vector<tagDxfItem>& items = m_model.items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!Emit(m_model, items[i], t, 0))
                return false;
            // The shapes hold a chunk's figures now: its room goes to them.
            const size_t c = items[i].chunk;
            if ((i + 1 == items.size() || items[i + 1].chunk != c) && c < m_model.chunks.size())
                std::vector<QPainterPath::Element>().swap(m_model.chunks[c]);
        }
        return !m_sink.Failed();
    }

private:
    // What one spline and one text may hold; more refuses the file, as no
    // part of either would be the file's.
    static constexpr size_t kMaxSplinePoints = 100000;
    static constexpr qsizetype kMaxTextChars = 10000;
    bool SplineFits(size_t held)
    {
        if (held < kMaxSplinePoints)
            return true;
        m_check.Fail(L"a spline holds more than 100000 control or fit points");
        return false;
    }

    tagDxfBlock& Store() { return m_pBlock ? *m_pBlock : m_model; }
    // Model space read straight into shapes.
    bool Streaming() const { return m_bStream && !m_pBlock; }
    // An insert of model space expanded now, unless the read has failed or
    // will be made again.
    void EmitNow(const tagDxfItem& it)
    {
        if (!m_bReplay && !m_check.Failed())
            Emit(m_model, it, m_unit, 0);
    }

    // p, mapped by t when given.
    void Add(const QPainterPath& p, const QTransform* t = nullptr)
    {
        FlushPolyline();
        AddItem(
            p.elementCount(), [&p](int i) { return p.elementAt(i); }, t);
    }
    // n elements, element i as at(i) gives it.
    template <class At>
    void AddItem(int n, const At& at, const QTransform* t = nullptr)
    {
        if (m_nItems++ > VECTOR_MAX_SHAPES) {
            m_check.Fail(L"the file holds too many shapes", VECTOR_BOUND_SHAPES);
            return;
        }
        if (Streaming()) {
            // Mapped as a kept figure would be: its own transform, then the unit.
            if (m_bReplay || m_check.Failed() || m_sink.Failed())
                return;
            m_vecMapped.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                m_vecMapped[size_t(i)] = at(i);
            if (t)
                MapElements(*t, m_vecMapped.data(), size_t(n));
            if (!m_unit.isIdentity())
                MapElements(m_unit, m_vecMapped.data(), size_t(n));
            m_sink.AddPath(m_vecMapped.data(), n);
            return;
        }
        tagDxfBlock& b = Store();
        if (b.chunks.empty() || b.chunks.back().capacity() - b.chunks.back().size() < size_t(n)) {
            // Chunks grow with the block, up to 1.5 MB.
            const size_t room = b.chunks.empty() ? 256 : std::min<size_t>(b.chunks.back().capacity() * 2, 1 << 16);
            b.chunks.emplace_back();
            b.chunks.back().reserve(std::max(room, size_t(n)));
        }
        std::vector<QPainterPath::Element>& c = b.chunks.back();
        tagDxfItem it;
        it.chunk = b.chunks.size() - 1;
        it.first = c.size();
        it.count = n;
        for (int i = 0; i < n; ++i)
            c.push_back(at(i));
        if (t)
            MapElements(*t, c.data() + it.first, size_t(n));
        b.items.push_back(it);
    }

    void Arc(QPointF c, double rx, double ry, double rot, double a0, double sweep, bool closed)
    {
        if (!m_check.CheckPoint(c.x(), c.y()) || !m_check.CheckPoint(rx, ry) || !std::isfinite(rot) ||
            !std::isfinite(a0) || !std::isfinite(sweep))
            return;
        QPainterPath p;
        p.moveTo(CVectorShapeSink::ArcPoint(c, rx, ry, rot, a0));
        CVectorShapeSink::AppendArc(p, c, rx, ry, rot, a0, sweep);
        if (closed)
            p.closeSubpath();
        Add(p);
    }

    template <class T>
    void Quad(const T& d)
    {
        // The third and fourth corners of a solid run crosswise.
        for (int i = 0; i < 4; ++i)
            if (!m_check.CheckPoint(d.x[i], d.y[i]))
                return;
        QPainterPath p;
        p.moveTo(d.x[0], d.y[0]);
        p.lineTo(d.x[1], d.y[1]);
        p.lineTo(d.x[3], d.y[3]);
        p.lineTo(d.x[2], d.y[2]);
        p.closeSubpath();
        Add(p);
    }

    void Text(const QString& text, QPointF ip, double height, double xScale, double angleDeg)
    {
        if (!m_check.CheckPoint(ip.x(), ip.y()) || !m_check.CheckPoint(height, 0))
            return;
        if (text.size() > kMaxTextChars) {
            m_check.Fail(L"a text holds more than 10000 characters");
            return;
        }
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || text.isEmpty() || !(height > 0) ||
            !std::isfinite(height) || !std::isfinite(angleDeg) || !std::isfinite(xScale))
            return;
        if (!m_pFont) {
            // One face for every text of the file, its metrics asked once.
            m_pFont = std::make_unique<QFont>(QStringLiteral("DejaVu Sans"));
            m_pFont->setPixelSize(100);
            const QFontMetricsF fm(*m_pFont);
            m_dCapHeight = fm.capHeight();
            m_dLineSpacing = fm.lineSpacing();
        }
        const double s = height / std::max(1.0, m_dCapHeight);
        // One list for every text, its room kept: outlines made and freed
        // text by text would leave the heap in pieces of every size.
        m_vecGlyphs.clear();
        double y = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            m_outline.AddLine(m_vecGlyphs, QPointF(0, y), *m_pFont, line);
            y += m_dLineSpacing;
        }
        QTransform t;
        t.translate(ip.x(), ip.y());
        t.rotate(angleDeg);
        t.scale(s * (xScale > 0 ? xScale : 1), -s);
        // No glyph, no figure (a lone element is a path's first move).
        FlushPolyline();
        const std::vector<QPainterPath::Element>& g = m_vecGlyphs;
        AddItem(
            g.size() > 1 ? int(g.size()) : 0, [&g](int i) { return g[size_t(i)]; }, &t);
    }

    void FlushPolyline()
    {
        if (!m_bPoly)
            return;
        m_bPoly = false;
        std::vector<DL_VertexData> v;
        v.swap(m_vecVertices);
        if (v.empty())
            return;
        QPainterPath p;
        p.moveTo(v[0].x, v[0].y);
        const size_t n = v.size();
        const size_t segs = m_bPolyClosed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const DL_VertexData& a = v[i];
            const DL_VertexData& b = v[(i + 1) % n];
            const double bulge = std::isfinite(a.bulge) ? a.bulge : 0;
            if (std::fabs(bulge) < 1e-9) {
                p.lineTo(b.x, b.y);
                continue;
            }
            const double theta = 4 * std::atan(bulge);
            const QPointF p0(a.x, a.y), p1(b.x, b.y);
            const QPointF d = p1 - p0;
            const double len = std::hypot(d.x(), d.y());
            if (len < 1e-12) {
                p.lineTo(p1);
                continue;
            }
            const double h = len / 2 / std::tan(theta / 2);
            const QPointF c = (p0 + p1) / 2 + QPointF(-d.y(), d.x()) / len * h;
            const double r = std::hypot(p0.x() - c.x(), p0.y() - c.y());
            CVectorShapeSink::AppendArc(p, c, r, r, 0, std::atan2(p0.y() - c.y(), p0.x() - c.x()), theta);
        }
        if (m_bPolyClosed)
            p.closeSubpath();
        Add(p);
    }

    // De Boor on homogeneous points; knots made uniform and clamped when the
    // file's do not fit.
    void FlushSpline()
    {
        m_bSpline = false;
        std::vector<std::array<double, 3>> c;
        c.swap(m_vecCtrl);
        std::vector<double> k;
        k.swap(m_vecKnots);
        std::vector<QPointF> fit;
        fit.swap(m_vecFit);
        QPainterPath p;
        const int deg = std::min<int>(m_nDegree, int(c.size()) - 1);
        if (c.size() >= 2 && deg >= 1) {
            const size_t n = c.size();
            bool good = k.size() == n + size_t(deg) + 1;
            for (size_t i = 1; good && i < k.size(); ++i)
                good = std::isfinite(k[i]) && k[i] >= k[i - 1];
            if (!good || k[n] <= k[size_t(deg)]) {
                k.assign(n + size_t(deg) + 1, 0);
                for (size_t i = 0; i < k.size(); ++i)
                    k[i] = double(std::clamp<long>(long(i) - deg, 0, long(n) - deg));
            }
            const double t0 = k[size_t(deg)], t1 = k[n];
            const size_t samples = std::min<size_t>(n * 16, 200000);
            for (size_t s = 0; s <= samples; ++s) {
                const double t = t0 + (t1 - t0) * double(s) / double(samples);
                size_t span = size_t(deg);
                while (span < n - 1 && t >= k[span + 1])
                    ++span;
                std::array<double, 3> d[11];
                for (int j = 0; j <= deg; ++j) {
                    const auto& q = c[span - size_t(deg) + size_t(j)];
                    d[j] = {q[0] * q[2], q[1] * q[2], q[2]};
                }
                for (int r = 1; r <= deg; ++r)
                    for (int j = deg; j >= r; --j) {
                        const size_t i = span - size_t(deg) + size_t(j);
                        const double den = k[i + size_t(deg) + 1 - size_t(r)] - k[i];
                        const double a = den > 0 ? (t - k[i]) / den : 0;
                        for (int m = 0; m < 3; ++m)
                            d[j][m] = (1 - a) * d[j - 1][m] + a * d[j][m];
                    }
                const QPointF pt = d[deg][2] != 0 ? QPointF(d[deg][0] / d[deg][2], d[deg][1] / d[deg][2])
                                                  : QPointF(d[deg][0], d[deg][1]);
                if (s == 0)
                    p.moveTo(pt);
                else
                    p.lineTo(pt);
            }
        } else if (fit.size() >= 2) {
            p.moveTo(fit[0]);
            for (size_t i = 1; i < fit.size(); ++i)
                p.lineTo(fit[i]);
        } else {
            return;
        }
        if (m_bSplineClosed)
            p.closeSubpath();
        Add(p);
    }

    bool Emit(const tagDxfBlock& from, const tagDxfItem& it, const QTransform& t, int depth)
    {
        if (m_sink.Failed())
            return false;
        if (it.nInsert < 0) {
            const QPainterPath::Element* e = from.At(it);
            if (t.isIdentity())
                return m_sink.AddPath(e, it.count);
            // Mapped point by point as QTransform maps a path (the transforms
            // here are affine), in a list kept for the next figure.
            m_vecMapped.assign(e, e + it.count);
            MapElements(t, m_vecMapped.data(), m_vecMapped.size());
            return m_sink.AddPath(m_vecMapped.data(), it.count);
        }
        if (depth >= VECTOR_MAX_DEPTH)
            return m_sink.Fail(L"blocks are nested too deeply");
        const DL_InsertData& d = m_vecInserts[size_t(it.nInsert)];
        if (m_bStream)
            m_setPlaced.insert(d.name);
        const auto b = m_mapBlocks.find(d.name);
        if (b == m_mapBlocks.end())
            return true;  // a block the file does not define draws nothing
        const int cols = std::max(1, d.cols), rows = std::max(1, d.rows);
        if (!std::isfinite(d.ipx) || !std::isfinite(d.ipy) || !std::isfinite(d.sx) || !std::isfinite(d.sy) ||
            !std::isfinite(d.angle) || !std::isfinite(d.colSp) || !std::isfinite(d.rowSp) ||
            double(cols) * rows > 100000 || (m_nExpanded += size_t(cols) * size_t(rows)) > VECTOR_MAX_SHAPES)
            return m_sink.Fail(L"a block insert is out of range");
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                QTransform local;
                local.translate(d.ipx, d.ipy);
                local.rotate(d.angle);
                local.translate(col * d.colSp, r * d.rowSp);
                local.scale(d.sx == 0 ? 1 : d.sx, d.sy == 0 ? 1 : d.sy);
                local.translate(-b->second.base.x(), -b->second.base.y());
                const QTransform full = local * t;
                for (const tagDxfItem& sub : b->second.items)
                    if (!Emit(b->second, sub, full, depth + 1))
                        return false;
            }
        return true;
    }

    CVectorShapeSink& m_sink;
    // What the file says is checked here (the sink itself when model space
    // is kept): a fault the file holds is told before one its shapes meet,
    // as when every shape is made after the read.
    CVectorShapeSink m_checkOwn;
    CVectorShapeSink& m_check;
    const QTransform m_unit;
    const bool m_bStream;
    bool m_bReplay = false;
    // The blocks inserts have placed (found or not) while streaming.
    std::set<std::string> m_setPlaced;
    std::map<std::string, tagDxfBlock> m_mapBlocks;
    tagDxfBlock* m_pBlock = nullptr;
    tagDxfBlock m_model;
    std::vector<QPainterPath::Element> m_vecMapped;
    std::vector<DL_InsertData> m_vecInserts;
    size_t m_nItems = 0, m_nExpanded = 0;
    bool m_bPoly = false, m_bPolyClosed = false;
    std::vector<DL_VertexData> m_vecVertices;
    bool m_bSpline = false, m_bSplineClosed = false;
    int m_nDegree = 3;
    std::vector<std::array<double, 3>> m_vecCtrl;
    std::vector<double> m_vecKnots;
    std::vector<QPointF> m_vecFit;
    std::string m_strMTextChunks;
    std::unique_ptr<QFont> m_pFont;
    double m_dCapHeight = 0, m_dLineSpacing = 0;
    CTextOutline m_outline;
    std::vector<QPainterPath::Element> m_vecGlyphs;
};

// A plain decimal (sign, digits, one point) short of 300 characters is a
// finite number as strtod reads it: the common case, known without converting.
bool PlainDecimal(std::string_view v)
{
    size_t i = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0, digits = 0;
    bool point = false;
    for (; i < v.size(); ++i) {
        if (v[i] >= '0' && v[i] <= '9')
            ++digits;
        else if (v[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0 && v.size() < 300;
}

// A group code of plain digits, as strtol reads it; -1 when it is not one.
long PlainCode(std::string_view v)
{
    if (v.empty() || v.size() > 6)
        return -1;
    long n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// dxflib sizes its arrays by the counts a file declares: a count that the
// file could not hold is refused before the library sees it, and so is an
// entity listing more points than it declares (dxflib keeps the declared
// number and drops the rest without a word). One walk over the lines: a
// line too long is told before anything else, then the first damaged
// number, overfull entity or out-of-range count in the file's order (counts
// are set against the number of lines when the walk has counted them).
bool CheckDxfCounts(std::string_view data)
{
    auto trim = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t'))
            v.remove_suffix(1);
        return v;
    };
    char number[DL_DXF_MAXLINE + 1];
    auto terminated = [&number](std::string_view v) {
        std::memcpy(number, v.data(), v.size());
        number[v.size()] = '\0';
        return number;
    };
    std::string_view entity, codeLine;
    bool haveCode = false;
    const wchar_t* damaged = nullptr;  // the first damage, why
    std::vector<long long> counts;     // those before the first damage
    // Of the entity being walked, what it declares and lists: a polyline's
    // vertices, a spline's control points, fit points and knots.
    struct tagListed {
        long long declared = 0, listed = 0;
    } vertices, controls, fits, knots;
    auto endEntity = [&] {
        if (vertices.listed > vertices.declared)
            damaged = L"a polyline lists more vertices than its count";
        else if (controls.listed > controls.declared || fits.listed > fits.declared || knots.listed > knots.declared)
            damaged = L"a spline lists more points than its counts";
        vertices = controls = fits = knots = tagListed();
    };
    // The pair of a group code and its value, as getline reads them.
    auto group = [&](std::string_view value) {
        const std::string_view code = trim(codeLine);
        long g = PlainCode(code);
        if (g < 0)
            g = std::strtol(terminated(code), nullptr, 10);
        if (g == 0) {
            endEntity();
            entity = value;
            while (!entity.empty() && (entity.back() == '\r' || entity.back() == ' '))
                entity.remove_suffix(1);
            return;
        }
        tagListed* listed = entity == "LWPOLYLINE" && g == 10 ? &vertices
                            : entity == "SPLINE" && g == 10   ? &controls
                            : entity == "SPLINE" && g == 11   ? &fits
                            : entity == "SPLINE" && g == 40   ? &knots
                                                              : nullptr;
        if (listed)
            ++listed->listed;
        if ((g >= 10 && g <= 59) || (g >= 110 && g <= 149) || (g >= 210 && g <= 239)) {
            // Reals: dxflib reads what is not a number as 0.
            const std::string_view real = trim(value);
            if (PlainDecimal(real))
                return;
            const char* b = terminated(real);
            char* e = nullptr;
            const double d = std::strtod(b, &e);
            if (e == b || *e || !std::isfinite(d))
                damaged = L"a number in the file is damaged";
            return;
        }
        const bool count =
            (entity == "LWPOLYLINE" && g == 90) || (entity == "SPLINE" && (g == 72 || g == 73 || g == 74)) ||
            (entity == "LEADER" && g == 76) ||
            (entity == "HATCH" && (g == 91 || g == 92 || g == 93 || g == 72 || g == 73 || g == 94 || g == 95 ||
                                   g == 96 || g == 97 || g == 98 || g == 75 || g == 76 || g == 78 || g == 79));
        if (!count)
            return;
        counts.push_back(std::strtoll(terminated(value), nullptr, 10));
        tagListed* declared = entity == "LWPOLYLINE" ? &vertices
                              : g == 73              ? &controls
                              : g == 74              ? &fits
                              : g == 72              ? &knots
                                                     : nullptr;
        if (declared && (entity == "LWPOLYLINE" || entity == "SPLINE"))
            declared->declared = counts.back();
    };
    // dxflib reads each line into DL_DXF_MAXLINE bytes with its terminating
    // zero, and never gets past a longer line: it would read for ever. The
    // text after the last line end is one more line, even when empty (but no
    // line of a group).
    size_t nLines = 0;
    for (size_t begin = 0;;) {
        ++nLines;
        const size_t end = std::min(data.find('\n', begin), data.size());
        if (end - begin > size_t(DL_DXF_MAXLINE - 1)) {
            SetVectorReadError(L"a line of the file is longer than 1023 bytes");
            return false;
        }
        if (begin < data.size() && !damaged) {
            const std::string_view line = data.substr(begin, end - begin);
            if (haveCode)
                group(line);
            else
                codeLine = line;
            haveCode = !haveCode;
        }
        if (end == data.size())
            break;
        begin = end + 1;
    }
    if (!damaged)
        endEntity();
    for (const long long v : counts)
        if (v < 0 || size_t(v) > nLines) {
            SetVectorReadError(L"a count in the file is out of range");
            return false;
        }
    if (damaged) {
        SetVectorReadError(damaged);
        return false;
    }
    return true;
}

// dxflib reads the file's bytes where they are, without a copy. With
// bRelease the pages it has read are given back as it goes (nothing reads
// them again): the shapes made meanwhile take their room.
class CDxfBytes : public std::streambuf {
public:
    CDxfBytes(char* data, size_t size, bool bRelease) : m_end(data + size), m_bRelease(bRelease)
    {
        m_released = PageUp(data);
        setg(data, data, bRelease ? std::min(data + kWindow, m_end) : m_end);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        char* at = egptr();
        // A stopped read ends here, a window at a time.
        if (at >= m_end || VectorReadStopped())
            return traits_type::eof();
        char* behind = PageDown(at);
        if (m_bRelease && behind > m_released) {
            madvise(m_released, size_t(behind - m_released), MADV_DONTNEED);
            m_released = behind;
        }
        setg(at, at, std::min(at + kWindow, m_end));
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr size_t kWindow = 1 << 20;
    static uintptr_t Page()
    {
        static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        return page;
    }
    static char* PageUp(char* p) { return reinterpret_cast<char*>((uintptr_t(p) + Page() - 1) & ~(Page() - 1)); }
    static char* PageDown(char* p) { return reinterpret_cast<char*>(uintptr_t(p) & ~(Page() - 1)); }
    char* m_end;
    char* m_released;
    bool m_bRelease;
};

// The file read into read (in millimetres by unit); bStream: model space as
// it is read, replay set when the file must be read again without.
bool ReadDxfInto(const CString& path, CGroupShape& read, double unit, bool bStream, bool& replay,
                 Gdiplus::RectF& bounds)
{
    QByteArray bytes;
    if (!ReadVectorFile(path, bytes))
        return false;
    if (!CheckDxfCounts(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return false;
    const auto parse = DrawModuleFunction<KvtReadDxfStreamFn>("libOrvDrawDxf.so", "KvtReadDxfStream");
    if (!parse) {
        SetVectorReadError(L"the DXF reader (libOrvDrawDxf.so) cannot be loaded");
        return false;
    }
    CVectorShapeSink sink(&read);
    sink.TrackBounds();
    CDxfReader reader(sink, unit, bStream);
    try {
        CDxfBytes buffer(bytes.data(), size_t(bytes.size()), bStream);
        std::istream in(&buffer);
        if (!parse(in, &reader)) {
            SetVectorReadError(VectorReadStopped() ? L"the read was stopped" : L"the file is not a DXF drawing");
            return false;
        }
    } catch (...) {
        SetVectorReadError(L"the file is damaged");
        return false;
    }
    bytes = QByteArray();  // the reader holds what it read: the shapes need the room
    replay = reader.NeedsReplay();
    if (replay || !reader.Finish())
        return replay;
    bounds = sink.GetBounds();
    return true;
}

}  // namespace

bool CDrawDxfEntity::InitPara(const CString& path, CGroupShape* group, bool bInch, bool bPreview)
{
    (void)bPreview;
    if (!group)
        return false;
    // The file and the shapes, which take about twelve times the file
    // (texts as outlines).
    kvt::CHugePageRoom room(size_t(std::max<qint64>(0, QFileInfo(QString::fromWCharArray(path.GetString())).size())) *
                            16);
    const double unit = bInch ? 25.4 : 1.0;
    auto read = std::make_unique<CGroupShape>();
    bool replay = false;
    Gdiplus::RectF bounds;
    if (!ReadDxfInto(path, *read, unit, true, replay, bounds))
        return false;
    if (replay) {
        // A block placed before its (last) definition: the whole file again,
        // model space kept until the blocks are known.
        read = std::make_unique<CGroupShape>();
        if (!ReadDxfInto(path, *read, unit, false, replay, bounds))
            return false;
    }
    if (!HasVectorShapes(*read))
        return false;
    // The shapes' rectangle is the group's when they are all it holds.
    const bool whole = group->GetChildCount() == 0;
    group->TakeChildrenFrom(*read);
    if (whole)
        SetVectorReadBounds(group, bounds);
    return true;
}
