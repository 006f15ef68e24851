// What the marking libraries ask of the program's main frame. The frame
// installs itself on the marking manager at start-up; the marking dialogs
// reach it through the manager.
#pragma once

#include <vector>

#include "MarkTypes.h"

class IMarkHost {
public:
    // The shapes to mark of document nDocID (-1: every document), one entry
    // per card, each document's shapes in nearest-neighbour order; the
    // number of entries.
    virtual int GetOrderedShapeList(int nDocID, std::vector<tagDevDocs>* pOut, bool bSelOnly) = 0;

protected:
    ~IMarkHost() = default;
};
