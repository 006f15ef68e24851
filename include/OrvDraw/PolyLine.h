// CPolyLine: an open or closed chain of straight segments (kind 3).
#pragma once

#include "BaseShape.h"

class CPolyLine : public CBaseShape {
public:
    CPolyLine() = default;
    CPolyLine(const std::vector<tagPOINTF>& pts, bool closed);
    CBaseShape* Clone() const override { return new CPolyLine(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_POLYLINE; }
    CString GetTypeName() const override { return L"PolyLine"; }
    QPainterPath GetPath() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override { pts = m_vecPoints; }
    bool ModifyEditPoint(int index, float dx, float dy) override;
    CBaseShape* ToPolyLine(double tolerance) const override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;

    const std::vector<tagPOINTF>& GetPoints() const { return m_vecPoints; }
    void SetPoints(const std::vector<tagPOINTF>& pts) { m_vecPoints = pts; }
    bool IsClosed() const { return m_bClosed; }
    void SetClosed(bool b) { m_bClosed = b; }

protected:
    CPolyLine(const CPolyLine& o) = default;

private:
    std::vector<tagPOINTF> m_vecPoints;
    bool m_bClosed = false;
};
