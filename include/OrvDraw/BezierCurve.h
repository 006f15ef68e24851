// CBezierCurve: any outline of lines and cubic Beziers, in several figures (kind 7).
#pragma once

#include "BaseShape.h"
#include "Bezier4PointF.h"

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
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // Appends a cubic segment; a segment that does not start where the last
    // one ended begins a new figure.
    void AddSegment(const BEZIER_4POINTF& seg);
    // The outline as cubic segments (straight pieces have LineType 1).
    void GetSegments(std::vector<BEZIER_4POINTF>& out) const;

protected:
    CBezierCurve(const CBezierCurve& o) = default;

private:
    QPainterPath m_path;
};
