/*
 * Paints the rulers from a copy of the drawing view's state. UpdateRulersInfo stores that state
 * and asks for a repaint, of the whole ruler or just of the marker's strips; OnDraw then has
 * ComputeTicks work out the ticks, spaced by UnitStep, and draws them with their labels and the
 * marker. Nothing is kept between paints but the state, the marker and the border sizes.
 */
#include "RulerView.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "DC.h"

IMPLEMENT_DYNCREATE(CRulerView, CView)
IMPLEMENT_DYNCREATE(CRulerCornerView, CView)

double CRulerView::UnitStep(float s)
{
    struct Row {
        float from;
        double step;
    };
    static const Row kRows[] = {{5000, 0.0005}, {3000, 1.0 / 1200}, {2000, 0.001}, {1000, 0.0025}, {600, 0.0025},
                                {300, 0.005},   {150, 0.01},        {80, 0.025},   {40, 0.05},     {15, 0.125},
                                {10, 0.25},     {4, 0.5},           {2, 1},        {1, 2},         {0.5f, 5},
                                {0.2f, 10},     {0.1f, 20},         {0.05f, 50}};
    // The rows go from large to small, so the first match is the closest bound at or below s.
    // Scale 1 gives step 2: ticks 4 pixels apart, labelled ones 40. Below 0.05 nothing matches and
    // the ruler has no ticks.
    for (const Row& r : kRows)
        if (s >= r.from)
            return r.step;
    return 0;
}

std::vector<tagRulerTick> CRulerView::ComputeTicks(bool bHorizontal, const tagRulerInfo& info, int nDrawnLength,
                                                   int nVisibleLength)
{
    std::vector<tagRulerTick> ticks;
    const float s = info.fScale;
    const double e = UnitStep(s);
    if (e <= 0)
        return ticks;
    const int shift = bHorizontal ? info.ptOffset.x + info.ptOrigin.x : info.ptOffset.y + info.ptOrigin.y;
    const int L = nVisibleLength;
    // Ticks are tested about the middle of the band, from -L/2 to L/2, but placed from its start:
    // hence the half length added here.
    const int base = shift + L / 2;  // position 0 of the ruler
    const long long n = nDrawnLength / 20;
    // From scale 600 up labelled ticks are 0.05 units apart or closer, too close for one decimal.
    const wchar_t* fmt = s < 500 ? L"%5.1f" : L"%5.2f";
    struct Kind {
        int step, len;
        long long count;
    };
    // The counts make up for the steps (20 * n = 10 * 2n = 2 * 10n), so all three kinds reach
    // equally far from zero.
    const Kind kinds[] = {{20, 8, n}, {10, 6, 2 * n}, {2, 4, 10 * n}};
    for (const Kind& k : kinds) {
        const double unit = k.step * double(s) * e;  // pixels between two ticks of this kind
        for (int sign : {1, -1}) {
            // The pass below zero starts its labelled ticks at 1, so that zero is labelled once.
            long long i = (sign < 0 && k.step == 20) ? 1 : 0;
            // Jump straight to the first tick inside the band.
            const double first = (sign > 0 ? (-L / 2.0 - shift) : (shift - L / 2.0)) / unit;
            // Rounding may land one tick outside the band, never past the first inside. With L =
            // 400, shift = -1000 and unit = 40, i starts at 20, where t = -200 is skipped; 21
            // gives position 40.
            if (double(i) < first)
                i = std::llround(first);
            for (; i <= k.count; ++i) {
                const double r = sign * double(i) * unit;
                const double t = shift + r;
                // Going up, t grows: ticks before the band are skipped and the first beyond it
                // ends the pass. Going down it is the other way round.
                if (t <= -L / 2.0) {
                    if (sign > 0)
                        continue;
                    break;
                }
                if (t >= L / 2.0) {
                    if (sign > 0)
                        break;
                    continue;
                }
                tagRulerTick tick;
                tick.nPos = int(std::lround(base + r));
                tick.nLength = k.len;
                if (k.step == 20) {
                    // + 0.0 turns the vertical ruler's -0 into 0, which prints without a sign.
                    const double value = (bHorizontal ? r / s : -(r / s)) + 0.0;
                    tick.strLabel.Format(fmt, value);
                }
                ticks.push_back(tick);
            }
        }
    }
    return ticks;
}

void CRulerView::UpdateRulersInfo(const tagRulerInfo& info, int nBorderWidth, int nBorderHeight)
{
    m_info = info;
    m_nBorderWidth = nBorderWidth;
    m_nBorderHeight = nBorderHeight;
    QWidget* w = GetWidget();
    // Kind 3 is a mouse move: the ticks stand, so only the marker is repainted. Other kinds leave
    // the marker where it was.
    if (info.nKind != 3) {
        Invalidate(TRUE);
        return;
    }
    const int old = m_nRulerType ? m_ptMarker.x : m_ptMarker.y;
    if (m_nRulerType)
        m_ptMarker.x = info.ptCursor.x;
    else
        m_ptMarker.y = info.ptCursor.y;
    if (!w)
        return;
    // The strip at the old place wipes the line there, the one at the new place draws it; each has
    // a pixel to spare on both sides.
    for (int at : {old, m_nRulerType ? m_ptMarker.x : m_ptMarker.y})
        w->update(m_nRulerType ? QRect(at - 1, 0, 3, w->height()) : QRect(0, at - 1, w->width(), 3));
}

void CRulerView::OnDraw(CDC* pDC)
{
    QPainter* p = pDC ? pDC->GetPainter() : nullptr;
    if (!p || !p->device())
        return;
    const int W = p->device()->width(), H = p->device()->height();
    p->fillRect(0, 0, W, H, Qt::white);
    const bool horizontal = m_nRulerType == 1;
    const int visible = horizontal ? W - m_nBorderWidth : H - m_nBorderHeight;
    const int drawn = int(std::trunc(double(horizontal ? m_info.sizeExtent.cx : m_info.sizeExtent.cy) * m_info.fScale));
    p->setPen(QPen(Qt::black, 0));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(10);
    p->setFont(font);
    const QFontMetrics metrics(font);
    const int length = horizontal ? W : H;
    for (const tagRulerTick& t : ComputeTicks(horizontal, m_info, drawn, visible)) {
        if (horizontal)
            p->drawLine(t.nPos, H - t.nLength, t.nPos, H);
        else
            p->drawLine(W - t.nLength, t.nPos, W, t.nPos);
        if (t.strLabel.IsEmpty())
            continue;
        const QString label = QString::fromWCharArray((LPCTSTR)t.strLabel).trimmed();
        // A label the ruler's end cuts would read as another number.
        const int half = (metrics.horizontalAdvance(label) + 1) / 2;
        if (t.nPos - half < 0 || t.nPos + half > length)
            continue;
        if (horizontal) {
            p->drawText(QRect(t.nPos - 30, 0, 60, H - 6), Qt::AlignHCenter | Qt::AlignTop, label);
        } else {
            // Turned by -90 degrees about the tick, x runs up the ruler and y across it, so the
            // horizontal ruler's rectangle centres the label here too. The next tick needs the
            // transform restored.
            p->save();
            p->translate(0, t.nPos);
            p->rotate(-90);
            p->drawText(QRect(-30, 0, 60, W - 6), Qt::AlignHCenter | Qt::AlignTop, label);
            p->restore();
        }
    }
    // The mouse marker.
    p->setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    if (horizontal && m_ptMarker.x > 0)
        p->drawLine(m_ptMarker.x, 0, m_ptMarker.x, H);
    else if (!horizontal && m_ptMarker.y > 0)
        p->drawLine(0, m_ptMarker.y, W, m_ptMarker.y);
}

void CRulerCornerView::OnDraw(CDC* pDC)
{
    if (QPainter* p = pDC ? pDC->GetPainter() : nullptr; p && p->device())
        p->fillRect(0, 0, p->device()->width(), p->device()->height(), Qt::white);
}
