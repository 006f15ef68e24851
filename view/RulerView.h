// CRulerView: a ruler beside the drawing view (horizontal above it,
// vertical to its left) with ticks and labels in drawing units that follow
// the view's zoom and scroll state, and a thin marker that follows the mouse.
#pragma once

#include <vector>

#include "OrvCADView.h"
#include "View.h"

struct tagRulerTick {
    int nPos = 0;      // pixels along the ruler
    int nLength = 0;   // 8 major, 6 middle, 4 minor
    CString strLabel;  // major ticks only
};

class CRulerView : public CView {
    DECLARE_DYNCREATE(CRulerView)
public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override {}
    void UpdateRulersInfo(const tagRulerInfo& info, int nBorderWidth, int nBorderHeight);

    // Drawing units between two minor ticks at scale s (0: nothing drawn).
    static double UnitStep(float s);
    // Ticks of a ruler: visible length L, drawn length along the ruler.
    static std::vector<tagRulerTick> ComputeTicks(bool bHorizontal, const tagRulerInfo& info, int nDrawnLength,
                                                  int nVisibleLength);

    int m_nRulerType = 1;  // 1 horizontal, 0 vertical
    CPoint m_ptMarker;

private:
    tagRulerInfo m_info;
    int m_nBorderWidth = 0, m_nBorderHeight = 0;
};

// CRulerCornerView: the blank square where the two rulers meet.
class CRulerCornerView : public CView {
    DECLARE_DYNCREATE(CRulerCornerView)
public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override {}
};
