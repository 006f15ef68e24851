/*
 * Answers questions about a marking job before and while it runs: which pen values apply, whether
 * its points stay inside the field, and which timed moves the head makes. The pen getters share
 * GetPen and put defaults in place of a missing pen. BuildMoves turns the paths into a flat list
 * of moves and asks MoveMs for the time of each.
 */
#include "MarkJob.h"

#include <algorithm>
#include <cmath>

namespace {
const double kDefaultMarkSpeed = 500.0;  // mm/s when a pen has no record
const double kMinSpeed = 0.1;
}  // namespace

// Null for a table or pen out of range, negative numbers included. The pointer goes into the job's
// own tables, so it does not outlive a change of them.
const tagPenPar* CMarkJob::GetPen(int table, int pen) const
{
    if (table < 0 || table >= static_cast<int>(m_vecPenTables.size()))
        return nullptr;
    const std::vector<tagPenPar>& pens = m_vecPenTables[table];
    if (pen < 0 || pen >= static_cast<int>(pens.size()))
        return nullptr;
    return &pens[pen];
}

// A missing pen gives 500 mm/s, and a pen recorded with speed 0 gives 0.1, so the result can be
// divided by.
double CMarkJob::GetMarkSpeed(int table, int pen) const
{
    const tagPenPar* p = GetPen(table, pen);
    double speed = p ? p->fSpeed : kDefaultMarkSpeed;
    return speed > kMinSpeed ? speed : kMinSpeed;
}

int CMarkJob::GetPenLoops(int table, int pen) const
{
    const tagPenPar* p = GetPen(table, pen);
    return (p && p->nLoop > 1) ? p->nLoop : 1;
}

bool CMarkJob::IsPenEnabled(int table, int pen) const
{
    const tagPenPar* p = GetPen(table, pen);
    // A pen without a record counts as enabled, so its paths are marked with the default speed and
    // one loop.
    return !p || p->nEnable == 1;
}

bool CMarkJob::LeavesField(tagFieldRefusal& out) const
{
    // A hair's breadth of rounding on the field's edge is still inside.
    constexpr double kSlack = 1e-6;
    out = tagFieldRefusal();
    out.dFieldSize = m_zdc.dFieldSize;
    // The field is centred on the origin: with a size of 100, x = 50 is inside and x = 50.1 is
    // outside.
    const double half = m_zdc.dFieldSize / 2.0 + kSlack;
    bool any = false;
    bool outside = false;
    bool noPosition = false;  // a point that is no number is in no field, and in no extent
    const auto add = [&](double x, double y) {
        out.dMinX = any ? std::min(out.dMinX, x) : x;
        out.dMaxX = any ? std::max(out.dMaxX, x) : x;
        out.dMinY = any ? std::min(out.dMinY, y) : y;
        out.dMaxY = any ? std::max(out.dMaxY, y) : y;
        any = true;
    };
    // The operator is told which drawing and which of its shapes.
    const auto name = [&](const tagMarkPolyline& path) {
        const size_t doc = size_t(path.nPenTable);
        out.strDocPath = path.nPenTable >= 0 && doc < m_vecDocPaths.size() ? m_vecDocPaths[doc] : CString();
        out.strDocTitle = path.nPenTable >= 0 && doc < m_vecDocTitles.size() ? m_vecDocTitles[doc] : CString();
        out.strShape = path.nShape >= 0 && size_t(path.nShape) < m_vecShapeNames.size()
                           ? m_vecShapeNames[size_t(path.nShape)]
                           : CString();
    };
    // Only the first shape found outside is named, while the extent goes on growing over the later
    // points.
    const auto leaves = [&](const tagMarkPolyline& path, bool off) {
        if (outside || !off)
            return;
        outside = true;
        name(path);
    };
    // Told rather than any extent, which cannot hold it: the first such point's shape.
    const auto nowhere = [&](const tagMarkPolyline& path) {
        if (noPosition)
            return;
        // Also setting outside keeps leaves from replacing this name later. A shape already named
        // for lying outside is replaced by this one.
        outside = noPosition = true;
        out.nReason = MARK_FIELD_NO_POSITION;
        name(path);
    };
    const auto off = [&](double x, double y) { return x < -half || x > half || y < -half || y > half; };
    for (const tagMarkPolyline& path : m_vecPaths) {
        // BuildMoves skips paths of disabled pens too, so their points cannot refuse the job.
        if (path.IsControl() || !IsPenEnabled(path.nPenTable, path.nPen))
            continue;
        for (const tagMarkPoint& p : path.vecPoints) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                nowhere(path);
                continue;
            }
            add(p.x, p.y);
            leaves(path, off(p.x, p.y));
            // The head goes where the field correction sends it: that point
            // must lie in the field as well.
            if (!m_zdc.calib.nEnable)
                continue;
            double cx = 0.0, cy = 0.0;
            if (FieldCalibPoint(m_zdc.calib, p.x, p.y, cx, cy)) {
                add(cx, cy);
                leaves(path, off(cx, cy));
            } else {
                nowhere(path);
            }
        }
    }
    return outside;
}

// moves and durations stay the same length: durations[i] is the time in ms to get from moves[i -
// 1] to moves[i], and the start has 0. A closed triangle with two loops gives 1 + 2 * (1 jump + 2
// sides + 1 closing side) = 9 entries.
std::vector<tagMarkVector> CMarkJob::BuildMoves(double x0, double y0, std::vector<double>& durations) const
{
    std::vector<tagMarkVector> moves;
    durations.clear();
    tagMarkVector start;
    start.x = x0;
    start.y = y0;
    moves.push_back(start);
    durations.push_back(0.0);
    const bool red = IsRedLight();
    for (const tagMarkPolyline& path : m_vecPaths) {
        // Red light only traces: control steps are left out.
        if (path.IsControl() && !red) {
            tagMarkVector v;
            // A control step happens where the head already is, so it repeats the last position
            // and only a delay takes time.
            v.x = moves.back().x;
            v.y = moves.back().y;
            v.control = path.control;
            durations.push_back(path.control.nKind == MARK_CTL_DELAY ? path.control.dValue : 0.0);
            moves.push_back(v);
            continue;
        }
        if (path.vecPoints.empty() || !IsPenEnabled(path.nPenTable, path.nPen))
            continue;
        int loops = red ? 1 : GetPenLoops(path.nPenTable, path.nPen);
        for (int loop = 0; loop < loops; ++loop) {
            tagMarkVector jump;
            jump.x = path.vecPoints[0].x;
            jump.y = path.vecPoints[0].y;
            // Worked out before the push, while moves.back() is still the point the head comes
            // from.
            durations.push_back(MoveMs(moves.back(), jump, path.nPenTable));
            moves.push_back(jump);
            auto add = [&](const tagMarkPoint& pt) {
                tagMarkVector v;
                v.x = pt.x;
                v.y = pt.y;
                v.bLaserOn = !red;
                v.nPen = path.nPen;
                durations.push_back(MoveMs(moves.back(), v, path.nPenTable));
                moves.push_back(v);
            };
            for (size_t i = 1; i < path.vecPoints.size(); ++i)
                add(path.vecPoints[i]);
            // Two points need no closing side, which would only run back over the same line.
            if (path.bClosed && path.vecPoints.size() > 2)
                add(path.vecPoints[0]);
        }
    }
    return moves;
}

double CMarkJob::MoveMs(const tagMarkVector& from, const tagMarkVector& to, int table) const
{
    double len = std::hypot(to.x - from.x, to.y - from.y);
    double speed;
    if (IsRedLight())
        speed = m_zdc.dRedLightSpeed;
    else if (to.bLaserOn)
        speed = GetMarkSpeed(table, to.nPen);
    else
        speed = m_zdc.dJumpSpeed;
    if (speed < kMinSpeed)
        speed = kMinSpeed;
    // Length in mm over speed in mm/s, times 1000: 50 mm at 500 mm/s takes 100 ms.
    return len / speed * 1000.0;
}
