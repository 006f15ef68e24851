// GDI+ path over QPainterPath: figures of lines, Beziers, arcs and ellipses.
#pragma once

#include <QPainterPath>
#include <vector>

#include "GdiplusTypes.h"
#include "Matrix.h"

namespace Gdiplus {

// Collects figures in a QPainterPath for Graphics to stroke or fill. Consecutive segments join
// into one figure until StartFigure, CloseFigure or a whole shape ends it; m_bNewFigure remembers
// that between calls. qt() gives the Qt path itself, and changes made through it do not update
// that flag.
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate);
    explicit GraphicsPath(const QPainterPath& p) : m_path(p) {}

    // The copy keeps path and fill rule, but its next segment starts a new figure.
    GraphicsPath* Clone() const { return new GraphicsPath(m_path); }  // caller owns the copy
    Status Reset();
    Status StartFigure()
    {
        // The current figure stays open; only the joining stops.
        m_bNewFigure = true;
        return Ok;
    }
    Status CloseFigure();
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLines(const PointF* pts, int count);
    Status AddPolygon(const PointF* pts, int count);
    Status AddBezier(const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2);
    Status AddBeziers(const PointF* pts, int count);
    Status AddRectangle(const RectF& r);
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h);
    // Angles in degrees, clockwise in GDI+'s y-down sense (counter-clockwise with y up).
    Status AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle);
    Status AddPath(const GraphicsPath* p, bool connect);
    Status Transform(const Matrix* m);
    Status Flatten(const Matrix* m = nullptr, REAL flatness = 0.25f);
    Status GetBounds(RectF* r, const Matrix* m = nullptr) const;
    int GetPointCount() const;
    Status GetLastPoint(PointF* p) const;
    // The fill rule decides, and open figures count as closed.
    bool IsVisible(REAL x, REAL y) const { return m_path.contains(QPointF(x, y)); }
    Status SetFillMode(FillMode mode);

    const QPainterPath& qt() const { return m_path; }
    QPainterPath& qt() { return m_path; }

private:
    void MoveOrLine(const QPointF& p);
    QPainterPath m_path;
    bool m_bNewFigure = true;
};

}  // namespace Gdiplus
