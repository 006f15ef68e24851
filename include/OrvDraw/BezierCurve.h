// CBezierCurve: any outline of lines and cubic Beziers, in several figures (kind 7).
#pragma once

#include "BaseShape.h"

class CBezierCurve : public CBaseShape {
public:
    CBezierCurve() = default;
    explicit CBezierCurve(const QPainterPath& path) : m_path(path) {}
    CBaseShape* Clone() const override { return new CBezierCurve(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_CURVE; }
    CString GetTypeName() const override { return L"Curve"; }
    QPainterPath GetPath() const override { return m_path; }
    void TransformBy(const QTransform& t) override { m_path = t.map(m_path); }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override;
    bool ModifyEditPoint(int index, float dx, float dy) override;
    void SetPath(const QPainterPath& p) { m_path = p; }

protected:
    CBezierCurve(const CBezierCurve& o) = default;

private:
    QPainterPath m_path;
};
