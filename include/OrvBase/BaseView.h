// CBaseView: the base of the system's views. It keeps the zoom state of the
// drawing area (scale, scroll offsets, origin correction, the drawing point
// at the client centre) with the conversions between device pixels and
// drawing units (millimetres, y up), the references to the drawing settings,
// and the current tool of the drawing view. Without a derived view it paints
// the work area and the document's shapes fitted into the window.
#pragma once

#include <memory>

#include "GdiplusTypes.h"
#include "Point.h"
#include "ScrollView.h"
#include "ShapePoint.h"

class CBaseDoc;
class CBaseFrame;
class CBaseTool;
class CPickTool;
namespace Gdiplus {
class Graphics;
}

class CBaseView : public CScrollView {
    DECLARE_DYNCREATE(CBaseView)
public:
    CBaseView();
    ~CBaseView() override;

    CBaseDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    // Paints a width x height pixel area: background, work area, shapes.
    void DrawAll(Gdiplus::Graphics* g, int width, int height) const;
    // Pixels per millimetre at that size (the work area and a margin fit).
    double GetScale(int width, int height) const;

    // Conversions under the zoom mapping (client size from the window, or
    // the size set with SetClientSize where there is no window).
    tagPOINTF DP2LP(const POINT& p) const;
    CPoint LP2DP(const tagPOINTF& d) const;
    // The viewport origin: where drawing point (0, 0) lies in the client.
    void GetViewportOrigin(double& x, double& y) const;
    // The client area in drawing units (x, y of the top edge, width, height).
    void UpdateClientRectF();
    Gdiplus::RectF GetClientRectF() const { return m_rcfClient; }
    SIZE GetClientSize() const;
    // Fixes the client size for conversions (views without a window, tests).
    void SetClientSize(int cx, int cy) { m_sizeClient = SIZE{cx, cy}; }

    virtual BOOL HasSelectedTracker() { return FALSE; }
    virtual BOOL HasSelectedShape() { return FALSE; }
    virtual void SaveViewImage(const CString& path, int nWhole)
    {
        (void)path;
        (void)nWhole;
    }
    virtual void SetPickState() {}
    // After a new (bOpened false) or opened drawing: fit the work area (or
    // the larger drawing) into the window once the window has its size.
    virtual void FitNewDrawing(bool bOpened) { (void)bOpened; }
    // Repaints the window; code 1 after node editing ends.
    virtual void PaintWindow(int nCode)
    {
        (void)nCode;
        Invalidate(TRUE);
    }

    // Zoom state.
    float m_fZoomScale = 4.0f;  // device pixels per drawing unit
    int m_bZoomMode = 0;
    SIZE m_sizeExtent{40000, 40000};
    CPoint m_ptScrollOffset;
    CPoint m_ptOrigin;
    tagPOINTF m_ptfCenter;
    CPoint m_ptDragStart, m_ptDragCurrent;
    tagPOINTF m_ptfDragStart, m_ptfDragCurrent;
    int m_nViewMode = 1;
    int m_bWheelZoom = 1;
    CBaseFrame* m_pFrame = nullptr;  // not owned
    Gdiplus::RectF m_rcfClient;

    // Drawing state of the drawing view.
    Gdiplus::RectF m_rcfWorkArea;
    int m_nToolState = 0;
    int m_bEditLocked = 0;
    // Non-zero while the view is in an operation that a new, opened or saved
    // document must not interrupt (a held press, a mark waiting for its
    // operator); a count, as such operations may overlap.
    int m_bBusy = 0;
    int m_bNodeOverlay = 0;
    // References to the drawing settings (the system parameters' by default).
    int *m_pbShowGrid, *m_pbShowGuides, *m_pbSnapGrid, *m_pbSnapGuide, *m_pbSnapObject;
    float* m_pfGridSpacing;
    DWORD *m_pclrBackground, *m_pclrGrid, *m_pclrWorkArea, *m_pclrCross, *m_pclrGuide;
    int m_nSnapResult = 0;
    std::unique_ptr<CBaseTool> m_pCurTool;
    std::unique_ptr<CPickTool> m_pPickTool;
    int m_nLastCmdKind = 1;
    int m_nMenuToolKind = 0;
    int m_nSavedCmdKind = 1;
    tagPOINTF m_ptfDown, m_ptfUp;
    int m_bTrackerShown = 0;
    int m_bPickToolPressed = 0;
    int m_nRedrawState = 0;

private:
    SIZE m_sizeClient{0, 0};
};
