// Geometry helpers shared by the shape classes (library-internal).
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <vector>

#include "BaseShape.h"

namespace kvtgeo {

// Figures of path as polylines within tol of the curves.
QList<QPolygonF> Flatten(const QPainterPath& path, double tol);
// Top-based rectangle of a y-up bounding box.
Gdiplus::RectF TopBased(const QRectF& r);
// The y-up box of a top-based rectangle.
QRectF FromTopBased(const Gdiplus::RectF& r);
double SegmentDistance(const QPointF& p, const QPointF& a, const QPointF& b);
bool SegmentHitsRect(const QPointF& a, const QPointF& b, const QRectF& r);
bool IsClosed(const QPolygonF& poly);
std::vector<tagPOINTF> ToPoints(const QPolygonF& poly);
void MapPoints(std::vector<tagPOINTF>& pts, const QTransform& t);
// Moves point index by (dx, dy); false when there is no such point.
bool MovePoint(std::vector<tagPOINTF>& pts, int index, float dx, float dy);

}  // namespace kvtgeo
