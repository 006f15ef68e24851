// CShapePathCache: the document's shapes flattened once into paths in
// drawing units, so that a pan or a zoom paints them again without asking
// the shapes. Entries follow the shape list; a shape edited in place is
// dropped with Invalidate, and anything the view cannot follow with Clear.
// Curves are flattened as finely as the view's pixels need, and flattened
// again, where they are drawn, when a zoom needs them finer. A big group is
// held in batches of members, each flattened on its own and skipped when it
// lies outside what is drawn. A big drawing's outlines are flattened, and
// painted, on several processors at once; the picture is the one a single
// painter makes. Both may also be done in steps, each until a given time,
// so that the caller serves its event loop between them.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

class CBaseShape;
class QPainter;

class CShapePathCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNoLimit = Clock::time_point::max();

    CShapePathCache() = default;
    ~CShapePathCache();
    CShapePathCache(const CShapePathCache&) = delete;
    CShapePathCache& operator=(const CShapePathCache&) = delete;

    // Makes the entries of shapes that have none and drops those of shapes
    // no longer listed. revision: the list's revision (its document's
    // GetShapeListRevision); a list of the revision last seen is taken as it
    // stands, uncompared. Returns true once every entry is made; false when
    // the time until came first: the next Sync of the same list goes on
    // where this one stopped (one of another list starts over).
    bool Sync(const std::vector<CBaseShape*>& shapes, uint64_t revision, Clock::time_point until = kNoLimit);
    // The size of a device pixel in drawing units at the zoom about to be
    // drawn: entries are made, and drawn ones remade, fine enough for it.
    void SetPixelSize(double units);
    double GetTolerance() const { return m_dTol; }
    void Invalidate(const CBaseShape* shape);
    void Clear();
    // Drops the entries of shapes made a piece at a time that visible meets
    // and that a zoom in since wants finer, so that a Sync in steps makes
    // them again a piece at a time (a paint would flatten them again at once).
    void DropCoarse(const QRectF& visible);
    size_t GetCount() const { return m_map.size(); }
    // Counts the changes that drop entries or take another list: a paint
    // in steps goes on only while it stays the same.
    uint64_t GetDrops() const { return m_nDrops; }
    // Shapes whose entries were made since the cache was (group members
    // counted): each shape drawn anew from nothing counts again.
    size_t GetShapesMade() const { return m_nShapesMade; }
    // Paints shapes in list order under the painter's transform; shapes
    // whose bounds miss visible (drawing units) are skipped. color gives the
    // 0x00BBGGRR colour of a pen index. bDirections: each path also shows
    // its start point and arrows along its first and last segments.
    void Draw(QPainter& p, const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections = false);
    // Draw in steps, after a whole Sync: BeginDraw takes what a paint of
    // visible draws; each DrawSome paints the next of it on p (under the
    // same transform each time) until the time until, and returns 1 once
    // all is painted, 0 while some is left, -1 when entries were dropped
    // since BeginDraw (nothing painted: the caller begins anew). It stops
    // after a picture shape that outlines worth painting aside follow.
    void BeginDraw(const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections = false);
    int DrawSome(QPainter& p, Clock::time_point until = kNoLimit);
    // Or, between steps, the outlines that come next, up to the next
    // picture shape (which draws itself from its shape, on the caller's
    // thread only), painted on a copy of picture under xf by threads of
    // their own while the caller goes on; done is called on one of them once
    // it is painted. False, nothing begun, when a picture shape comes next,
    // the outlines are too few to be worth it (fewer points than a split of
    // a paint takes) or no thread is to be had: DrawSome paints them then. A
    // change of the entries (Clear, Invalidate, a Sync of another list)
    // stops it; Draw waits for it; DrawSome paints nothing meanwhile.
    bool DrawAside(const QImage& picture, const QTransform& xf, std::function<void()> done);
    // 1: the outlines painted aside are taken into picture (DrawSome and
    // DrawAside go on from there); 0: they are still being painted; -1:
    // none are (stopped, or never begun).
    int TakeDrawnAside(QImage& picture);
    void StopDrawingAside();
    bool IsDrawingAside() const { return m_pAside != nullptr; }
    // Members of a group batched together (public for tests).
    static constexpr size_t kBatch = 256;
    // Processors used at most (0: those the process may run on) and the
    // points of outline a paint holds before it is split among them; for
    // tests, which split small drawings.
    void SetSplit(unsigned threads, size_t minPoints);
    // The pieces the last paint was split into (1: one thread painted it).
    unsigned GetLastPieces() const { return m_nLastPieces; }
    // A shape or batch of 16 pieces' segments or more is flattened a piece
    // at a time, on the caller's thread: the segments of a piece (for tests,
    // which cut small drawings so).
    void SetPieces(size_t segments) { m_nPiece = std::max<size_t>(segments, 1); }
    static constexpr size_t kPiece = 4096;

private:
    // A flattened line: its points, the grid they are held on and the bits
    // of a step (0: no grid, each point as it was flattened). A long line
    // made a piece at a time is held in pieces, each joined to the one
    // before it (their points follow on, none repeated).
    struct Line {
        uint32_t points;
        int16_t grid;
        uint8_t bits;
        uint8_t joined;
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
        size_t nPiece = 0;  // so many segments that they are flattened this many at a time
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
    // A shape or a batch of so many segments (16 pieces or more) that
    // flattening it would hold the caller is flattened a piece at a time,
    // alone on the caller's thread: Build marks those parts.
    static Entry Build(const CBaseShape* s, double tol, size_t piece, std::vector<Job>& jobs);
    static void Flatten(const CBaseShape* s, Part& part, double tol);
    // Lines put into a part as its pieces make them.
    class LineMaker;
    // A part flattened a piece at a time: the pieces of its outline and the
    // lines they made so far.
    struct PieceRun;
    static std::unique_ptr<PieceRun> BeginPieces(const CBaseShape* s, Part& part, double tol, size_t piece);
    // Goes on until the time until (a piece at least); true once the part is made.
    static bool FlattenPieces(PieceRun& run, Clock::time_point until);
    // Flattens jobs from the first on, each taken before until; the count
    // flattened (all of them without a limit).
    size_t FlattenParts(const Job* jobs, size_t count, double tol, Clock::time_point until = kNoLimit) const;
    // stop, when given, ends the painting early once set.
    static void DrawItems(QPainter& p, const Item* from, const Item* to, bool bDirections,
                          const std::atomic<bool>* stop = nullptr);
    // What a paint of visible draws, in list order, its parts flattened as
    // finely as the zoom needs; true when one painter must draw it all.
    bool Gather(const QRectF& visible, const std::function<unsigned(int)>& color, bool bDirections,
                std::vector<Item>& items);
    // The pieces it was painted in.
    unsigned DrawRange(QPainter& p, const Item* from, const Item* to, bool bSingle, bool bDirections,
                       const std::atomic<bool>* stop = nullptr) const;
    // Paints items in pieces on several threads when the painter allows it;
    // the pieces, 0: not split, nothing drawn.
    unsigned DrawSplit(QPainter& p, const Item* from, const Item* to, size_t points,
                       const std::atomic<bool>* stop = nullptr) const;
    static size_t PointsOf(const Item& item) { return item.part ? item.part->nPoints + item.part->dots.size() : 0; }
    // A Sync that stopped at its time: the entries it made, the shapes of
    // m_vecShapes looked at so far, the parts to flatten and how many are.
    struct SyncRun {
        bool bActive = false;
        std::vector<const CBaseShape*> made;
        size_t nLooked = 0;
        std::vector<Job> jobs;
        size_t nFlattened = 0;
        std::vector<Job> pieceJobs;
        size_t nPieced = 0;
        std::unique_ptr<PieceRun> pieces;  // of the piece job under way
        std::vector<Entry*> deferred;      // made entries whose parts are in jobs
        SyncRun();
        SyncRun(SyncRun&&) noexcept;
        SyncRun& operator=(SyncRun&&) noexcept;
        ~SyncRun();
    };
    // Forgets a Sync that did not end, with the entries it made.
    void DropRun();
    SyncRun m_run;
    // What BeginDraw took and how far DrawSome got.
    std::vector<Item> m_vecDrawItems;
    size_t m_nDrawNext = 0;
    bool m_bDrawSingle = false;  // one painter: pictures or directions among the items
    bool m_bDrawDirections = false;
    uint64_t m_nDrawDrops = 0;
    double m_dDrawRate = 0;  // points painted per second so far (0: unknown)
    // Outlines painted aside: their thread and picture (their items stay
    // in m_vecDrawItems, before m_nDrawNext).
    struct AsideRun {
        std::thread thread;
        std::atomic<bool> stop{false};
        std::atomic<bool> bDone{false};
        QImage image;
        unsigned nPieces = 1;
    };
    // The end of the outlines that follow item from, up to the next picture
    // shape; from when they are too few to paint aside.
    size_t AsideEnd(size_t from) const;
    std::unique_ptr<AsideRun> m_pAside;
    // Waits for the picture painted aside (kept to be taken).
    void FinishDrawingAside();
    uint64_t m_nDrops = 0;
    size_t m_nShapesMade = 0;
    unsigned Threads() const;
    // Calls f(points, n) for each line of part, in order.
    template <class F>
    static void ForEachLine(const Part& part, F&& f);
    static void PathOf(const Part& part, QPainterPath& path, QPolygonF& line);
    static void DrawDirections(QPainter& p, const Part& part, const QColor& color);
    double m_dTol = 0.01;
    double m_dCoarseTol = 1e9;  // the tolerance DropCoarse looked at last
    // Below this many points one thread paints faster than several.
    static constexpr size_t kSplitMin = 100000;
    unsigned m_nThreads = 0;
    size_t m_nSplitMin = kSplitMin;
    size_t m_nPiece = kPiece;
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
