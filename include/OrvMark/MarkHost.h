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
    // The frame's IO monitor (card faults, door, pause and stop inputs) and
    // its laser-alarm thread: the manager holds them off while a card's
    // inputs and laser lines say nothing, and switches them on after.
    virtual void DisableIOStop() = 0;
    virtual void EnableIOStop() = 0;
    virtual void DisableLaserAlarm() = 0;
    virtual void EnableLaserAlarm() = 0;

protected:
    ~IMarkHost() = default;
};
