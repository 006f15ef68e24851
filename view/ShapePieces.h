// CShapePieces: a shape's outline flattened a few thousand segments at a
// time, so that one shape of a million segments never holds its caller for
// long. The lines it gives are those of the shape's GetFlattenPathPoints,
// point for point, without the whole outline or all of its lines being made
// at once: a polyline's or a curve's segments come from the shape in pieces,
// a group's members one after another.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QTransform>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

class CBaseShape;
class CGroupShape;

class CShapePieces {
public:
    using Clock = std::chrono::steady_clock;
    // Gets the points of a line: a new one, or (joined) the points that
    // continue the line it got last.
    using Out = std::function<void(const QPointF* pts, size_t n, bool joined)>;

    // The kinds it flattens: those whose flattened outline is their path's,
    // made in pieces or of members.
    static bool Takes(const CBaseShape* s);
    // The segments of s's outline (a member made whole counts as one),
    // counted up to enough at most.
    static size_t Segments(const CBaseShape* s, size_t enough);

    // s stays as it is until done; piece: the segments made into a path
    // and flattened at once.
    static constexpr size_t kPiece = 4096;
    CShapePieces(const CBaseShape* s, double tol, size_t piece = kPiece);
    // Members [first, first + count) of a group, as their own paths flatten
    // (the points as doubles, where a shape's flattening gives floats).
    CShapePieces(const CGroupShape* g, size_t first, size_t count, double tol, size_t piece = kPiece);
    static size_t Segments(const CGroupShape* g, size_t first, size_t count, size_t enough);
    double GetTolerance() const { return m_dTol; }
    // Flattens the next pieces, at least one, until the time until; true
    // once the whole outline is given.
    bool Step(Clock::time_point until, const Out& out);
    // How much is done, in segments of Segments(s, SIZE_MAX).
    size_t GetDone() const { return m_nDone; }
    size_t GetTotal() const { return m_nTotal; }

private:
    // The next member made of pieces or whole; false once there is none.
    bool NextSource();
    void SetSource(const CBaseShape* s);
    // The lines of a piece: when joined, the piece's first figure goes on
    // from where the one before ended.
    void Emit(const QPainterPath& piece, bool joined, const Out& out);

    size_t m_nPiece;
    double m_dTol;
    double m_dScale;  // Qt flattens curves to half a unit: scaled so that half a unit is the tolerance
    QTransform m_xf;
    bool m_bFloats;  // points rounded to floats, as a shape's flattening gives them
    // The groups being walked: the member each takes next, and its end.
    struct Walk {
        const CGroupShape* group;
        size_t next, end;
    };
    std::vector<Walk> m_vecGroups;
    const CBaseShape* m_pSource = nullptr;
    size_t m_nNext = 0, m_nSegments = 0;  // of the source's segments
    QPointF m_ptLast;                     // where its path stands
    // A line was given that the next piece may continue.
    bool m_bOpen = false;
    std::vector<QPointF> m_vecPoints;
    size_t m_nDone = 0, m_nTotal = 0;
};
