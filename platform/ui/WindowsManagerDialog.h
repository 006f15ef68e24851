// CWindowsManagerDialog: the windows dialog of an MDI frame. It lists the
// open document frames by title; the selected one can be activated (which
// ends the dialog), its document saved, or the frame closed.
#pragma once

#include <vector>

#include "Dialog.h"

class CMDIChildWnd;
class CMDIFrameWnd;

class CWindowsManagerDialog : public CDialog {
    DECLARE_DYNAMIC(CWindowsManagerDialog)
public:
    enum { IDD = 0xF108, IDC_WINDOWS_LIST = 1001, IDC_ACTIVATE = 1002, IDC_SAVE = 1003, IDC_CLOSE_WINDOW = 1004 };

    explicit CWindowsManagerDialog(CMDIFrameWnd* pMDIFrame);
    BOOL OnInitDialog() override;
    // The frames the list shows, in its order.
    const std::vector<HWND>& GetListedFrames() const { return m_frames; }

protected:
    void OnActivate();
    void OnSave();
    void OnCloseWindow();

    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    CMDIChildWnd* GetSelectedFrame() const;

    CMDIFrameWnd* m_pMDIFrame;  // not owned
    std::vector<HWND> m_frames;
};
