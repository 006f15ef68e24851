// The laser-alarm output of a card: set from the card's laser-status lines
// against the pattern its parameter set expects.
#pragma once

#include "String.h"
#include "ZdcPar.h"

class CMarkMgr;

namespace kvt::marking {

// The lines the set expects: bit k is 1 where its status value k is 0.
int ExpectedLaserLines(const tagZdcPar& par);
// The alarm output's level for the lines read: in alarm when they differ
// from the expected ones, at the level the set gives the normal state.
int LaserAlarmLevel(const tagZdcPar& par, int lines);
// Sets the card's alarm output from its lines as they are now (after its
// outputs were reset, it must show them again); false without one wired.
bool ShowLaserAlarm(CMarkMgr& mgr, const CString& id, const tagZdcPar& par);

}  // namespace kvt::marking
