// CZoomView: the zoomable, scrollable view between the base view and the
// drawing view: the zoom scale within the frame's limits, the drawing point
// kept at the client centre, scroll steps, panning (view mode 100 or the
// middle button), the zoom box (view mode 101) and fitting a rectangle of
// the drawing into the window.
#pragma once

#include <QTransform>

#include "BaseView.h"

// View modes of the zoom view beside the tool kinds.
#define VIEW_MODE_PAN 100
#define VIEW_MODE_ZOOMBOX 101

// Scroll request codes of the scroll messages.
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#endif

class CZoomView : public CBaseView {
    DECLARE_DYNCREATE(CZoomView)
public:
    CZoomView();

    // Clamps scale to the frame's limits, applies it about m_ptfCenter and
    // shows the ratio in the status bar. The caller refreshes the view.
    void SetZoomScale(float scale);
    // The mapping shapes are painted with: drawing units to client pixels.
    QTransform GetMapping() const;
    // Fits drawing rectangle r (top-based) into device rectangle target;
    // 1 done, -1 nothing to fit.
    int ZoomToRect(const Gdiplus::RectF& r, const RECT& target);
    // Fits all shapes of the document.
    void ZoomAll();
    int ZoomToBox();
    int PanByDrag();
    // Scroll requests: code as the scroll messages, range max and track
    // position of the bar for the thumb codes.
    void OnHScroll(UINT nSBCode, int nTrackPos, int nRangeMax);
    void OnVScroll(UINT nSBCode, int nTrackPos, int nRangeMax);
    // Scroll position the last request left (the bars' value).
    POINT GetScrollPos() const { return m_ptScrollPos; }

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetCursor();
    // One zoom step in or out (the drawing view's zoom commands).
    virtual void OnZoomIn() {}
    virtual void OnZoomOut() {}

    // The zoom ratio one step in or out from ratio r (43 steps, 0.001 to 2000).
    static double NextZoomRatio(float r);
    static double PrevZoomRatio(float r);
    // Text of the zoom pane: "<IDS_ZOOM_SCALE>:<ratio>".
    CString FormatZoomText() const;
    float GetBaseScale() const;
    float GetMinZoom() const;
    float GetMaxZoom() const;

    // Pan or zoom box: the mouse belongs to the zoom view.
    bool InZoomMode() const { return m_nViewMode == VIEW_MODE_PAN || m_nViewMode == VIEW_MODE_ZOOMBOX; }

    int m_nLastHScrollCode = 8;
    // Rubber band of the zoom box in device pixels (empty when none).
    RECT m_rcZoomBand{0, 0, 0, 0};

protected:
    // The wait between two pan repaints (15 ms); tests shorten it.
    unsigned m_nPanRepaintMs = 15;
    POINT m_ptScrollPos{20000, 20000};
    // Calls of SetZoomScale, so a zoom chosen is seen even when it is the old value.
    unsigned m_nZoomSets = 0;

private:
    // The origin correction that puts m_ptfCenter at the client centre.
    void UpdateOrigin();
    void ScrollStep(bool horizontal, UINT code, int nTrackPos, int nRangeMax);
    // Last pan repaint and offsets, per view.
    qint64 m_nLastPanTick = 0;
    CPoint m_ptLastPanOffset;
};
