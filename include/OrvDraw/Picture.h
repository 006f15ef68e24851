// CPicture: a raster image placed in a rectangle (kind 14).
#pragma once

#include <QImage>

#include "ParamShape.h"

class QImageReader;

class CPicture : public CParamShape {
public:
    CPicture() = default;
    // Loads any image format Qt reads; false (and an empty picture) when it cannot.
    bool LoadImage(const CString& path, const Gdiplus::RectF& place);
    void SetImage(const QImage& img, const Gdiplus::RectF& place);
    const QImage& GetImage() const { return m_img; }
    // Decodes a picture whose size, as the reader reports it, the caller has
    // bounded by the load budget. Qt's readers share one process-wide
    // allocation limit: it is raised once to the largest picture the budget
    // lets through and never lowered, so what is read after a picture (a
    // print's image of the view) keeps its room.
    static bool ReadBounded(QImageReader& reader, QImage& out);
    CBaseShape* Clone() const override { return new CPicture(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_PICTURE; }
    CString GetTypeName() const override { return L"Picture"; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const override;
    bool FillShape(const FILLED_PARS&) override { return false; }
    // Pictures have no element in the image library.
    bool ExportXmlToBuff(tagXmlBuff*) const override { return false; }
    // Inside the placed rectangle counts as a hit.
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;

protected:
    CPicture(const CPicture& o) = default;
    QPainterPath LocalPath() const override;

private:
    QImage m_img;
    double m_w = 0, m_h = 0;
};
