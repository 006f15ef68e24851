// CEllipseArc: an ellipse or an elliptic arc (kind 6).
#pragma once

#include "ParamShape.h"

class CEllipseArc : public CParamShape {
public:
    CEllipseArc() = default;
    // Ellipse inscribed in the top-based rectangle; angles in degrees,
    // counter-clockwise; start == end gives the whole ellipse.
    CEllipseArc(const Gdiplus::RectF& r, double startDeg = 0, double endDeg = 0);
    CBaseShape* Clone() const override { return new CEllipseArc(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_ELLIPSE; }
    CString GetTypeName() const override { return L"Ellipse"; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    bool GetArcDegree(double& start, double& end) const override
    {
        start = m_dStart;
        end = m_dEnd;
        return true;
    }
    bool SetArcDegree(double start, double end) override
    {
        m_dStart = start;
        m_dEnd = end;
        return true;
    }
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // The 13 Bezier points of the whole ellipse, as placed, from angle 0 counter-clockwise.
    void GetPoint13(tagPOINTF pts[13]) const;
    // Rebuilds the ellipse from its 13 points (centre and axes) and the arc angles.
    void SetFromPoint13(const tagPOINTF pts[13], double start, double end);

protected:
    CEllipseArc(const CEllipseArc& o) = default;
    QPainterPath LocalPath() const override;

private:
    double m_rx = 0, m_ry = 0, m_dStart = 0, m_dEnd = 0;
};
