// CElementShape: a control element of the marking order (delay timer, input
// port, output port, encoder distance, extension axis). It has no outline to
// mark: the view shows a small marker at its place, the marking side acts on
// its values when the element's turn comes.
#pragma once

#include "BaseShape.h"

// Kinds of the control elements (GetShapeKind).
enum ELEMENT_SHAPE_TYPE {
    CAD_SHAPE_DELAY = 17,
    CAD_SHAPE_INPUT = 18,
    CAD_SHAPE_OUTPUT = 19,
    CAD_SHAPE_ENCODER = 20,
    CAD_SHAPE_EXTAXIS = 22,
};

// Side of the marker in millimetres.
#define ELEMENT_MARKER_SIZE 4.0f

class CElementShape : public CBaseShape {
public:
    // kind: one of ELEMENT_SHAPE_TYPE; the values start at their defaults
    // (200 ms, port 0 level 1, axis 0, 10 mm).
    explicit CElementShape(int kind = CAD_SHAPE_DELAY, const tagPOINTF& at = {0.0f, 0.0f});
    static bool IsElementKind(int kind);

    CBaseShape* Clone() const override { return new CElementShape(*this); }
    int GetShapeKind() const override { return m_nKind; }
    CString GetTypeName() const override;
    bool IsRealShape() const override { return false; }
    QPainterPath GetPath() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;
    // Nothing to mark, export or convert.
    void GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol = 0.01) const override;
    bool GetMarkData(tagMarkDataPar&, void*) const override { return false; }
    bool ExportXmlToBuff(tagXmlBuff*) const override { return false; }
    CBaseShape* ToBezier() const override { return nullptr; }
    CBaseShape* ToPolyLine(double) const override { return nullptr; }
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override { pts = {m_pt}; }
    void GetSnapPoint(std::vector<tagPOINTF>& pts) const override { pts = {m_pt}; }

    const tagPOINTF& GetPosition() const { return m_pt; }
    // Delay timer: milliseconds; encoder distance and extension axis: millimetres.
    double GetValue() const { return m_dValue; }
    void SetValue(double v) { m_dValue = v; }
    // Input or output number, or the extension axis.
    int GetPort() const { return m_nPort; }
    void SetPort(int n) { m_nPort = n; }
    // Input or output level (0 or 1).
    int GetLevel() const { return m_nLevel; }
    void SetLevel(int l) { m_nLevel = l ? 1 : 0; }

protected:
    CElementShape(const CElementShape& o) = default;

private:
    int m_nKind;
    tagPOINTF m_pt;
    double m_dValue = 0.0;
    int m_nPort = 0;
    int m_nLevel = 1;
};
