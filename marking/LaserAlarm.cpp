/*
 * Compares the four laser-status lines with the pattern the parameter set expects and drives the
 * alarm output accordingly.
 */
#include "LaserAlarm.h"

#include "MarkMgr.h"

namespace kvt::marking {

int ExpectedLaserLines(const tagZdcPar& par)
{
    int pattern = 0;
    for (int k = 0; k < 4; ++k)
        if (par.nLaserStatus[k] == 0)
            pattern |= 1 << k;
    return pattern;
}

int LaserAlarmLevel(const tagZdcPar& par, int lines)
{
    const bool alarm = (lines & 0xF) != ExpectedLaserLines(par);
    return alarm ? (par.nAlarmNormalLevel == 0 ? 1 : 0) : (par.nAlarmNormalLevel ? 1 : 0);
}

bool ShowLaserAlarm(CMarkMgr& mgr, const CString& id, const tagZdcPar& par)
{
    if (par.nAlarmOut < 0)
        return false;
    mgr.SetAlarmIoOutput(id, LaserAlarmLevel(par, mgr.GetLaserStateAll(id)));
    return true;
}

}  // namespace kvt::marking
