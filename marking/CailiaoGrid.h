// The material test grid: up to 16 x 16 small rectangles, each with a pen of
// its own, one marking parameter rising from column to column and another
// from row to row. The settings of section "CAILIAO_MARK" and the grid
// generator, apart from the dialog.
#pragma once

#include <memory>
#include <vector>

#include "FilledPars.h"
#include "PenPar.h"
#include "String.h"

class CBaseShape;
class CIniFile;

#define CAILIAO_MAP_SPEED 0
#define CAILIAO_MAP_POWER 1
#define CAILIAO_MAP_FREQ 2
#define CAILIAO_MAP_QPULSE 3
#define CAILIAO_MAP_SPACING 4
#define CAILIAO_MAX_COUNT 16

struct tagCailiaoSettings {
    int nContinuous = 0;
    float fWidth = 6, fHeight = 6, fGap = 4;
    int nSpeed = 2000, nPower = 50;
    float fFreq = 200, fQPulse = 20;
    int bSelMark = 0;
    int nMapX = CAILIAO_MAP_SPEED, nMapY = CAILIAO_MAP_POWER;
    int nNumX = 3, nNumY = 3;  // count - 1
    CString strMinX = L"2000", strGapX = L"50", strMinY = L"20", strGapY = L"5";

    void Load(CIniFile& ini);
    void Save(CIniFile& ini) const;
    int CountX() const;
    int CountY() const;
};

struct tagCailiaoCell {
    int nPen = 0;
    int nColumn = 0, nRow = 0;
    double dSpacing = 0;  // the cell's line spacing (when mapped)
};

// A grid refused because a cell's pen would take a value the card does not
// (PenParRange): which parameter (CAILIAO_MAP_*, -1 none) and that value.
struct tagCailiaoRefusal {
    int nParam = -1;
    double dValue = 0;
};

// Builds the grid into cells (pen k = column x rows + row); pens grows to the
// cell count and takes each cell's values. False, with nothing changed, when
// both axes map the same parameter, or when a cell's speed, power, frequency
// or Q pulse width leaves the pen's range (said in refusal).
bool BuildCailiaoGrid(const tagCailiaoSettings& s, const FILLED_PARS& fill, std::vector<tagPenPar>& pens,
                      std::vector<std::unique_ptr<CBaseShape>>& cells, std::vector<tagCailiaoCell>* info = nullptr,
                      tagCailiaoRefusal* refusal = nullptr);
// What the operator is told about a refused grid.
CString CailiaoRefusalText(const tagCailiaoRefusal& refusal);
// The state texts of the marking state (empty for unknown states).
CString CailiaoStateText(int state);
