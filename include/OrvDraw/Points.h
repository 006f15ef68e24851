// CPoints: single dots to mark (kind 10).
#pragma once

#include "BaseShape.h"

// Keeps its dots as a plain list of coordinates with no placement matrix beside it, unlike the
// CParamShape kinds. Clone copies that list, and GetEditPoint and GetPoints both hand it out as it
// stands, one entry per dot.
class CPoints : public CBaseShape {
public:
    CPoints() = default;
    explicit CPoints(const std::vector<tagPOINTF>& pts) : m_vecPoints(pts) {}
    CBaseShape* Clone() const override { return new CPoints(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_POINTS; }
    CString GetTypeName() const override { return L"Points"; }
    // Each dot is a figure of one point (a zero-length move and line).
    QPainterPath GetPath() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;
    Gdiplus::RectF GetRectangle() const override;
    // One single-point polyline per dot.
    void GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol = 0.01) const override;
    // Null here and in ToPolyLine, whatever the dots or tolerance, so a caller converting mixed
    // shapes must test the result before using it.
    CBaseShape* ToBezier() const override { return nullptr; }
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    CBaseShape* ToPolyLine(double) const override { return nullptr; }
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override { pts = m_vecPoints; }
    bool ModifyEditPoint(int index, float dx, float dy) override;
    // Refers to the member itself, so copy it if it must outlive the shape.
    const std::vector<tagPOINTF>& GetPoints() const { return m_vecPoints; }

protected:
    // Protected, so outside code copies through Clone, which keeps the shape's real type.
    CPoints(const CPoints& o) = default;

private:
    std::vector<tagPOINTF> m_vecPoints;
};
