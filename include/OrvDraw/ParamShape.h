// CParamShape: a shape drawn from a few parameters in its own frame and
// placed by an affine map (rectangles, circles, arcs, polygons, pictures).
#pragma once

#include "BaseShape.h"

class CParamShape : public CBaseShape {
public:
    QPainterPath GetPath() const override { return m_xf.map(LocalPath()); }
    void TransformBy(const QTransform& t) override { m_xf = m_xf * t; }
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override;
    const QTransform& GetPlacement() const { return m_xf; }

protected:
    CParamShape() = default;
    CParamShape(const CParamShape& o) = default;
    virtual QPainterPath LocalPath() const = 0;
    bool SavePlacement(CShapeArchiveOut& ar) const;
    bool ReadPlacement(CShapeArchiveIn& ar);
    QTransform m_xf;
};
