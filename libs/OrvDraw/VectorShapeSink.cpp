/*
 * Turns the figures that vector-file readers find into polylines and curves of a group, and keeps
 * the outcome of the current read per thread. A reader loads its file with ReadVectorFile, then
 * hands figures to a CVectorShapeSink, which splits paths, counts shapes and points against the
 * limits and adds each shape to the group. The first failure sticks: later figures are refused and
 * its reason stays for GetVectorReadError. The error, the stop flag and the saved rectangle are
 * thread-local, so they must be set and asked for on the thread that reads.
 */
#include "VectorShapeSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <cmath>

#include "BezierCurve.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "StopSignal.h"
#include "VectorLimits.h"
#include "VectorReaders.h"

namespace {
thread_local CString t_strVectorError;
thread_local VECTOR_READ_BOUND t_nVectorBound = VECTOR_BOUND_NONE;
thread_local tagVectorReadWhy t_vectorWhy;
thread_local const std::atomic<bool>* t_pVectorStop = nullptr;
// The rectangle the last read found for its group, with the group's member count then.
thread_local struct {
    const CGroupShape* pGroup = nullptr;
    size_t nCount = 0;
    Gdiplus::RectF rect;
} t_readBounds;
}  // namespace

void SetVectorReadBounds(const CGroupShape* group, const Gdiplus::RectF& r)
{
    t_readBounds.pGroup = group;
    t_readBounds.nCount = group ? group->GetChildCount() : 0;
    t_readBounds.rect = r;
}

// The saved rectangle is handed out at most once: the group is forgotten even when the answer is
// false. A group that gained or lost members since the save no longer matches its count, and r is
// then left untouched.
bool TakeVectorReadBounds(const CGroupShape* group, Gdiplus::RectF& r)
{
    const bool known = group && t_readBounds.pGroup == group && t_readBounds.nCount == group->GetChildCount();
    if (known)
        r = t_readBounds.rect;
    t_readBounds.pGroup = nullptr;
    return known;
}

CString GetVectorReadError()
{
    return t_strVectorError;
}

VECTOR_READ_BOUND GetVectorReadBound()
{
    return t_nVectorBound;
}

tagVectorReadWhy GetVectorReadWhy()
{
    return t_vectorWhy;
}

// Each overload resets the detail the other one sets, so a bound or a why from an earlier failure
// never stays beside a new reason.
void SetVectorReadError(const CString& reason, VECTOR_READ_BOUND bound)
{
    t_strVectorError = reason;
    t_nVectorBound = bound;
    t_vectorWhy = tagVectorReadWhy();
}

void SetVectorReadError(const CString& reason, const tagVectorReadWhy& why)
{
    t_strVectorError = reason;
    t_nVectorBound = VECTOR_BOUND_NONE;
    t_vectorWhy = why;
}

void SetVectorReadStop(const std::atomic<bool>* stop)
{
    t_pVectorStop = stop;
}

bool VectorReadStopped()
{
    if (t_pVectorStop && t_pVectorStop->load(std::memory_order_relaxed))
        return true;
    // A read on the application's thread holds its loop: a stop signal
    // waiting for that loop ends the read.
    if (!kvt::IsStopSignalPending())
        return false;
    // On another thread, or with no application object, a pending stop signal alone does not end
    // the read; there only the flag given to SetVectorReadStop does.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CheckVectorFileSize(const CString& path)
{
    const QFileInfo fi(QString::fromWCharArray(path.GetString()));
    if (!fi.isFile() || !fi.isReadable()) {
        SetVectorReadError(L"the file cannot be read");
        return false;
    }
    if (fi.size() > VECTOR_MAX_FILE_BYTES) {
        SetVectorReadError(L"the file is too large", VECTOR_BOUND_FILE);
        return false;
    }
    // Clears what an earlier read on this thread left, so that a reason found later belongs to
    // this read.
    SetVectorReadError(CString());
    return true;
}

bool ReadVectorFile(const CString& path, QByteArray& data)
{
    if (!CheckVectorFileSize(path))
        return false;
    QFile f(QString::fromWCharArray(path.GetString()));
    if (!f.open(QIODevice::ReadOnly)) {
        SetVectorReadError(L"the file cannot be read");
        return false;
    }
    // In pieces, so that a stopped read does not wait for a slow disk; no
    // more than its size when checked, should it grow meanwhile.
    constexpr qint64 kPiece = 8 << 20;
    // The size is taken again from the opened file and capped, since the file may have changed
    // after the check. A size of 20 MiB is asked for in pieces of at most 8, 8 and 4 MiB.
    const qint64 size = std::min<qint64>(f.size(), VECTOR_MAX_FILE_BYTES);
    data.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        if (VectorReadStopped()) {
            data = QByteArray();
            SetVectorReadError(L"the read was stopped");
            return false;
        }
        const qint64 n = f.read(data.data() + done, std::min(kPiece, size - done));
        if (n <= 0)
            break;
        done += n;
    }
    // Cuts off the unread tail, left when the file turned out shorter than its size said.
    data.resize(qsizetype(done));
    return true;
}

bool HasVectorShapes(const CGroupShape& group)
{
    if (group.GetChildCount() == 0) {
        SetVectorReadError(L"the file holds no drawing");
        return false;
    }
    return true;
}

bool CVectorShapeSink::Fail(const CString& reason, VECTOR_READ_BOUND bound)
{
    // Only the first failure sets the reason; what fails after it is mostly a consequence and
    // would hide the cause.
    if (!m_bFailed)
        SetVectorReadError(reason, bound);
    m_bFailed = true;
    return false;
}

bool CVectorShapeSink::Failed()
{
    if (!m_bFailed && VectorReadStopped())
        Fail(L"the read was stopped");
    return m_bFailed;
}

template <class At>
bool CVectorShapeSink::AddPoints(size_t n, const At& at, bool closed)
{
    if (Failed())
        return false;
    if (n == 0)
        return true;
    if (++m_nShapes > VECTOR_MAX_SHAPES)
        return Fail(L"the file holds too many shapes", VECTOR_BOUND_SHAPES);
    // Counts the points as given, a repeated closing point included, and before the list is
    // reserved, so a figure beyond the limit takes no memory here.
    m_nPoints += n;
    if (m_nPoints > VECTOR_MAX_POINTS)
        return Fail(L"the file holds too many points", VECTOR_BOUND_POINTS);
    // A closing point that repeats the first is the closed flag's job: the
    // list is sized without it and goes to the shape as it is.
    const QPointF first = at(0), last = at(n - 1);
    // Compared as floats because the shape stores floats: two doubles that differ only beyond
    // float precision would become the same point twice. A closed square given as 5 points keeps 4
    // and the closed flag; A, B, A keeps 2 and becomes an open line.
    const bool repeat = closed && n > 2 && float(first.x()) == float(last.x()) && float(first.y()) == float(last.y());
    const size_t keep = n - (repeat ? 1 : 0);
    std::vector<tagPOINTF> v;
    v.reserve(keep);
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = at(i);
        // Runs for the dropped closing point too. The shape is made only after every point has
        // passed, so a bad coordinate adds nothing to the group.
        if (!CheckPoint(p.x(), p.y()))
            return false;
        if (i < keep)
            v.push_back({float(p.x()), float(p.y())});
    }
    auto* line = new CPolyLine(std::move(v), closed && keep > 2);
    m_pGroup->AddChild(line);
    if (m_bBounds)
        AddMemberBounds(*line, m_bounds);
    return true;
}

bool CVectorShapeSink::AddPolyline(const std::vector<QPointF>& pts, bool closed)
{
    const auto at = [&pts](size_t i) { return pts[i]; };
    return AddPoints(pts.size(), at, closed);
}

bool CVectorShapeSink::AddPath(const QPainterPath& path)
{
    // In a list kept for the next path.
    const int n = path.elementCount();
    m_vecElements.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_vecElements[size_t(i)] = path.elementAt(i);
    return AddPath(m_vecElements.data(), n);
}

// Cuts the elements into figures at each move element: move, line, line, move, line gives figures
// of 3 and 2 elements. A move with nothing after it is a figure of one point and becomes a dot.
bool CVectorShapeSink::AddPath(const QPainterPath::Element* e, int n)
{
    int start = 0;
    while (start < n && !m_bFailed) {
        // The figure's end and whether it holds a curve, in one look.
        int end = start + 1;
        bool curve = false;
        for (; end < n; ++end) {
            const QPainterPath::ElementType type = e[end].type;
            if (type == QPainterPath::MoveToElement)
                break;
            curve = curve || type == QPainterPath::CurveToElement;
        }
        const QPointF first = e[start];
        const QPointF last = e[end - 1];
        const bool closed = end - start > 2 && first == last;
        if (!curve) {
            // The points go from the path to the shape without a list between.
            const auto at = [e, start](size_t i) { return QPointF(e[start + int(i)]); };
            // The result needs no look here: a failure sets m_bFailed, which ends the loop and
            // makes the final return false.
            AddPoints(size_t(end - start), at, closed);
        } else {
            // The curve takes the figure's elements where they are.
            for (int i = start; i < end; ++i)
                if (!CheckPoint(e[i].x, e[i].y))
                    return false;
            if (!AddCurve(e + start, end - start))
                return false;
        }
        start = end;
    }
    return !m_bFailed;
}

// Expects points that already passed CheckPoint, as AddPath sees to. Control points count towards
// the point limit like any other element.
bool CVectorShapeSink::AddCurve(const QPainterPath::Element* e, int n)
{
    if (Failed())
        return false;
    if (++m_nShapes > VECTOR_MAX_SHAPES)
        return Fail(L"the file holds too many shapes", VECTOR_BOUND_SHAPES);
    m_nPoints += size_t(n);
    if (m_nPoints > VECTOR_MAX_POINTS)
        return Fail(L"the file holds too many points", VECTOR_BOUND_POINTS);
    auto* curve = new CBezierCurve();
    curve->SetPath(e, n);
    m_pGroup->AddChild(curve);
    if (m_bBounds)
        AddMemberBounds(*curve, m_bounds);
    return true;
}

// The angle a is the ellipse's parameter, applied before the turn by rot. With c at the origin, rx
// 2, ry 1, rot a quarter turn and a = 0, the unturned point (2, 0) comes out as (0, 2).
QPointF CVectorShapeSink::ArcPoint(QPointF c, double rx, double ry, double rot, double a)
{
    const double x = rx * std::cos(a), y = ry * std::sin(a);
    const double cr = std::cos(rot), sr = std::sin(rot);
    return {c.x() + x * cr - y * sr, c.y() + x * sr + y * cr};
}

void CVectorShapeSink::AppendArc(QPainterPath& path, QPointF c, double rx, double ry, double rot, double a0,
                                 double sweep)
{
    if (!std::isfinite(sweep) || !std::isfinite(a0) || sweep == 0)
        return;
    // One segment for each quarter turn begun, at most 8, which covers two full turns. The 1e-9
    // keeps rounding from adding a segment to an exact multiple: a half turn gives 2, three
    // eighths of a turn also 2.
    const int segs = std::clamp(int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)), 1, 8);
    const double step = sweep / segs;
    // Length of the control arms relative to the radii, about 0.5523 for a quarter turn. A
    // negative sweep makes it negative, so the arms still point along the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const double cr = std::cos(rot), sr = std::sin(rot);
    auto map = [&](double x, double y) { return QPointF(c.x() + x * cr - y * sr, c.y() + x * sr + y * cr); };
    for (int i = 0; i < segs; ++i) {
        const double t0 = a0 + i * step, t1 = t0 + step;
        const double x0 = rx * std::cos(t0), y0 = ry * std::sin(t0);
        const double x1 = rx * std::cos(t1), y1 = ry * std::sin(t1);
        // The arms follow the tangents at both ends. A quarter of the unit circle from angle 0
        // gets the controls (1, 0.5523) and (0.5523, 1) and ends at (0, 1).
        const QPointF c1 = map(x0 - k * rx * std::sin(t0), y0 + k * ry * std::cos(t0));
        const QPointF c2 = map(x1 + k * rx * std::sin(t1), y1 - k * ry * std::cos(t1));
        path.cubicTo(c1, c2, map(x1, y1));
    }
}
