// CPolyLine: an open or closed chain of straight segments (kind 3).
#pragma once

#include "BaseShape.h"
#include "RareList.h"

class CPolyLine : public CBaseShape {
public:
    CPolyLine() = default;
    // Takes the points where it can (a list moved in is not copied).
    CPolyLine(std::vector<tagPOINTF> pts, bool closed);
    CBaseShape* Clone() const override { return new CPolyLine(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_POLYLINE; }
    CString GetTypeName() const override { return L"PolyLine"; }
    QPainterPath GetPath() const override;
    // A move to the first point, a line to each other one, and the closing line.
    size_t GetPathSegments() const override;
    void AddPathSegments(QPainterPath& path, size_t from, size_t to) const override;
    Gdiplus::RectF GetRectangle() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override { pts = m_vecPoints; }
    bool ModifyEditPoint(int index, float dx, float dy) override;
    CBaseShape* ToPolyLine(double tolerance) const override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;

    const std::vector<tagPOINTF>& GetPoints() const { return m_vecPoints; }
    void SetPoints(const std::vector<tagPOINTF>& pts) { m_vecPoints = pts; }
    bool IsClosed() const { return m_bClosed != 0; }
    void SetClosed(bool b) { m_bClosed = b ? 1 : 0; }

    // --- node editing (the node-edit tool fills the clicked and selected lists) ---
    // The segment number s (1-based: from point s-1 to point s, s = n closing a
    // closed polyline) nearest the first clicked point; 0 when none is near.
    int GetEditLine(const std::vector<tagPOINTF>& clicked, tagPOINTF& pt) const;
    // Inserts pt as point index s.
    bool InsertPoint(int s, const tagPOINTF& pt);
    bool RemovePoint_Mutli(const int* indices, int count);
    bool ClosePloyLine();
    // Joins the two ends at their middle and closes the polyline.
    bool MergerEditPoint(bool bClose, CBaseDoc* doc);
    // Selected points to the extreme side: 0 left, 1 right, 2 top, 3 bottom.
    bool EditPointAligh(int side);
    bool SortPath() override;
    // Cuts the line into dashes of length with gaps of gap along it, the
    // first dash at the first point; the pieces (owned by the caller) are
    // appended in path order. False when a length or gap is not positive.
    bool ToDotted(double length, double gap, std::vector<CPolyLine*>& pieces) const;
    // A new curve (owned by the caller) with one straight record per segment.
    CBaseShape* ToBezierEx(int mode) const;
    void MinusCountNum();
    void DrawSelectPoints(Gdiplus::Graphics* g, float size) const;
    void DrawClickPoints(Gdiplus::Graphics* g, float size) const;

    CRareList<tagPOINTF> m_vecClicked;
    CRareList<int> m_vecSelected;

protected:
    CPolyLine(const CPolyLine& o) = default;

private:
    std::vector<tagPOINTF> m_vecPoints;
    int m_bClosed = 0;
};
