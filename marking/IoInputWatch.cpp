/*
 * Turns polled input words into start, red-light and output-follow decisions for each card slot.
 * Poll and FollowOutput compare against the last values remembered per slot, while the time filter
 * is kept per card id and shared by start and red light. Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "IoInputWatch.h"

#include "MarkSafety.h"
#include "SysTime.h"

using kvt::marking::IsInputAtLevel;

CIoInputWatch::CIoInputWatch(std::function<DWORD()> clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return GetTickCount(); };
    for (int i = 0; i < kSlots; ++i) {
        // No single bit equals 255, so the first poll counts as a change for the start and follow
        // inputs.
        m_nLastStart[i] = m_nLastFollow[i] = m_nLastRedWord[i] = 255;  // nothing seen yet
        m_strLastPar[i] = L"default";
    }
}

bool CIoInputWatch::Filter(const CString& id, int filterMs)
{
    const DWORD now = m_clock();
    auto it = m_mapFilter.find(id);
    if (it == m_mapFilter.end()) {
        m_mapFilter[id] = now;
        return true;
    }
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // A rejected call leaves the stored time alone, so with 50 ms after a pass at 1000, 1030 fails
    // and 1050 passes.
    if (static_cast<long long>(DWORD(now - it->second)) >= filterMs) {
        it->second = now;
        return true;
    }
    return false;
}

tagIoInputResult CIoInputWatch::Poll(int slot, const CString& id, const tagZdcPar& par, WORD inputs, bool startByIO)
{
    tagIoInputResult r;
    if (slot < 0 || slot >= kSlots)
        return r;
    if (par.nStartIn >= 0 && par.nStartIn <= 15 && !par.nStartDisabled) {
        const int bit = (inputs >> par.nStartIn) & 1;
        if (!(par.nEdgeOnly && bit == m_nLastStart[slot])) {
            // Stored at either level, so in edge-only mode the input has to leave its active level
            // before it can start again.
            m_nLastStart[slot] = bit;
            if (IsInputAtLevel(inputs, par.nStartIn, par.nStartLevel)) {
                // With startByIO off the filter is not consulted, so a refused start does not
                // delay a red light.
                if (startByIO && Filter(id, par.nInFilterMs))
                    r.bStart = true;
                else
                    r.bStartRefused = true;
            }
        }
    }
    if (par.nRedLightIn >= 0 && par.nRedLightIn <= 15) {
        if (!(par.nEdgeOnly && inputs == m_nLastRedWord[slot])) {
            m_nLastRedWord[slot] = inputs;
            if (IsInputAtLevel(inputs, par.nRedLightIn, par.nRedLightLevel)) {
                // The start of this poll has just renewed the filter: it
                // does not hold back its own red light.
                if (r.bStart || Filter(id, par.nInFilterMs))
                    r.bRedLight = true;
                else
                    r.bRedLightFiltered = true;
            }
        }
    }
    return r;
}

// Returns the level to write to the follow output, or -1 to leave it alone.
int CIoInputWatch::FollowOutput(int slot, const tagZdcPar& par, WORD inputs, WORD outputs)
{
    if (slot < 0 || slot >= kSlots || par.nFollowOut < 0 || par.nFollowOut > 15)
        return -1;
    const int outInv = par.nFollowOutInvert ? 1 : 0;
    const int activeLevel = outInv ? 0 : 1;
    const int outBit = (outputs >> par.nFollowOut) & 1;
    if (par.nFollowIn >= 0 && par.nFollowIn <= 15) {
        const int inInv = par.nFollowInInvert ? 1 : 0;
        const int bit = (inputs >> par.nFollowIn) & 1;
        if (bit != m_nLastFollow[slot]) {
            m_nLastFollow[slot] = bit;
            // Each inversion flips the level once: input 0 with only the input inverted gives 1,
            // with both inverted 0.
            return (bit ^ inInv) ^ outInv;
        }
        // Unchanged input: an output that was reset meanwhile follows again.
        return (bit != inInv && outBit == outInv) ? activeLevel : -1;
    }
    // Without a follow input the output is simply held active: a level is returned only while it
    // is found inactive.
    return outBit == outInv ? activeLevel : -1;
}

bool CIoInputWatch::ParSetChanged(int slot, const CString& name)
{
    // Each slot starts with the name "default", so a first set of that name is not reported as a
    // change.
    if (slot < 0 || slot >= kSlots || name == m_strLastPar[slot])
        return false;
    m_strLastPar[slot] = name;
    return true;
}
