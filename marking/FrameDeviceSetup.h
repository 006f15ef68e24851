// The main frame's side of the device manager: its marking manager, the
// sets the last detections found (kept across openings of the dialog), the
// connected count and the opening of the cards under the frame's device
// lock, which the device-change queue takes too. Also the frame's device
// set-up commands: the device manager, the first-start guide and the
// command line's drawing bound to its card.
#pragma once

#include "DeviceSetupHost.h"
#include "String.h"

class CMainFrame;

class CFrameDeviceSetup : public IDeviceSetupHost {
public:
    explicit CFrameDeviceSetup(CMainFrame* frame) : m_pFrame(frame) {}

    // The frame's one host, made on first use.
    static CFrameDeviceSetup& Of(CMainFrame* frame);
    // The device manager, modal.
    static void OnDeviceManageGuide(CMainFrame* frame);
    // While the device configuration is not confirmed: the work-mode prompt,
    // then the device manager on Yes. Not confirmed afterwards, the cards
    // found are used and the search for new network cards stops.
    static void RunFirstStartGuide(CMainFrame* frame);
    // Binds the drawing opened from the command line to the card named there.
    static int AssocDocToDev(CMainFrame* frame, const CString& path, const CString& devId);

    CMarkMgr* GetSetupMarkMgr() override;
    DevSetMap& LastUsbSet() override { return m_mapUsbDevPath; }
    DevSetMap& LastNetSet() override { return m_mapNetDevIp; }
    int ConnectedCount() override;
    void CloseDevices() override;
    void ReopenDevices() override;
    void DeviceSetupStored(bool changed) override;

private:
    CMainFrame* m_pFrame;
    DevSetMap m_mapUsbDevPath;
    DevSetMap m_mapNetDevIp;
};
