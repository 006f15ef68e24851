// DrawAxisLine: a horizontal or vertical line cut to the painter's device
// first. Grid, cross and guide lines reach far beyond the window at high
// zoom, and a dotted pen would otherwise lay out every dash of them.
#pragma once

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

inline void DrawAxisLine(QPainter& p, int x0, int y0, int x1, int y1)
{
    const QPaintDevice* d = p.device();
    if (!d)
        return;
    const int w = d->width() + 2, h = d->height() + 2;
    if (y0 == y1) {
        if (y0 < -2 || y0 > h)
            return;
        x0 = std::clamp(x0, -2, w);
        x1 = std::clamp(x1, -2, w);
    } else if (x0 == x1) {
        if (x0 < -2 || x0 > w)
            return;
        y0 = std::clamp(y0, -2, h);
        y1 = std::clamp(y1, -2, h);
    }
    p.drawLine(x0, y0, x1, y1);
}
