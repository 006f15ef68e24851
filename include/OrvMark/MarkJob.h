// One job for a card: flattened paths in device coordinates with the pens
// and control data copied at submission, so the caller's data may go away.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MarkCtlData.h"
#include "MarkTypes.h"
#include "ZdcPar.h"

class IMarkPassControl;

class CMarkJob {
public:
    std::vector<tagMarkPolyline> m_vecPaths;
    // One pen table per document of the job; a path names its table.
    std::vector<std::vector<tagPenPar>> m_vecPenTables;
    std::vector<CString> m_vecDocPaths;
    std::vector<CString> m_vecDocTitles;   // as tagDocShape has them, one per path
    std::vector<CString> m_vecShapeNames;  // per shape placed (a path's nShape)
    tagMarkCtlData m_ctl;
    tagZdcPar m_zdc;
    std::vector<std::wstring> m_vecTexts;  // texts of the text shapes marked
    // The text shapes of the pass as their documents own them, once each:
    // what their next mark writes is read from them when the job ends (on
    // the documents' thread, and only while a card's lists still hold them).
    std::vector<const CBaseShape*> m_vecTextShapes;
    // A job of several passes (a repeat count or a continuous run): the
    // texts of the last pass that finished; a continuous run between two
    // passes: whether it is there (the texts of m_vecTexts were marked
    // whole), and whether the next pass was refused before it started (the
    // refusal kept for the card).
    std::vector<std::wstring> m_vecMarkedTexts;
    bool m_bBetweenPasses = false;
    bool m_bNextRefused = false;
    // Set for a continuous run whose texts change from mark to mark: called
    // on the card's runner before every pass after the first, it makes the
    // job anew from the documents' next values. MARK_STATE_MARKING runs the
    // pass; any other state ends the run in it.
    std::function<int(CMarkJob& job, const IMarkPassControl& pass)> m_fnNextPass;

    bool IsRedLight() const { return m_ctl.nRedLight != 0; }
    // A real mark: no red light and no further run mode.
    bool IsRealMark() const { return m_ctl.nRedLight == 0 && m_ctl.nMode1 == 0 && m_ctl.nMode2 == 0; }
    // True when a path of an enabled pen reaches outside the field of m_zdc;
    // out then holds the field and the extent of those paths.
    bool LeavesField(tagFieldRefusal& out) const;
    // The pen record of a pen number, or null (the card then uses defaults).
    const tagPenPar* GetPen(int table, int pen) const;
    // Mark speed of a pen in mm/s (> 0).
    double GetMarkSpeed(int table, int pen) const;
    // Passes of a pen's paths (>= 1).
    int GetPenLoops(int table, int pen) const;
    bool IsPenEnabled(int table, int pen) const;
    // The moves of one pass from the head at (x0, y0): a laser-off move to
    // each path's start, then laser-on moves along it (laser off throughout
    // for red light). Disabled pens are left out. A control step is a move
    // in place carrying it, its time the delay (none for red light).
    // durations gets each move's time in ms (the start entry 0).
    std::vector<tagMarkVector> BuildMoves(double x0, double y0, std::vector<double>& durations) const;
    // Duration in ms of a move; table is the pen table of the move's path.
    double MoveMs(const tagMarkVector& from, const tagMarkVector& to, int table) const;
};

// The red-light outline of the shapes' placed paths (one list per shape) as
// the set's outline block asks: type, scale, offset and contains.
std::vector<tagMarkPolyline> OutlinePaths(const std::vector<std::vector<tagMarkPolyline>>& shapes,
                                          const tagZdcPar& zdc);
