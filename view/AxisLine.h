// DrawAxisLine: a horizontal or vertical line cut to the painter's device
// first. Grid, cross and guide lines reach far beyond the window at high
// zoom, and a dotted pen would otherwise lay out every dash of them.
#pragma once

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

inline void DrawAxisLine(QPainter& p, int x0, int y0, int x1, int y1)
{
    const QPaintDevice* d = p.device();
    if (!d)
        return;
    const int w = d->width() + 2, h = d->height() + 2;
    int cut = 0;  // pixels cut off the line's start
    if (y0 == y1) {
        if (y0 < -2 || y0 > h)
            return;
        const int from = std::clamp(x0, -2, w);
        cut = std::abs(from - x0);
        x0 = from;
        x1 = std::clamp(x1, -2, w);
    } else if (x0 == x1) {
        if (x0 < -2 || x0 > w)
            return;
        const int from = std::clamp(y0, -2, h);
        cut = std::abs(from - y0);
        y0 = from;
        y1 = std::clamp(y1, -2, h);
    }
    const QPen pen = p.pen();
    if (cut == 0 || pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen) {
        p.drawLine(x0, y0, x1, y1);
        return;
    }
    // The dashes stay where the whole line puts them: a pan scrolls the
    // picture and draws the strips that came in, and these must meet.
    QPen dashed = pen;
    qreal period = 0;
    for (qreal dash : pen.dashPattern())
        period += dash;
    const qreal offset = pen.dashOffset() + cut / std::max<qreal>(1, pen.widthF());
    dashed.setDashOffset(period > 0 ? std::fmod(offset, period) : offset);
    p.setPen(dashed);
    p.drawLine(x0, y0, x1, y1);
    p.setPen(pen);
}
