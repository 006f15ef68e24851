// CShapePathCache: the document's shapes flattened once into paths in
// drawing units, so that a pan or a zoom paints them again without asking
// the shapes. Entries follow the shape list; a shape edited in place is
// dropped with Invalidate, and anything the view cannot follow with Clear.
// Curves are flattened as finely as the view's pixels need, and flattened
// again, where they are drawn, when a zoom needs them finer. A big group is
// held in batches of members, each flattened on its own and skipped when it
// lies outside what is drawn. A big drawing's outlines are flattened, and
// painted, on several processors at once; the picture is the one a single
// painter makes.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <climits>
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
    // The size of a device pixel in drawing units at the zoom about to be
    // drawn: entries are made, and drawn ones remade, fine enough for it.
    void SetPixelSize(double units);
    double GetTolerance() const { return m_dTol; }
    void Invalidate(const CBaseShape* shape);
    void Clear();
    size_t GetCount() const { return m_map.size(); }
    // Paints shapes in list order under the painter's transform; shapes
    // whose bounds miss visible (drawing units) are skipped. color gives the
    // 0x00BBGGRR colour of a pen index. bDirections: each path also shows
    // its start point and arrows along its first and last segments.
    void Draw(QPainter& p, const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections = false);
    // Members of a group batched together (public for tests).
    static constexpr size_t kBatch = 256;
    // Processors used at most (0: those the process may run on) and the
    // points of outline a paint holds before it is split among them; for
    // tests, which split small drawings.
    void SetSplit(unsigned threads, size_t minPoints);
    // The pieces the last paint was split into (1: one thread painted it).
    unsigned GetLastPieces() const { return m_nLastPieces; }

private:
    // A flattened line: its points, the grid they are held on and the bits
    // of a step (0: no grid, each point as it was flattened).
    struct Line {
        uint32_t points;
        int16_t grid;
        uint16_t bits;
    };
    // A shape's outline, or a batch of a big group's members: its lines'
    // points one after another, in drawing units, as flattening made them.
    // Most lines have all their points on a grid of a power of two about
    // their first point, within 31 bits of it: such a line keeps its first
    // point in wide and the others as whole steps of the grid (the same
    // doubles in half the room). Within 47 bits (long arcs, flattened
    // finely), a step also has 16 low bits in lows. Any other line keeps its
    // points in wide.
    struct Part {
        std::vector<QPointF> wide;
        std::vector<int32_t> steps;  // x and y of each point on a grid
        std::vector<uint16_t> lows;  // the low bits of 48-bit steps
        std::vector<Line> lines;
        size_t nPoints = 0;  // of all lines
        std::vector<QPointF> dots;
        QPainterPath path;  // a control element's outline, as the shape gives it
        QRectF bounds;
        double tol = 0;    // flattened within; 0: as the shape gives it
        size_t first = 0;  // a batch's members [first, first + count)
        size_t count = 0;
    };
    struct Entry {
        std::vector<Part> parts;
        QRectF bounds;
        bool bPicture = false;
        bool bMembers = false;  // parts are batches of group members
    };
    // A batch or a shape's outline to flatten.
    struct Job {
        const CBaseShape* shape;
        Part* part;
    };
    // What a paint draws, in list order: a part in its pen's colour, or a
    // picture (part null).
    struct Item {
        const CBaseShape* shape;
        const Part* part;
        QColor color;
    };
    // A batch's outline is made from its members' paths alone, which every
    // shape kind makes from its own fields without changing anything: the
    // batches of big groups are flattened on several threads, and so are
    // the shapes whose own flattening only reads them (FlattensAlone).
    // Build leaves those parts to the caller, in jobs.
    static bool FlattensAlone(const CBaseShape* s);
    static Entry Build(const CBaseShape* s, double tol, std::vector<Job>& jobs);
    static void Flatten(const CBaseShape* s, Part& part, double tol);
    void FlattenParts(const std::vector<Job>& jobs, double tol) const;
    static void DrawItems(QPainter& p, const Item* from, const Item* to, bool bDirections);
    // Paints items in pieces on several threads when the painter allows it;
    // the pieces, 0: not split, nothing drawn.
    unsigned DrawSplit(QPainter& p, const std::vector<Item>& items, size_t points) const;
    unsigned Threads() const;
    // Calls f(points, n) for each line of part, in order.
    template <class F>
    static void ForEachLine(const Part& part, F&& f);
    static void PathOf(const Part& part, QPainterPath& path, QPolygonF& line);
    static void DrawDirections(QPainter& p, const Part& part, const QColor& color);
    double m_dTol = 0.01;
    // Below this many points one thread paints faster than several.
    static constexpr size_t kSplitMin = 100000;
    unsigned m_nThreads = 0;
    size_t m_nSplitMin = kSplitMin;
    unsigned m_nLastPieces = 1;
    std::unordered_map<const CBaseShape*, Entry> m_map;
    // The listed shapes with their entries, in list order (rebuilt by Sync).
    std::vector<CBaseShape*> m_vecShapes;
    std::vector<Entry*> m_vecEntries;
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
