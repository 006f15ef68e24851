// CDlgPreview: the marking-path preview. A black window over the screen
// shows the document's paths in marking order, all red, then retraces them
// segment by segment in cyan at the chosen speed; slower, play/pause, stop,
// faster and quit buttons along the bottom left. The animation runs on the
// UI thread's timer; its state (segment, delay, running/paused/stopped/
// finished) is the run's (kvt::preview::State).
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "DialogEx.h"
#include "PreviewPlayer.h"

#define IDD_DLG_PREVIEW 238
#define IDC_BTN_PREVIEW 1065
#define IDC_BTN_PAUSE 1066
#define IDC_BTN_STOP 1067
#define IDC_BTN_SPEEDUP 1068
#define IDC_BTN_SPEEDDOWN 1069
#define IDC_BTN_QUIT 1070
#define ID_TIMER_PREVIEW_LOOK 1
#define ID_TIMER_PREVIEW_STEP 2

class CPreviewCanvas;
class QImage;

class CDlgPreview : public CDialogEx {
    DECLARE_DYNAMIC(CDlgPreview)
public:
    // points: the paths to show (BuildPreviewPaths), copied.
    explicit CDlgPreview(const std::vector<tagPreviewPoint>& points, CWnd* pParent = nullptr);
    ~CDlgPreview() override;
    BOOL OnInitDialog() override;

    void OnPreview();
    void OnPause();
    void OnStop();
    void OnSpeedUp();
    void OnSpeedDown();
    void OnQuit();

    bool IsRunning() const { return m_bRunning != 0; }
    const std::vector<tagPreviewPoint>& GetPoints() const { return m_vecPoints; }
    // The picture as shown; null before the window exists.
    const QImage* GetImage() const;

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    void OnCancel() override;
    void OnOK() override {}
    DECLARE_MESSAGE_MAP()

private:
    void ShowPlayIcon(bool bPlay);
    // The segments a full redraw shows cyan: those before this one.
    int CyanBefore() const;
    void Redraw();
    void LayoutButtons(int cx, int cy);

    std::vector<tagPreviewPoint> m_vecPoints;
    int m_bRunning = 0;
    int m_nNext = 1;                     // the segment the next step looks from
    QPointer<CPreviewCanvas> m_pCanvas;  // child of the dialog's widget, gone with it
};
