// What the device manager needs of the main frame: the marking manager, the
// card sets the last detections found (kept across openings), the count of
// connected cards, and opening the cards again. The frame implements it;
// tests give one of their own.
#pragma once

#include <map>
#include <string>

class CMarkMgr;

using DevSetMap = std::map<std::wstring, int>;

class IDeviceSetupHost {
public:
    virtual ~IDeviceSetupHost() = default;
    virtual CMarkMgr* GetSetupMarkMgr() = 0;
    // The sets of the last USB and network detections; written by the
    // detection, emptied by the dialog when the cards changed behind it.
    virtual DevSetMap& LastUsbSet() = 0;
    virtual DevSetMap& LastNetSet() = 0;
    virtual int ConnectedCount() = 0;
    // Closes every card and sets the connected count to 0.
    virtual void CloseDevices() = 0;
    // Opens the cards again (any thread) and sets the connected count; the
    // frame's marking dialog and drawings follow on the UI thread.
    virtual void ReopenDevices() = 0;
    // After OK: the marking dialog takes the new card list, the frame the
    // current card; cards taken out of use or put back (changed) are
    // opened again first.
    virtual void DeviceSetupStored(bool changed) = 0;
};
