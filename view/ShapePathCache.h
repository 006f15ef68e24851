// CShapePathCache: the document's shapes flattened once into paths in
// drawing units, so that a pan or a zoom paints them again without asking
// the shapes. Entries follow the shape list; a shape edited in place is
// dropped with Invalidate, and anything the view cannot follow with Clear.
#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CBaseShape;
class QPainter;

class CShapePathCache {
public:
    // Makes the entries of shapes that have none and drops those of shapes
    // no longer listed. revision: the list's revision (its document's
    // GetShapeListRevision); a list of the revision last seen is taken as it
    // stands, uncompared.
    void Sync(const std::vector<CBaseShape*>& shapes, uint64_t revision);
    void Invalidate(const CBaseShape* shape);
    void Clear();
    size_t GetCount() const { return m_map.size(); }
    // Paints shapes in list order under the painter's transform; shapes
    // whose bounds miss visible (drawing units) are skipped. color gives the
    // 0x00BBGGRR colour of a pen index. bDirections: each path also shows
    // its start point and arrows along its first and last segments.
    void Draw(QPainter& p, const QRectF& visible, const std::function<unsigned(int)>& color,
              bool bDirections = false) const;

private:
    struct Entry {
        QPainterPath path;  // flattened outline, drawing units
        std::vector<QPointF> dots;
        // Per open or closed line: its start, its first and its last segment.
        struct Run {
            QPointF start;
            QLineF first, last;
        };
        std::vector<Run> runs;
        QRectF bounds;
        bool bPicture = false;
    };
    static Entry Build(const CBaseShape* s);
    static void DrawDirections(QPainter& p, const Entry& e, const QColor& color);
    std::unordered_map<const CBaseShape*, Entry> m_map;
    // The listed shapes with their entries, in list order (rebuilt by Sync).
    std::vector<CBaseShape*> m_vecShapes;
    std::vector<const Entry*> m_vecEntries;
    std::vector<QRectF> m_vecBounds;  // widened a little: lines along an axis have no area
    // A coarse grid over all bounds: cell -> indices of the shapes it meets,
    // so that a strip of a pan visits only the shapes near it.
    void BuildGrid();
    void Collect(const QRectF& visible, std::vector<size_t>& out) const;
    QRectF m_rcAll;
    int m_nCols = 0, m_nRows = 0;
    std::vector<std::vector<size_t>> m_vecCells;
    mutable std::vector<unsigned> m_vecMark;  // last query that took each shape
    mutable unsigned m_nQuery = 0;
    bool m_bOrderValid = false;
    uint64_t m_nRevision = 0;  // of the list the order was taken from
};
