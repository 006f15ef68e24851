// CPolygon: a regular polygon or star (kind 8), drawn from its parameters in
// its initial frame, then placed by its modification steps and by the edits
// made since.
#pragma once

#include "ParamShape.h"
#include "ShapeModify.h"

// Outer vertices at radius, inner (star) vertices at radius2 (0: none); the
// rates squeeze y against x; angles in degrees, counter-clockwise.
struct tagPolygonPar {
    double angle = 90, angle2 = 126, angle_diff = 72, angle2_diff = 72;
    float center0x = 0, center0y = 0;
    double radius = 1, radius2 = 0, radius_rate = 1, radius_rate2 = 1;
    float initX = 0, initY = 0, initW = 0, initH = 0;  // the frame it was drawn in (top-based)
    int border = 5;                                    // number of outer vertices
};

class CPolygon : public CParamShape {
public:
    CPolygon() = default;
    // Inscribed in the top-based rectangle; starRatio 0 for a plain polygon,
    // else the inner radius as a fraction of the outer one.
    CPolygon(const Gdiplus::RectF& r, int sides, double starRatio = 0);
    CBaseShape* Clone() const override { return new CPolygon(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_POLYGON; }
    CString GetTypeName() const override { return L"Polygon"; }
    QPainterPath GetPath() const override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    int GetSides() const { return m_par.border; }
    void SetSides(int n);
    double GetStarRatio() const { return m_par.radius > 0 ? m_par.radius2 / m_par.radius : 0; }
    const tagPolygonPar& GetPolygonPar() const { return m_par; }
    void SetPolygonPar(const tagPolygonPar& par);
    // Appends a modification step (image library).
    void AddModify(const SHAPE_MODIFY& m) { m_listModify.push_back(m); }
    const std::vector<SHAPE_MODIFY>& GetModifyList() const { return m_listModify; }

protected:
    CPolygon(const CPolygon& o) = default;
    QPainterPath LocalPath() const override;

private:
    QTransform ModifyTransform() const;
    tagPolygonPar m_par;
    std::vector<SHAPE_MODIFY> m_listModify;
};
