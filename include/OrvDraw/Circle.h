// CCircle: a full circle (kind 5).
#pragma once

#include "ParamShape.h"

class CCircle : public CParamShape {
public:
    CCircle() = default;
    CCircle(float cx, float cy, float r);
    CBaseShape* Clone() const override { return new CCircle(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_CIRCLE; }
    CString GetTypeName() const override { return L"Circle"; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void GetSnapPoint(std::vector<tagPOINTF>& pts) const override;
    // Centre and radius as placed (radius: mean of the placed axes).
    bool GetCircleProperty(tagPOINTF& centre, float& radius) const override;
    bool SetCircleProperty(const tagPOINTF& centre, float radius) override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // Centre, then the points at 0 and 90 degrees, as placed.
    void GetDefiningPoints(std::vector<tagPOINTF>& pts) const;
    // From the defining points: three give the placement, two a centre and a point on the circle.
    bool SetFromPoints(const std::vector<tagPOINTF>& pts);
    double m_dStartDeg = 0;  // where the outline starts, degrees

protected:
    CCircle(const CCircle& o) = default;
    QPainterPath LocalPath() const override;
};
