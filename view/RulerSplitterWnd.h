// CRulerSplitterWnd: the 2 x 2 grid of a document window: the corner and
// the two rulers in the first row and column (18 pixels, or 0 when hidden),
// the drawing view in the lower right pane.
#pragma once

#include "SplitterWnd.h"

class CFrameWnd;
struct tagRulerInfo;

class CRulerSplitterWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CRulerSplitterWnd)
public:
    // The grid in parent with the view class of context; false on failure.
    BOOL CreateRulers(CFrameWnd* parent, CCreateContext* context);
    void ShowRulers(BOOL bShow);
    // Hands the view's state to both rulers.
    void SyncRulers(const tagRulerInfo& info);
    bool AreRulersShown() const { return m_bShown; }

private:
    SIZE m_sizeMainBorder{0, 0};
    bool m_bShown = false;
};
