// CRectangle: a rectangle with optionally rounded corners (kind 4).
#pragma once

#include "ParamShape.h"

class CRectangle : public CParamShape {
public:
    CRectangle() = default;
    // Top-based rectangle in drawing coordinates.
    explicit CRectangle(const Gdiplus::RectF& r);
    CBaseShape* Clone() const override { return new CRectangle(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_RECTANGLE; }
    CString GetTypeName() const override { return L"Rectangle"; }
    Gdiplus::RectF GetRectangle() const override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    // Corner radii in hundredths of the shorter side's half, 0..100, order:
    // bottom-left, bottom-right, top-right, top-left.
    void GetRound(int r[4]) const;
    void SetRound(const int r[4]);
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // Corners BL, BR, TR, TL then the middles of the bottom, right, top and
    // left edges, as placed ("Point8" of the image library).
    void GetPoint8(tagPOINTF pts[8]) const;
    // Rebuilds the rectangle from its corner radii and its eight points.
    void SetFromPoint8(const int perR[4], const tagPOINTF pts[8]);

protected:
    CRectangle(const CRectangle& o) = default;
    QPainterPath LocalPath() const override;

private:
    double m_w = 0, m_h = 0;
    int m_nRound[4] = {0, 0, 0, 0};
};
