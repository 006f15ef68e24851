// What the card checks before a special mark ask of a card's model: whether
// it has a stand-alone work mode to leave first, and the lowest firmware it
// works with.
#pragma once

#include "WinTypes.h"

// Models 6 to 13, except 7, can run stand-alone.
bool CardModelHasWorkMode(int nModel);
// The lowest firmware number the model works with; 0 when any will do.
int MinFirmwareOfModel(int nModel);
// True when the card's firmware is older than its model needs.
bool CardFirmwareTooOld(int nModel, WORD wFirmware);
