#include "ShapePathCache.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <system_error>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "BaseShape.h"
#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Graphics.h"
#include "GroupShape.h"
#include "MappedImage.h"
#include "ParallelRuns.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapePieces.h"

namespace {
// The finest flattening of the cached outlines, millimetres.
constexpr double kFlattenTol = 0.01;
// Below this many shapes a plain scan is as fast as the grid.
constexpr size_t kGridMin = 4096;
constexpr int kGridSide = 64;

QColor PenColorOf(unsigned rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// An arrow head of size px pointing along dir with its tip at tip.
void DrawArrowHead(QPainter& p, QPointF tip, QLineF dir, double px)
{
    const double len = dir.length();
    if (len <= 0)
        return;
    const QPointF u = (dir.p2() - dir.p1()) / len, n(-u.y(), u.x());
    const QPointF base = tip - u * px;
    const QPointF pts[] = {tip, base + n * (px * 0.45), base - n * (px * 0.45)};
    p.drawPolygon(pts, 3);
}

constexpr double kArrowPx = 8;  // arrow heads and start marks, device pixels

// The bytes of the layers threads paint on, at most.
constexpr size_t kLayerBytes = size_t(64) << 20;

// A transparent layer of size's pixels: a picture's worth of memory for
// one paint, given back with it. Null when there is no memory.
QImage Layer(QSize size)
{
    return kvt::MappedImage(size, QImage::Format_ARGB32_Premultiplied);
}

// The pixels each layer painted, in order, over rows [y0, y1) of the
// picture at bits: every pixel an outline paints is opaque, so the last
// layer to paint a pixel sets it, as the last shape to paint it does on a
// single painter. Of each layer only the rectangle its outlines may have
// painted (in its span) is looked at.
void Overlay(uchar* bits, qsizetype bpl, const std::vector<QImage>& layers, const std::vector<QRect>& spans, int y0,
             int y1)
{
    for (size_t k = 0; k < layers.size(); ++k) {
        const QRect& r = spans[k];
        for (int y = std::max(y0, r.top()), end = std::min(y1, r.bottom() + 1); y < end; ++y) {
            auto* d = reinterpret_cast<QRgb*>(bits + y * bpl);
            const auto* s = reinterpret_cast<const QRgb*>(layers[k].constScanLine(y));
            for (int x = r.left(), right = r.right(); x <= right; ++x)
                if (qAlpha(s[x]))
                    d[x] = s[x];
        }
    }
}
}  // namespace

namespace {
// The exponents of the lowest and the highest bit set in d; false when d
// is not a normal number.
bool BitsOf(double d, int& low, int& high)
{
    const uint64_t b = std::bit_cast<uint64_t>(d);
    const int e = int((b >> 52) & 0x7FF);
    if (e == 0 || e == 0x7FF)
        return false;
    const uint64_t m = (b & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    low = e - 1075 + std::countr_zero(m);
    high = e - 1023;
    return true;
}

// The exponent of the grid of a power of two about pt[0] that holds all n
// points as whole step counts, with the bits of a step (32 or 48; 0: no
// grid holds them).
template <class Line>
void GridOf(const QPointF* pt, Line& line)
{
    line.bits = 0;
    line.grid = 0;
    int low = INT_MAX, high = INT_MIN;
    const auto take = [&](double v, double o) {
        const double d = v - o;
        if (std::bit_cast<uint64_t>(o + d) != std::bit_cast<uint64_t>(v))
            return false;  // not the same double again (a zero's sign counts too)
        int l = 0, h = 0;
        if (d == 0)
            return true;
        if (!BitsOf(d, l, h))
            return false;
        low = std::min(low, l);
        high = std::max(high, h);
        return true;
    };
    for (size_t i = 1; i < line.points; ++i)
        if (!take(pt[i].x(), pt[0].x()) || !take(pt[i].y(), pt[0].y()))
            return;
    if (low == INT_MAX)
        low = high = 0;  // every point on the first
    if (low <= -1000 || high >= 1000)
        return;
    line.grid = int16_t(low);
    line.bits = high - low <= 30 ? 32 : high - low <= 46 ? 48 : 0;
}

// Points 1 to l.points - 1 of a line at pt as whole steps of its grid from pt[0].
template <class Part, class Line>
void PutSteps(Part& part, const Line& l, const QPointF* pt)
{
    const size_t n = l.points;
    const double inv = std::ldexp(1.0, -l.grid), ox = pt[0].x(), oy = pt[0].y();
    if (l.bits == 32) {
        for (size_t i = 1; i < n; ++i) {
            part.steps.push_back(int32_t((pt[i].x() - ox) * inv));
            part.steps.push_back(int32_t((pt[i].y() - oy) * inv));
        }
        return;
    }
    for (size_t i = 1; i < n; ++i)
        for (const double d : {pt[i].x() - ox, pt[i].y() - oy}) {
            const int64_t k = int64_t(d * inv);
            part.steps.push_back(int32_t(k >> 16));
            part.lows.push_back(uint16_t(k & 0xFFFF));
        }
}

// The lines of a shape or batch into a part, each held on its grid where
// one holds it. The lines are read three times (their sizes, their grids,
// their points) and written once into storage of their size: a big
// drawing's lines are most of the cache, and a copy of all their points in
// between cost more than reading them again. forEach(f) calls f(points, n)
// for every line. Returns the rectangle the points span.
template <class Part, class Line, class ForEach>
QRectF SetLines(Part& part, ForEach forEach)
{
    size_t lines = 0, dots = 0;
    forEach([&](const QPointF*, size_t n) {
        lines += n > 1;
        dots += n == 1;
    });
    part.wide.clear();
    part.steps.clear();
    part.lows.clear();
    part.lines.clear();
    part.dots.clear();
    part.lines.reserve(lines);
    part.dots.reserve(dots);
    size_t points = 0, wide = 0, steps = 0, lows = 0;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    forEach([&](const QPointF* pt, size_t n) {
        if (n == 0)
            return;
        for (size_t i = 0; i < n; ++i) {
            x0 = std::min(x0, pt[i].x());
            x1 = std::max(x1, pt[i].x());
            y0 = std::min(y0, pt[i].y());
            y1 = std::max(y1, pt[i].y());
        }
        if (n == 1)
            return;  // a lone point is a dot
        Line& line = part.lines.emplace_back(Line{uint32_t(n), 0, 0, 0});
        GridOf(pt, line);
        points += n;
        wide += line.bits ? 1 : n;
        steps += line.bits ? 2 * (n - 1) : 0;
        lows += line.bits == 48 ? 2 * (n - 1) : 0;
    });
    part.nPoints = points;
    part.wide.reserve(wide);
    part.steps.reserve(steps);
    part.lows.reserve(lows);
    const Line* line = part.lines.data();
    forEach([&](const QPointF* pt, size_t n) {
        if (n == 1)
            part.dots.push_back(pt[0]);
        if (n < 2)
            return;
        const Line& l = *line++;
        if (!l.bits) {
            part.wide.insert(part.wide.end(), pt, pt + n);
            return;
        }
        part.wide.push_back(pt[0]);
        PutSteps(part, l, pt);
    });
    return x0 > x1 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));  // QRectF(): none
}

// A coordinate a path takes (QPainterPath ignores, with a warning, points
// beyond these).
bool ValidCoord(double c)
{
    return std::isfinite(c) && std::abs(c) < 1e128;
}

// Shapes of a plain group are flattened as their joined outline: members one
// batch at a time give the same lines without the whole join.
bool IsPlainGroup(const CBaseShape* s)
{
    return typeid(*s) == typeid(CGroupShape) &&
           static_cast<const CGroupShape*>(s)->GetChildCount() > CShapePathCache::kBatch;
}
}  // namespace

template <class F>
void CShapePathCache::ForEachLine(const Part& part, F&& f)
{
    std::vector<QPointF> buf;
    const QPointF* wide = part.wide.data();
    const int32_t* step = part.steps.data();
    const uint16_t* low = part.lows.data();
    const Line* lines = part.lines.data();
    const size_t count = part.lines.size();
    for (size_t k = 0; k < count;) {
        // A line, with the pieces joined to it.
        size_t end = k + 1;
        while (end < count && lines[end].joined)
            ++end;
        if (end == k + 1 && !lines[k].bits) {
            f(wide, size_t(lines[k].points));
            wide += lines[k].points;
            ++k;
            continue;
        }
        buf.clear();
        for (; k < end; ++k) {
            const Line& line = lines[k];
            const size_t at = buf.size();
            buf.resize(at + line.points);
            QPointF* out = buf.data() + at;
            if (!line.bits) {
                std::copy(wide, wide + line.points, out);
                wide += line.points;
                continue;
            }
            // A step count times q is exact (47 bits at most times a power
            // of two), and so is the sum: the points are the doubles they
            // were made as.
            const double q = std::ldexp(1.0, line.grid);
            const QPointF o = *wide++;
            out[0] = o;
            if (line.bits == 32) {
                for (uint32_t i = 1; i < line.points; ++i, step += 2)
                    out[i] = QPointF(o.x() + double(step[0]) * q, o.y() + double(step[1]) * q);
            } else {
                for (uint32_t i = 1; i < line.points; ++i, step += 2, low += 2)
                    out[i] = QPointF(o.x() + (double(step[0]) * 65536 + double(low[0])) * q,
                                     o.y() + (double(step[1]) * 65536 + double(low[1])) * q);
            }
        }
        f(buf.data(), buf.size());
    }
}

void CShapePathCache::PathOf(const Part& part, QPainterPath& path, QPolygonF& line)
{
    // Made for one paint and gone with it: kept, it would hold the points
    // twice over, its elements and the paint engine's copy of them. A path,
    // not polylines: a polyline's ends and closing are drawn otherwise. The
    // caller's path is cleared and filled, its memory taken again.
    path.clear();
    path.reserve(int(part.nPoints));
    ForEachLine(part, [&](const QPointF* pt, size_t n) {
        // The elements lineTo would make, added at once: a point on the one
        // before it is left out, as lineTo leaves it. lineTo also leaves out
        // points it cannot hold: a line with one is made by it.
        line.resize(qsizetype(n));
        QPointF* out = line.data();
        out[0] = pt[0];
        qsizetype kept = 1;
        bool valid = true;
        for (size_t i = 0; i < n; ++i) {
            valid = valid && ValidCoord(pt[i].x()) && ValidCoord(pt[i].y());
            if (i && !(pt[i] == out[kept - 1]))
                out[kept++] = pt[i];
        }
        line.resize(kept);
        if (valid) {
            path.addPolygon(line);
            return;
        }
        path.moveTo(pt[0]);
        for (size_t i = 1; i < n; ++i)
            path.lineTo(pt[i]);
    });
}

void CShapePathCache::DrawDirections(QPainter& p, const Part& part, const QColor& color)
{
    // Drawn in device pixels: the marks keep their size at every zoom.
    const QTransform xf = p.transform();
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 1));
    ForEachLine(part, [&](const QPointF* pt, size_t n) {
        // The first and last segments of some length: a line that stays on
        // its start has no direction to show.
        size_t a = 1;
        while (a < n && pt[a] == pt[0])
            ++a;
        if (a >= n)
            return;
        size_t b = n - 2;
        while (b > 0 && pt[b] == pt[n - 1])
            --b;
        const QPointF s = xf.map(pt[0]);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(s, kArrowPx * 0.4, kArrowPx * 0.4);
        p.setBrush(color);
        // Mid first segment, and at the end unless the line closes on its start.
        // A short first segment (a flattened arc) takes the arrow just past its end.
        const QLineF first = xf.map(QLineF(pt[a - 1], pt[a]));
        if (const double len = first.length(); len > 0) {
            const QPointF u = (first.p2() - first.p1()) / len;
            const QPointF tip =
                len > kArrowPx * 1.5 ? first.pointAt(0.5) + u * (kArrowPx / 2) : first.p2() + u * kArrowPx;
            DrawArrowHead(p, tip, first, kArrowPx);
        }
        const QLineF last = xf.map(QLineF(pt[b], pt[n - 1]));
        if (QLineF(last.p2(), s).length() > 1)
            DrawArrowHead(p, last.p2(), last, kArrowPx);
    });
    p.restore();
}

void CShapePathCache::SetPixelSize(double units)
{
    // A quarter pixel, stepped by powers of two so that a zoom flattens
    // again only when it doubles; never coarser than a millimetre, never
    // finer than the hundredth the marks are made to.
    double tol = kFlattenTol;
    if (std::isfinite(units) && units > 0)
        tol = std::clamp(std::exp2(std::floor(std::log2(units / 4))), kFlattenTol, 1.0);
    m_dTol = tol;
}

namespace {
// A part's bounds once flattened within tol, b its points' rectangle.
template <class Part>
void SetBounds(Part& part, QRectF b, double tol)
{
    part.tol = tol;
    if (part.lines.empty() && part.dots.empty())
        return;  // nothing drawn: the bounds stay as they were
    // A finer flattening strays from a coarser one by twice its tolerance.
    b.adjust(-2 * tol, -2 * tol, 2 * tol, 2 * tol);
    part.bounds = part.bounds.isNull() ? b : part.bounds.united(b);
}
}  // namespace

// Lines added to a part as a shape's pieces make them. The line being made
// is held in pieces, each joined to the one before it and put on its grid
// once full: no step handles more than a piece of a long line.
class CShapePathCache::LineMaker {
public:
    // A line is held in pieces of pieceMax points at most.
    LineMaker(Part& part, size_t pieceMax) : m_part(part), m_nPieceMax(std::max<size_t>(pieceMax, 1))
    {
        part.wide.clear();
        part.steps.clear();
        part.lows.clear();
        part.lines.clear();
        part.dots.clear();
        part.nPoints = 0;
    }
    // A new line, or (joined) points that continue the last one.
    void Add(const QPointF* pt, size_t n, bool joined)
    {
        for (size_t i = 0; i < n; ++i) {
            m_x0 = std::min(m_x0, pt[i].x());
            m_x1 = std::max(m_x1, pt[i].x());
            m_y0 = std::min(m_y0, pt[i].y());
            m_y1 = std::max(m_y1, pt[i].y());
        }
        m_part.nPoints += n;
        joined = joined && m_bLine;
        while (n > 0) {
            if (!joined || m_nPiece == m_nPieceMax)
                Start(joined);
            const size_t take = std::min(n, m_nPieceMax - m_nPiece);
            m_part.wide.insert(m_part.wide.end(), pt, pt + take);
            m_part.lines.back().points += uint32_t(take);
            m_nPiece += take;
            pt += take;
            n -= take;
            joined = true;
        }
    }
    // Done of total made so far: room for the rest at that rate and half
    // as much again, so that the storage is seldom copied as it grows (a
    // copy of a big shape's points takes more than a slice). Room not
    // written takes no memory.
    void Expect(size_t done, size_t total)
    {
        if (done == 0 || done >= total)
            return;
        const double f = double(total) / double(done);
        const auto room = [f](auto& v) {
            if (double(v.size()) * f > double(v.capacity()))
                v.reserve(size_t(double(v.size()) * f * 1.5));
        };
        room(m_part.steps);
        room(m_part.lows);
        room(m_part.lines);
    }
    // The rectangle the points span (null: none).
    QRectF Finish()
    {
        Seal();
        return m_x0 > m_x1 ? QRectF() : QRectF(QPointF(m_x0, m_y0), QPointF(m_x1, m_y1));
    }

private:
    void Start(bool joined)
    {
        Seal();
        m_part.lines.push_back(Line{0, 0, 0, uint8_t(joined)});
        m_nFirst = m_part.wide.size();
        m_nPiece = 0;
        m_bLine = m_bOpen = true;
    }
    // The piece being made onto its grid, where one holds it: its first
    // point stays in wide, the others go to the steps.
    void Seal()
    {
        if (!m_bOpen)
            return;
        m_bOpen = false;
        Line& l = m_part.lines.back();
        GridOf(m_part.wide.data() + m_nFirst, l);
        if (!l.bits)
            return;
        PutSteps(m_part, l, m_part.wide.data() + m_nFirst);
        m_part.wide.resize(m_nFirst + 1);
    }
    Part& m_part;
    size_t m_nPieceMax;
    bool m_bLine = false;  // a line is made that joined points go on
    bool m_bOpen = false;  // its last piece is not on its grid yet
    size_t m_nFirst = 0, m_nPiece = 0;
    double m_x0 = INFINITY, m_y0 = INFINITY, m_x1 = -INFINITY, m_y1 = -INFINITY;
};

struct CShapePathCache::PieceRun {
    CShapePieces pieces;
    Part* part;
    LineMaker maker;
    // A line is held in pieces of 16 pieces' segments' points.
    PieceRun(CShapePieces p, Part& to, size_t piece) : pieces(std::move(p)), part(&to), maker(to, 16 * piece) {}
};

CShapePathCache::SyncRun::SyncRun() = default;
CShapePathCache::SyncRun::SyncRun(SyncRun&&) noexcept = default;
CShapePathCache::SyncRun& CShapePathCache::SyncRun::operator=(SyncRun&&) noexcept = default;
CShapePathCache::SyncRun::~SyncRun() = default;

std::unique_ptr<CShapePathCache::PieceRun> CShapePathCache::BeginPieces(const CBaseShape* s, Part& part, double tol,
                                                                        size_t piece)
{
    if (part.count)
        return std::make_unique<PieceRun>(
            CShapePieces(static_cast<const CGroupShape*>(s), part.first, part.count, tol, piece), part, piece);
    return std::make_unique<PieceRun>(CShapePieces(s, tol, piece), part, piece);
}

bool CShapePathCache::FlattenPieces(PieceRun& run, Clock::time_point until)
{
    LineMaker& maker = run.maker;
    const CShapePieces::Out out = [&maker](const QPointF* pts, size_t n, bool joined) { maker.Add(pts, n, joined); };
    bool done = false;
    if (run.pieces.GetDone() == 0) {
        // Room for all of it once the first piece shows how many points a
        // segment makes, while there is little to copy: a copy of many
        // points takes more than a slice, their pages first written most.
        done = run.pieces.Step(Clock::time_point(), out);
        maker.Expect(run.pieces.GetDone(), run.pieces.GetTotal());
    }
    if (!done)
        done = run.pieces.Step(until, out);
    if (!done) {
        maker.Expect(run.pieces.GetDone(), run.pieces.GetTotal());
        return false;
    }
    SetBounds(*run.part, maker.Finish(), run.pieces.GetTolerance());
    return true;
}

void CShapePathCache::Flatten(const CBaseShape* s, Part& part, double tol)
{
    if (part.nPiece) {
        FlattenPieces(*BeginPieces(s, part, tol, part.nPiece), kNoLimit);
        return;
    }
    QRectF b;
    if (part.count) {
        // Each member on its own: the join's figures are its members' ones.
        const auto* g = static_cast<const CGroupShape*>(s);
        std::vector<QList<QPolygonF>> members;
        members.reserve(part.count);
        // Qt flattens curves to half a unit: scaled so that half a unit is
        // tol, and back.
        const double scale = 0.5 / tol;
        for (size_t i = part.first; i < part.first + part.count; ++i)
            if (const CBaseShape* m = g->GetChild(i)) {
                QList<QPolygonF>& polys =
                    members.emplace_back(m->GetPath().toSubpathPolygons(QTransform::fromScale(scale, scale)));
                for (QPolygonF& poly : polys)
                    for (QPointF& pt : poly)
                        pt /= scale;
            }
        b = SetLines<Part, Line>(part, [&](auto&& f) {
            for (const QList<QPolygonF>& polys : members)
                for (const QPolygonF& poly : polys)
                    f(poly.constData(), size_t(poly.size()));
        });
    } else {
        std::vector<std::vector<tagPOINTF>> flat;
        s->GetFlattenPathPoints(flat, tol);
        size_t n = 0;
        for (const std::vector<tagPOINTF>& line : flat)
            n += line.size();
        std::vector<QPointF> pts;
        pts.reserve(n);
        for (const std::vector<tagPOINTF>& line : flat)
            for (const tagPOINTF& p : line)
                pts.emplace_back(p.x, p.y);
        b = SetLines<Part, Line>(part, [&](auto&& f) {
            const QPointF* pt = pts.data();
            for (const std::vector<tagPOINTF>& line : flat) {
                f(pt, line.size());
                pt += line.size();
            }
        });
    }
    SetBounds(part, b, tol);
}

bool CShapePathCache::FlattensAlone(const CBaseShape* s)
{
    // Kinds whose outline comes from their own fields and their members'
    // paths, with nothing worked out on first use. A text is not one: a
    // dot-matrix text asks its outline for bounds, which Qt works out and
    // keeps in the outline each copy shares.
    const std::type_info& t = typeid(*s);
    return t == typeid(CPolyLine) || t == typeid(CCircle) || t == typeid(CEllipseArc) || t == typeid(CRectangle) ||
           t == typeid(CPolygon) || t == typeid(CBezierCurve) || t == typeid(CPoints) || t == typeid(CGroupShape) ||
           t == typeid(CCombineShape) || t == typeid(CFilledShape);
}

CShapePathCache::Entry CShapePathCache::Build(const CBaseShape* s, double tol, size_t piece, std::vector<Job>& jobs)
{
    Entry e;
    if (s->GetShapeKind() == CAD_SHAPE_PICTURE) {
        e.bPicture = true;
        const Gdiplus::RectF r = s->GetRectangle();
        e.bounds = QRectF(r.X, r.Y - r.Height, r.Width, r.Height);
        return e;
    }
    // Control elements have nothing to mark; the view shows their marker.
    if (!s->IsRealShape()) {
        Part& part = e.parts.emplace_back();
        part.path = s->GetPath();
        e.bounds = part.bounds = part.path.boundingRect();
        return e;
    }
    if (IsPlainGroup(s)) {
        e.bMembers = true;
        const size_t n = static_cast<const CGroupShape*>(s)->GetChildCount();
        e.parts.resize((n + kBatch - 1) / kBatch);
        for (size_t k = 0; k < e.parts.size(); ++k) {
            Part& part = e.parts[k];
            part.first = k * kBatch;
            part.count = std::min(kBatch, n - k * kBatch);
            if (CShapePieces::Segments(static_cast<const CGroupShape*>(s), part.first, part.count, 16 * piece) >=
                16 * piece)
                part.nPiece = piece;
            jobs.push_back({s, nullptr});  // its part once the entry has its place
        }
        return e;  // the batches are flattened, and the bounds set, by the caller
    }
    Part& part = e.parts.emplace_back();
    if (FlattensAlone(s)) {
        if (CShapePieces::Takes(s) && CShapePieces::Segments(s, 16 * piece) >= 16 * piece)
            part.nPiece = piece;
        jobs.push_back({s, nullptr});
        return e;
    }
    Flatten(s, part, tol);
    e.bounds = part.bounds;
    return e;
}

size_t CShapePathCache::FlattenParts(const Job* jobs, size_t count, double tol, Clock::time_point until) const
{
    // A thread for every 64 shapes at most: a few are flattened sooner than
    // a thread starts.
    size_t shapes = 0;
    for (size_t k = 0; k < count; ++k)
        shapes += jobs[k].part->count ? jobs[k].part->count : 1;
    const unsigned n = unsigned(std::clamp<size_t>(std::min(shapes / 64, count), 1, Threads()));
    // Every job taken is flattened, those done are the first ones; each
    // thread takes one at least, however late.
    std::atomic<size_t> next{0};
    kvt::RunEach(n, [&](unsigned) {
        do {
            const size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count)
                return;
            Flatten(jobs[k].shape, *jobs[k].part, tol);
        } while (until == kNoLimit || Clock::now() < until);
    });
    return std::min(next.load(), count);
}

CShapePathCache::~CShapePathCache()
{
    StopDrawingAside();
}

void CShapePathCache::SetSplit(unsigned threads, size_t minPoints)
{
    StopDrawingAside();
    m_nThreads = threads;
    m_nSplitMin = minPoints;
}

unsigned CShapePathCache::Threads() const
{
    static const unsigned usable = kvt::UsableProcessors();
    return m_nThreads ? m_nThreads : usable;
}

void CShapePathCache::Invalidate(const CBaseShape* shape)
{
    StopDrawingAside();
    DropRun();
    if (m_map.erase(shape))
        ++m_nDrops;
    m_bOrderValid = false;
}

void CShapePathCache::Clear()
{
    StopDrawingAside();
    DropRun();
    m_map.clear();
    m_bOrderValid = false;
    ++m_nDrops;
}

void CShapePathCache::DropCoarse(const QRectF& visible)
{
    // Only after a zoom in, over entries all made (a run goes on finer).
    const bool finer = m_dTol < m_dCoarseTol;
    m_dCoarseTol = m_dTol;
    if (!finer || m_run.bActive || !m_bOrderValid)
        return;
    bool dropped = false;
    for (size_t i = 0; i < m_vecShapes.size(); ++i) {
        const Entry* e = m_vecEntries[i];
        if (!e || e->bMembers || e->parts.size() != 1 || !e->parts[0].nPiece || e->parts[0].tol <= m_dTol ||
            !m_vecBounds[i].intersects(visible))
            continue;
        if (!dropped)
            StopDrawingAside();
        m_map.erase(m_vecShapes[i]);
        m_vecEntries[i] = nullptr;
        dropped = true;
    }
    if (dropped) {
        m_bOrderValid = false;
        ++m_nDrops;
    }
}

void CShapePathCache::DropRun()
{
    if (!m_run.bActive)
        return;
    // Its entries may wait for parts: none of them is taken as made.
    for (const CBaseShape* s : m_run.made)
        m_map.erase(s);
    m_run = SyncRun();
    ++m_nDrops;
}

bool CShapePathCache::Sync(const std::vector<CBaseShape*>& shapes, uint64_t revision, Clock::time_point until)
{
    // A run that stopped goes on while its list stands.
    if (m_run.bActive && revision != m_nRevision && shapes != m_vecShapes) {
        StopDrawingAside();
        DropRun();
    }
    if (!m_run.bActive) {
        // 100,000 shapes are 800 kB to compare at every paint.
        if (m_bOrderValid && revision == m_nRevision)
            return true;
        m_nRevision = revision;
        if (m_bOrderValid && shapes == m_vecShapes)
            return true;
        StopDrawingAside();
        if (m_map.size() > shapes.size() + 64) {
            // Many shapes left the list: keep only the listed ones.
            std::unordered_set<const CBaseShape*> listed(shapes.begin(), shapes.end());
            std::erase_if(m_map, [&](const auto& kv) { return !listed.count(kv.first); });
        }
        m_vecShapes = shapes;
        m_vecEntries.assign(shapes.size(), nullptr);
        m_vecBounds.assign(shapes.size(), QRectF());
        // The grid of the list before must not be read with this one.
        m_vecCells.clear();
        m_nCols = m_nRows = 0;
        m_bOrderValid = false;
        m_run.bActive = true;
        ++m_nDrops;
    }
    m_nRevision = revision;
    // Each call gets on by a shape at least, however late.
    const auto passed = [&] { return until != kNoLimit && Clock::now() >= until; };
    const size_t firstLooked = m_run.nLooked;
    while (m_run.nLooked < m_vecShapes.size()) {
        // Stopped before a shape is taken, so that the next call begins
        // with it; never before the first of this call.
        const size_t i = m_run.nLooked;
        if (i != firstLooked && i % 64 == 0 && passed())
            return false;
        ++m_run.nLooked;
        const CBaseShape* s = m_vecShapes[i];
        if (!s)
            continue;
        auto it = m_map.find(s);
        if (it == m_map.end()) {
            std::vector<Job>& jobs = m_run.jobs;
            const size_t before = jobs.size();
            it = m_map.emplace(s, Build(s, m_dTol, m_nPiece, jobs)).first;
            m_run.made.push_back(s);
            // The entry has its place: its parts are where they stay.
            for (size_t k = before; k < jobs.size(); ++k)
                jobs[k].part = &it->second.parts[k - before];
            if (jobs.size() > before)
                m_run.deferred.push_back(&it->second);
            else if (!it->second.bPicture)
                ++m_nShapesMade;
            // Big ones a piece at a time, here, once the others are made.
            const auto big = std::stable_partition(jobs.begin() + std::ptrdiff_t(before), jobs.end(),
                                                   [](const Job& job) { return !job.part->nPiece; });
            m_run.pieceJobs.insert(m_run.pieceJobs.end(), big, jobs.end());
            jobs.erase(big, jobs.end());
        }
        m_vecEntries[i] = &it->second;
    }
    while (m_run.nFlattened < m_run.jobs.size()) {
        const Job* from = m_run.jobs.data() + m_run.nFlattened;
        const size_t done = FlattenParts(from, m_run.jobs.size() - m_run.nFlattened, m_dTol, until);
        for (size_t k = 0; k < done; ++k)
            m_nShapesMade += from[k].part->count ? from[k].part->count : 1;
        m_run.nFlattened += done;
        if (m_run.nFlattened < m_run.jobs.size() && passed())
            return false;
    }
    while (m_run.nPieced < m_run.pieceJobs.size()) {
        const Job& job = m_run.pieceJobs[m_run.nPieced];
        // Begun anew when the tolerance became finer meanwhile (a zoom in).
        if (!m_run.pieces || m_run.pieces->pieces.GetTolerance() > m_dTol)
            m_run.pieces = BeginPieces(job.shape, *job.part, m_dTol, job.part->nPiece);
        if (!FlattenPieces(*m_run.pieces, until))
            return false;
        m_run.pieces.reset();
        m_nShapesMade += job.part->count ? job.part->count : 1;
        if (++m_run.nPieced < m_run.pieceJobs.size() && passed())
            return false;
    }
    for (Entry* e : m_run.deferred)
        for (const Part& part : e->parts)
            if (!part.bounds.isNull())
                e->bounds = e->bounds.isNull() ? part.bounds : e->bounds.united(part.bounds);
    for (size_t i = 0; i < m_vecShapes.size(); ++i)
        if (m_vecEntries[i])
            m_vecBounds[i] = m_vecEntries[i]->bounds.adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
    m_run = SyncRun();
    m_bOrderValid = true;
    BuildGrid();
    return true;
}

void CShapePathCache::BuildGrid()
{
    m_vecCells.clear();
    m_nCols = m_nRows = 0;
    if (m_vecShapes.size() < kGridMin)
        return;
    m_rcAll = QRectF();
    for (size_t i = 0; i < m_vecBounds.size(); ++i)
        if (m_vecEntries[i])
            m_rcAll = m_rcAll.isNull() ? m_vecBounds[i] : m_rcAll.united(m_vecBounds[i]);
    if (m_rcAll.width() <= 0 || m_rcAll.height() <= 0)
        return;
    m_nCols = m_nRows = kGridSide;
    m_vecCells.assign(size_t(m_nCols * m_nRows), {});
    const double cw = m_rcAll.width() / m_nCols, ch = m_rcAll.height() / m_nRows;
    for (size_t i = 0; i < m_vecBounds.size(); ++i) {
        if (!m_vecEntries[i])
            continue;
        const QRectF& b = m_vecBounds[i];
        const int c0 = std::clamp(int((b.left() - m_rcAll.left()) / cw), 0, m_nCols - 1);
        const int c1 = std::clamp(int((b.right() - m_rcAll.left()) / cw), 0, m_nCols - 1);
        const int r0 = std::clamp(int((b.top() - m_rcAll.top()) / ch), 0, m_nRows - 1);
        const int r1 = std::clamp(int((b.bottom() - m_rcAll.top()) / ch), 0, m_nRows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_vecCells[size_t(r * m_nCols + c)].push_back(i);
    }
    m_vecMark.assign(m_vecShapes.size(), 0);
}

void CShapePathCache::Collect(const QRectF& visible, std::vector<size_t>& out) const
{
    const QRectF v = visible.intersected(m_rcAll);
    if (v.isEmpty() && !visible.intersects(m_rcAll))
        return;
    const double cw = m_rcAll.width() / m_nCols, ch = m_rcAll.height() / m_nRows;
    const int c0 = std::clamp(int((v.left() - m_rcAll.left()) / cw), 0, m_nCols - 1);
    const int c1 = std::clamp(int((v.right() - m_rcAll.left()) / cw), 0, m_nCols - 1);
    const int r0 = std::clamp(int((v.top() - m_rcAll.top()) / ch), 0, m_nRows - 1);
    const int r1 = std::clamp(int((v.bottom() - m_rcAll.top()) / ch), 0, m_nRows - 1);
    ++m_nQuery;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (size_t i : m_vecCells[size_t(r * m_nCols + c)])
                if (m_vecMark[i] != m_nQuery) {
                    m_vecMark[i] = m_nQuery;
                    out.push_back(i);
                }
    std::sort(out.begin(), out.end());  // list order is drawing order
}

void CShapePathCache::DrawItems(QPainter& p, const Item* from, const Item* to, bool bDirections,
                                const std::atomic<bool>* stop)
{
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    bool penSet = false;
    QPainterPath path;  // the parts' outlines in turn
    QPolygonF line;
    for (const Item* it = from; it != to; ++it) {
        if (stop && (it - from) % 16 == 0 && stop->load(std::memory_order_relaxed))
            return;
        if (!it->part) {
            Gdiplus::Graphics g(&p);
            it->shape->Draw(&g);
            penSet = false;  // the picture may have set its own
            continue;
        }
        if (!penSet || it->color != pen.color()) {
            pen.setColor(it->color);
            p.setPen(pen);
            penSet = true;
        }
        const Part& part = *it->part;
        if (!part.path.isEmpty())
            p.drawPath(part.path);
        else if (!part.lines.empty()) {
            PathOf(part, path, line);
            p.drawPath(path);
        }
        if (!part.dots.empty())
            p.drawPoints(part.dots.data(), int(part.dots.size()));
        if (bDirections && !part.lines.empty())
            DrawDirections(p, part, pen.color());
    }
}

unsigned CShapePathCache::DrawSplit(QPainter& p, const Item* first, const Item* last, size_t points,
                                    const std::atomic<bool>* stop) const
{
    // Only a painter whose every stroke lands on its pixels as it would on
    // a fresh painter of the same image: no clip, no blending of edges, no
    // transparency; each thread's layer has the image's size, so that Qt
    // clips and rounds every line there as it does on the image.
    auto* img = dynamic_cast<QImage*>(p.device());
    if (!img || points < m_nSplitMin || p.hasClipping() || p.testRenderHint(QPainter::Antialiasing) ||
        p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        img->devicePixelRatio() != 1 ||
        (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied))
        return 0;
    const size_t layerBytes = size_t(img->sizeInBytes()) + 1;
    // A thread for each half of the points that make a split worth it.
    const size_t byWork = m_nSplitMin ? points * 2 / m_nSplitMin : SIZE_MAX;
    const size_t n = std::min({size_t(Threads()), byWork, kLayerBytes / layerBytes + 1});
    if (n < 2)
        return 0;
    // Pieces of about as many points each, in list order.
    const size_t count = size_t(last - first);
    std::vector<size_t> cut{0};
    size_t sum = 0;
    for (size_t k = 0; k < count && cut.size() < n; ++k) {
        sum += PointsOf(first[k]);
        if (sum * n >= points * cut.size())
            cut.push_back(k + 1);
    }
    cut.resize(n, count);
    cut.push_back(count);
    const QTransform xf = p.deviceTransform();
    const QRect all = img->rect();
    // Each layer is made by the thread that paints it: its pages are
    // mapped and zeroed on several processors at once.
    std::vector<QImage> layers(n - 1);
    std::vector<QRect> spans(n - 1);
    std::atomic<bool> short_{false};
    kvt::RunEach(unsigned(n), [&](unsigned k) {
        const Item* from = first + cut[k];
        const Item* to = first + cut[k + 1];
        if (k == 0) {
            DrawItems(p, from, to, false, stop);  // the first piece straight onto the picture
            return;
        }
        QImage& layer = layers[k - 1];
        if ((layer = Layer(img->size())).isNull()) {
            short_ = true;  // painted below, in its turn
            return;
        }
        // Where the piece's outlines may land: their bounds and a pixel of
        // rounding about them.
        QRectF area;
        for (const Item* it = from; it != to; ++it)
            area = area.isNull() ? it->part->bounds : area.united(it->part->bounds);
        spans[k - 1] = xf.mapRect(area).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(all);
        QPainter q(&layer);
        q.setRenderHint(QPainter::Antialiasing, false);
        q.setBrush(Qt::NoBrush);
        q.setTransform(xf);
        DrawItems(q, from, to, false, stop);
    });
    if (stop && stop->load())
        return unsigned(n);  // the picture is dropped
    // The picture's memory taken once, here: QImage::bits() is no call for
    // several threads at once.
    uchar* bits = img->bits();
    const qsizetype bpl = img->bytesPerLine();
    const int rows = img->height();
    if (short_) {
        // No memory for some layers: their pieces painted here between
        // the others, in order.
        for (size_t k = 1; k < n; ++k) {
            if (layers[k - 1].isNull())
                DrawItems(p, first + cut[k], first + cut[k + 1], false, stop);
            else
                Overlay(bits, bpl, {layers[k - 1]}, {spans[k - 1]}, 0, rows);
        }
        return unsigned(n);
    }
    kvt::RunEach(unsigned(n), [&](unsigned k) {
        Overlay(bits, bpl, layers, spans, int(rows * size_t(k) / n), int(rows * size_t(k + 1) / n));
    });
    return unsigned(n);
}

bool CShapePathCache::Gather(const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections,
                             std::vector<Item>& items)
{
    // A small part of the drawing: only the shapes of the grid cells it meets.
    std::vector<size_t> near;
    const bool useGrid = m_nCols > 0 && visible.width() * visible.height() < 0.25 * m_rcAll.width() * m_rcAll.height();
    if (useGrid)
        Collect(visible, near);
    const size_t count = useGrid ? near.size() : m_vecShapes.size();
    std::vector<Job> finer;  // parts zoomed in on since they were made
    bool pictures = false;
    int lastPen = -1;
    QColor penColor;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = useGrid ? near[k] : k;
        // The bounds first: they lie together in memory, the shapes do not.
        if (!m_vecEntries[i] || !m_vecBounds[i].intersects(visible))
            continue;
        const CBaseShape* s = m_vecShapes[i];
        if (!s->IsVisible())
            continue;
        Entry& e = *m_vecEntries[i];
        if (e.bPicture) {
            items.push_back({s, nullptr, QColor()});
            pictures = true;
            continue;
        }
        if (s->GetPenIndex() != lastPen) {
            lastPen = s->GetPenIndex();
            penColor = PenColorOf(color(lastPen));
        }
        for (Part& part : e.parts) {
            if (e.bMembers && !part.bounds.intersects(visible))
                continue;
            if (part.tol > m_dTol) {
                if (e.bMembers || FlattensAlone(s))
                    finer.push_back({s, &part});
                else
                    Flatten(s, part, m_dTol);
            }
            items.push_back({s, &part, penColor});
        }
    }
    FlattenParts(finer.data(), finer.size(), m_dTol);
    // Pictures keep their place among the outlines: drawn by one painter.
    return pictures || bDirections;
}

unsigned CShapePathCache::DrawRange(QPainter& p, const Item* from, const Item* to, bool bSingle, bool bDirections,
                                    const std::atomic<bool>* stop) const
{
    if (!bSingle) {
        size_t points = 0;
        for (const Item* it = from; it != to; ++it)
            points += PointsOf(*it);
        if (const unsigned pieces = DrawSplit(p, from, to, points, stop))
            return pieces;
    }
    DrawItems(p, from, to, bDirections, stop);
    return 1;
}

void CShapePathCache::Draw(QPainter& p, const QRectF& visible, const std::function<unsigned(int)>& color,
                           bool bDirections)
{
    FinishDrawingAside();  // its parts may be flattened anew below
    std::vector<Item> items;
    const bool single = Gather(visible, color, bDirections, items);
    m_nLastPieces = DrawRange(p, items.data(), items.data() + items.size(), single, bDirections);
}

void CShapePathCache::BeginDraw(const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections)
{
    StopDrawingAside();
    m_vecDrawItems.clear();
    m_bDrawSingle = Gather(visible, color, bDirections, m_vecDrawItems);
    m_bDrawDirections = bDirections;
    m_nDrawNext = 0;
    m_nDrawDrops = m_nDrops;
    m_dDrawRate = 0;
}

size_t CShapePathCache::AsideEnd(size_t from) const
{
    size_t end = from, points = 0;
    while (end < m_vecDrawItems.size() && m_vecDrawItems[end].part)
        points += PointsOf(m_vecDrawItems[end++]);
    return points < m_nSplitMin ? from : end;
}

int CShapePathCache::DrawSome(QPainter& p, Clock::time_point until)
{
    if (m_nDrawDrops != m_nDrops) {
        // The items may name parts and shapes that are gone.
        m_vecDrawItems.clear();
        m_nDrawNext = 0;
        return -1;
    }
    if (m_pAside)
        return 0;  // the outlines before the next ones are still being painted aside
    const size_t count = m_vecDrawItems.size();
    const Item* items = m_vecDrawItems.data();
    // An item at least each call, however late: every call gets on.
    bool stop = false;
    do {
        size_t end = count;
        if (until != kNoLimit && m_nDrawNext < count) {
            // As many points as the time left takes at the rate so far.
            const double left = std::chrono::duration<double>(until - Clock::now()).count();
            const double want = m_dDrawRate > 0 ? m_dDrawRate * left : 0;
            double sum = 0;
            end = m_nDrawNext;
            do
                sum += double(PointsOf(items[end++]));
            while (end < count && sum < want);
        }
        // Up to a picture shape that outlines worth painting aside follow.
        for (size_t k = m_nDrawNext; k < end; ++k)
            if (!items[k].part && AsideEnd(k + 1) > k + 1) {
                end = k + 1;
                stop = true;
                break;
            }
        size_t points = 0;
        for (size_t k = m_nDrawNext; k < end; ++k)
            points += PointsOf(items[k]);
        const auto t0 = Clock::now();
        m_nLastPieces = DrawRange(p, items + m_nDrawNext, items + end, m_bDrawSingle, m_bDrawDirections);
        if (const double took = std::chrono::duration<double>(Clock::now() - t0).count(); took > 0 && points > 0)
            m_dDrawRate = double(points) / took;
        m_nDrawNext = end;
    } while (!stop && m_nDrawNext < count && (until == kNoLimit || Clock::now() < until));
    if (m_nDrawNext < count)
        return 0;
    std::vector<Item>().swap(m_vecDrawItems);
    m_nDrawNext = 0;
    return 1;
}

bool CShapePathCache::DrawAside(const QImage& picture, const QTransform& xf, std::function<void()> done)
{
    StopDrawingAside();
    // A picture shape draws itself from its shape, which only the caller's
    // thread may touch; a few points are painted sooner than a thread starts.
    const size_t from = m_nDrawNext, end = AsideEnd(from);
    if (m_nDrawDrops != m_nDrops || end == from)
        return false;
    auto run = std::make_unique<AsideRun>();
    run->image = picture.copy();
    AsideRun* r = run.get();
    const Item* first = m_vecDrawItems.data() + from;
    const Item* last = m_vecDrawItems.data() + end;
    // No picture shape among them: several threads may paint them, unless
    // the directions are shown.
    const bool directions = m_bDrawDirections;
    // The thread reads only the items and the parts they name: every change
    // of them stops it first, and reads while it runs wait for it.
    try {
        r->thread = std::thread([this, r, first, last, xf, directions, done = std::move(done)] {
            {
                QPainter q(&r->image);
                q.setRenderHint(QPainter::Antialiasing, false);
                q.setBrush(Qt::NoBrush);
                q.setTransform(xf);
                r->nPieces = DrawRange(q, first, last, directions, directions, &r->stop);
            }
            if (!r->stop.load()) {
                r->bDone.store(true);
                if (done)
                    done();
            }
        });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: painted here, in steps
    }
    m_nDrawNext = end;
    m_pAside = std::move(run);
    return true;
}

int CShapePathCache::TakeDrawnAside(QImage& picture)
{
    if (!m_pAside)
        return -1;
    if (!m_pAside->bDone.load())
        return 0;
    if (m_pAside->thread.joinable())
        m_pAside->thread.join();
    picture = std::move(m_pAside->image);
    m_nLastPieces = m_pAside->nPieces;
    m_pAside.reset();
    return 1;
}

void CShapePathCache::StopDrawingAside()
{
    if (!m_pAside)
        return;
    m_pAside->stop.store(true);
    if (m_pAside->thread.joinable())
        m_pAside->thread.join();
    m_pAside.reset();
}

void CShapePathCache::FinishDrawingAside()
{
    if (m_pAside && m_pAside->thread.joinable())
        m_pAside->thread.join();
}
