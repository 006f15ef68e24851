/*
 * Hosts a drawing view in a Qt scroll area and turns scroll-bar activity into Windows-style scroll
 * requests. The bars' signals reach the view's OnScrollBar with an SB_ code; except while a thumb
 * is dragged, the position it returns goes back to the bar through Settle. m_nExpected holds, for
 * each bar, the value already agreed with the view, so that OnValueChanged can tell a change made
 * elsewhere. Painting is left to the view too.
 */
#include "ViewWidget.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

#include "OrvCADView.h"
#include "ZoomView.h"

CViewWidget::CViewWidget(COrvCADView* view, QWidget* parent) : QAbstractScrollArea(parent), m_pView(view)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before a paint, so what paintEvent draws has to cover it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::ArrowCursor);
    for (bool h : {true, false}) {
        QScrollBar* bar = Bar(h);
        // A dragged thumb reports through sliderMoved; its value comes when let go.
        bar->setTracking(false);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, h](int a) { OnAction(h, a); });
        connect(bar, &QAbstractSlider::sliderMoved, this, [this, h](int p) { OnSliderMoved(h, p); });
        connect(bar, &QAbstractSlider::valueChanged, this, [this, h](int v) { OnValueChanged(h, v); });
    }
}

QScrollBar* CViewWidget::Bar(bool horizontal) const
{
    return horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void CViewWidget::SetScrollSizes(SIZE extent, SIZE page, SIZE line)
{
    for (bool h : {true, false}) {
        QScrollBar* bar = Bar(h);
        const int total = h ? extent.cx : extent.cy, pg = h ? page.cx : page.cy;
        const QSignalBlocker quiet(bar);  // a clamped value is no request
        // With an extent of 1000 and a page of 300 the range is 0 to 700; a page larger than the
        // extent gives 0 to 0.
        bar->setRange(0, std::max(0, total - pg));
        bar->setPageStep(std::max(1, pg));
        bar->setSingleStep(std::max(1, int(h ? line.cx : line.cy)));
        m_nExpected[h] = bar->value();
    }
}

void CViewWidget::SetScrollPositions(POINT pos)
{
    for (bool h : {true, false}) {
        QScrollBar* bar = Bar(h);
        // A thumb held by the user keeps its place; setting it here would pull it from under the
        // mouse.
        if (bar->isSliderDown())
            continue;
        m_nExpected[h] = std::clamp(int(h ? pos.x : pos.y), bar->minimum(), bar->maximum());
        const QSignalBlocker quiet(bar);
        bar->setValue(m_nExpected[h]);
    }
}

void CViewWidget::Settle(bool horizontal, int pos)
{
    QScrollBar* bar = Bar(horizontal);
    // Noted before the bar moves, so that the valueChanged that follows finds its value expected
    // and asks the view nothing.
    m_nExpected[horizontal] = std::clamp(pos, bar->minimum(), bar->maximum());
    bar->setSliderPosition(m_nExpected[horizontal]);
}

void CViewWidget::OnAction(bool horizontal, int action)
{
    QScrollBar* bar = Bar(horizontal);
    UINT code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            // Moves while held arrive through sliderMoved; this is the thumb let go.
            if (bar->isSliderDown())
                return;
            code = SB_THUMBPOSITION;
            break;
        default:
            return;
    }
    // Qt has moved the slider position by now but not yet the value, which it takes from that
    // position after this signal; Settle can thus still correct where the bar ends up.
    Settle(horizontal, m_pView->OnScrollBar(horizontal, code, bar->sliderPosition()));
}

void CViewWidget::OnSliderMoved(bool horizontal, int pos)
{
    m_pView->OnScrollBar(horizontal, SB_THUMBTRACK, pos);
    m_nExpected[horizontal] = pos;
}

void CViewWidget::OnValueChanged(bool horizontal, int value)
{
    // A value set without a request (the bar's own menu): a thumb position.
    if (value != m_nExpected[horizontal])
        Settle(horizontal, m_pView->OnScrollBar(horizontal, SB_THUMBPOSITION, value));
}

void CViewWidget::paintEvent(QPaintEvent*)
{
    if (CWnd::FromWidget(this) != m_pView)
        return;
    {
        QPainter p(viewport());
        m_pView->PaintBuffered(p);
        m_pView->DrawOverlays(p);
    }
    // Comes after the block above, whose end closes the painter.
    m_pView->SyncScrollBars();
}

void CViewWidget::keyPressEvent(QKeyEvent* e)
{
    // Bypasses QAbstractScrollArea's handler, which would scroll the bars on arrow and page keys.
    QWidget::keyPressEvent(e);
}

void CViewWidget::wheelEvent(QWheelEvent* e)
{
    QWidget::wheelEvent(e);
}
