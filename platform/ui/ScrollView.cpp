/*
 * Pairs a view with a Qt scroll area whose bars hold the scroll offset, so the view itself keeps
 * only the total size. Sizes set on the view go to the widget, which recomputes its bars then and
 * at each resize. Painting shifts the painter by the bar values and hands it to the view's OnDraw.
 * Calls from the view to the widget go through the UI-thread helpers.
 */
#include "ScrollView.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>

#include "DC.h"
#include "OnUi.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

namespace {
class CScrollViewWidget : public QAbstractScrollArea {
public:
    CScrollViewWidget(CScrollView* pView, QWidget* parent) : QAbstractScrollArea(parent), m_pView(pView)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
    }
    void SetTotal(SIZE total, SIZE page, SIZE line)
    {
        m_total = total;
        m_page = page;
        m_line = line;
        UpdateBars();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Draws only while this widget still maps back to the view, as OnDraw is called through
        // the raw pointer.
        if (CWnd::FromWidget(this) != m_pView)
            return;
        QPainter painter(viewport());
        painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        CDC dc(&painter);
        m_pView->OnDraw(&dc);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        UpdateBars();
    }

private:
    void UpdateBars()
    {
        const QSize vp = viewport()->size();
        // The range is what does not fit: a total of 1000 in a viewport 300 wide gives 0 to 700,
        // and a total that fits gives 0 to 0.
        horizontalScrollBar()->setRange(0, std::max(0, (int)m_total.cx - vp.width()));
        verticalScrollBar()->setRange(0, std::max(0, (int)m_total.cy - vp.height()));
        horizontalScrollBar()->setPageStep(m_page.cx > 0 ? m_page.cx : std::max(1, vp.width()));
        verticalScrollBar()->setPageStep(m_page.cy > 0 ? m_page.cy : std::max(1, vp.height()));
        // Without a line size a step is a hundredth of the total, at least 1: a total of 1000
        // steps by 10, one of 50 by 1.
        horizontalScrollBar()->setSingleStep(m_line.cx > 0 ? m_line.cx : std::max(1, (int)m_total.cx / 100));
        verticalScrollBar()->setSingleStep(m_line.cy > 0 ? m_line.cy : std::max(1, (int)m_total.cy / 100));
    }
    CScrollView* m_pView;
    SIZE m_total{0, 0}, m_page{0, 0}, m_line{0, 0};
};
}  // namespace

QWidget* CScrollView::CreateWidget(QWidget* pParent)
{
    return new CScrollViewWidget(this, pParent);
}

void CScrollView::SetScrollSizes(int /*nMapMode*/, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_totalLog = sizeTotal;
    kvt::OnUiVoid([&] {
        if (auto* w = dynamic_cast<CScrollViewWidget*>(GetWidget()))
            w->SetTotal(sizeTotal, sizePage, sizeLine);
    });
}

POINT CScrollView::GetScrollPosition() const
{
    return kvt::OnUi<POINT>([&] {
        auto* w = dynamic_cast<QAbstractScrollArea*>(GetWidget());
        return w ? POINT{w->horizontalScrollBar()->value(), w->verticalScrollBar()->value()} : POINT{0, 0};
    });
}

void CScrollView::ScrollToPosition(POINT pt)
{
    kvt::OnUiVoid([&] {
        if (auto* w = dynamic_cast<QAbstractScrollArea*>(GetWidget())) {
            // The bars clamp to their ranges, so a point past the end lands on the last position.
            w->horizontalScrollBar()->setValue(pt.x);
            w->verticalScrollBar()->setValue(pt.y);
            w->viewport()->update();
        }
    });
}
