// CVectorShapeSink: turns the figures a vector-file reader finds into the
// polylines and curves of a group, within the readers' limits.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include <vector>

#include "MemberBounds.h"
#include "String.h"
#include "VectorLimits.h"

class CGroupShape;
class QByteArray;

// How often the readers' loops over a file's elements or points look
// whether the read was stopped (VectorReadStopped): once every so many.
constexpr size_t VECTOR_STOP_CHECK_EVERY = 4096;

// The whole file within the readers' size limit; false with the reason set.
bool ReadVectorFile(const CString& path, QByteArray& data);
// True when the group holds a shape; else false with the reason set.
bool HasVectorShapes(const CGroupShape& group);
// What TakeVectorReadBounds gives for group (its rectangle, as its members
// were made) while it keeps its member count.
void SetVectorReadBounds(const CGroupShape* group, const Gdiplus::RectF& r);

class CVectorShapeSink {
public:
    // group: receives the shapes (not owned).
    explicit CVectorShapeSink(CGroupShape* group) : m_pGroup(group) {}

    // One figure of straight segments; fewer than two points are dropped,
    // except a single point (a dot).
    bool AddPolyline(const std::vector<QPointF>& pts, bool closed);
    // Every figure of the path: only lines make a polyline, any curve a curve.
    bool AddPath(const QPainterPath& path);
    // The same for n path elements at e.
    bool AddPath(const QPainterPath::Element* e, int n);
    // Appends an elliptic arc about c (radii rx, ry, the x radius turned by
    // rot radians) from angle a0 over sweep (radians, counter-clockwise with
    // y up) as cubic segments; the path's current point is left alone, so
    // the caller moves or lines to the start first.
    static void AppendArc(QPainterPath& path, QPointF c, double rx, double ry, double rot, double a0, double sweep);
    static QPointF ArcPoint(QPointF c, double rx, double ry, double rot, double a);

    // Marks the read failed with a reason (and the bound it passed); always false.
    bool Fail(const CString& reason, VECTOR_READ_BOUND bound = VECTOR_BOUND_NONE);
    // True once the read failed, or was stopped (which fails it).
    bool Failed();
    size_t GetShapeCount() const { return m_nShapes; }
    // Bounds each shape made from now on while it is at hand; GetBounds
    // gives their rectangle as the group counts its members.
    void TrackBounds() { m_bBounds = true; }
    Gdiplus::RectF GetBounds() const { return m_bounds.Rectangle(); }
    // Checks that a figure a reader is still gathering, n points so far,
    // fits beside the points made already; false (and failed) when it does
    // not. A reader calls it as the figure grows: a few bytes of arcs make
    // thousands of points, and a figure checked only when whole could take
    // gigabytes first.
    bool CheckFigure(size_t n)
    {
        if (m_nPoints + n <= VECTOR_MAX_POINTS)
            return true;
        return Fail(L"a figure holds more points than a file may", VECTOR_BOUND_POINTS);
    }
    // Checks a coordinate pair; false (and failed) when it cannot be one.
    // Inline: readers check every point they take.
    bool CheckPoint(double x, double y)
    {
        if (WithinVectorBound(x) && WithinVectorBound(y))
            return true;
        return Fail(L"a coordinate is out of range");
    }

private:
    // One figure of straight segments, point i of n as at(i) gives it.
    template <class At>
    bool AddPoints(size_t n, const At& at, bool closed);
    // One figure with a curve, the n elements at e, as a curve shape.
    bool AddCurve(const QPainterPath::Element* e, int n);

    CGroupShape* m_pGroup;
    size_t m_nShapes = 0;
    size_t m_nPoints = 0;
    bool m_bFailed = false;
    std::vector<QPainterPath::Element> m_vecElements;
    bool m_bBounds = false;
    CBoundsOf m_bounds;
};
