// CScrollView: a view larger than its window, with scroll bars; OnDraw
// paints in document coordinates (the scroll offset is applied before).
#pragma once

#include "View.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = SIZE{0, 0},
                        const SIZE& sizeLine = SIZE{0, 0});
    SIZE GetTotalSize() const { return m_totalLog; }
    POINT GetScrollPosition() const;
    void ScrollToPosition(POINT pt);

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    SIZE m_totalLog{0, 0};
};
