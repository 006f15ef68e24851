// A drawing larger than the field marked block by block: the drawing is cut
// into blocks of the given size from its top left, each block is brought to
// the field's centre and the table's axes move by the distance between
// block centres. Rows run back and forth so the table never travels back
// along a whole row.
#pragma once

#include <vector>

#include "MarkPart.h"

struct tagBlockPar {
    double dWidth = 100.0;  // block size, mm
    double dHeight = 100.0;
    // Each block reaches this far into its neighbours (mm), so that lines
    // cut at a block's edge meet without a gap.
    double dOverlap = 0.0;
    int nAxisX = 0;  // axis that moves the table along X
    int nAxisY = 1;  // along Y; -1: none (one row only)
    int nDirection = 1;
};

// Blocks in marking order; empty blocks give parts without paths (their
// moves are passed on). Empty when the sizes are not positive, the drawing
// needs more than one row without a Y axis, or needs over 10000 blocks.
std::vector<tagMarkPart> SplitIntoBlocks(const std::vector<tagMarkPolyline>& paths, const tagBlockPar& par);
