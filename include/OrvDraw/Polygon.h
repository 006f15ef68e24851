// CPolygon: a regular polygon or star (kind 8).
#pragma once

#include "ParamShape.h"

class CPolygon : public CParamShape {
public:
    CPolygon() = default;
    // Inscribed in the top-based rectangle; starRatio 0 for a plain polygon,
    // else the inner radius as a fraction of the outer one.
    CPolygon(const Gdiplus::RectF& r, int sides, double starRatio = 0);
    CBaseShape* Clone() const override { return new CPolygon(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_POLYGON; }
    CString GetTypeName() const override { return L"Polygon"; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    int GetSides() const { return m_nSides; }
    void SetSides(int n) { m_nSides = n < 3 ? 3 : (n > 1000 ? 1000 : n); }
    double GetStarRatio() const { return m_dStar; }

protected:
    CPolygon(const CPolygon& o) = default;
    QPainterPath LocalPath() const override;

private:
    double m_rx = 0, m_ry = 0;
    int m_nSides = 5;
    double m_dStar = 0;
};
