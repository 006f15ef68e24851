// CCombineShape: basic shapes joined into one outline (kind 12); inner
// figures become holes (even-odd). Owns its basic shapes.
#pragma once

#include "GroupShape.h"

class CBezierCurve;

class CCombineShape : public CGroupShape {
public:
    CCombineShape() = default;
    CBaseShape* Clone() const override { return new CCombineShape(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_COMBINE; }
    CString GetTypeName() const override { return L"Combine"; }
    QPainterPath GetPath() const override;
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // Takes the curve with that identifier out; the caller (an undo record) owns it then.
    CBaseShape* DeletSubShape(uint32_t id);
    // The child that node editing works on (not owned; null when none).
    CBezierCurve* m_pActiveCurve = nullptr;

protected:
    // The copy's active sub-curve is its own child in the same place.
    CCombineShape(const CCombineShape& o);
};
