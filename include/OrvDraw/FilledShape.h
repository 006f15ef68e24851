// CFilledShape: shapes hatched together (kind 15). Its members are the
// outlines; DoFill computes the hatch lines inside them, holes left empty.
#pragma once

#include <QPolygonF>

#include "FilledPars.h"
#include "GroupShape.h"

class CFilledShape : public CGroupShape {
public:
    CFilledShape() = default;
    CBaseShape* Clone() const override { return new CFilledShape(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_FILLED; }
    CString GetTypeName() const override { return L"Filled"; }
    QPainterPath GetPath() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const override;
    void GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol = 0.01) const override;
    bool ExportGCodeToBuff(GCodeContext* ctx) const override;
    // vecFirst: the outline (when marked); vecSecond: the hatch.
    bool GetMarkData(tagMarkDataPar& data, void* control) const override;
    // The hatch as one entry with the shape's pen.
    void GetFillPath(std::vector<tagPathData>& out) const;
    bool FillShape(const FILLED_PARS& par) override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;

    void SetParam(const FILLED_PARS& par) { m_par = par; }
    const FILLED_PARS& GetParam() const { return m_par; }
    bool GetFillParam(FILLED_PARS& par) const override
    {
        par = m_par;
        return true;
    }
    // Recomputes the hatch; bStep advances the angles of stepping sets.
    bool DoFill(int bStep);
    void DeleteFill(bool bKeepOutline)
    {
        (void)bKeepOutline;
        m_vecHatch.clear();
    }
    // The hatch lines (and the outline when marked) as new polylines in group, which owns them.
    bool PathToShape(CGroupShape* group) const;
    void SaveParamToCFG() const;
    const std::vector<QPolygonF>& GetHatchLines() const { return m_vecHatch; }
    int m_nAngleLock = 0;  // non-zero: DoFill never steps the angles

protected:
    CFilledShape(const CFilledShape& o) = default;

private:
    FILLED_PARS m_par;
    std::vector<QPolygonF> m_vecHatch;
};

// Hatch lines of par inside the closed figures of area (even-odd, so inner
// figures are holes), clipped with Clipper. Lines in drawing coordinates.
std::vector<QPolygonF> ComputeHatchLines(const QPainterPath& area, const FILLED_PARS& par, double tol = 0.01);
// The same into out, or false (out empty) when they would be more than maxLines.
bool ComputeHatchLinesWithin(const QPainterPath& area, const FILLED_PARS& par, double tol, size_t maxLines,
                             std::vector<QPolygonF>& out);
