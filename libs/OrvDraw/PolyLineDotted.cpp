// Dashed form of a polyline.
#include <cmath>

#include "PolyLine.h"

bool CPolyLine::ToDotted(double length, double gap, std::vector<CPolyLine*>& pieces) const
{
    if (!(length > 0) || !(gap > 0))
        return false;
    std::vector<tagPOINTF> pts = m_vecPoints;
    if (m_bClosed && pts.size() > 1)
        pts.push_back(pts.front());
    std::vector<tagPOINTF> dash;
    bool on = true;
    double left = length;  // of the current dash or gap
    double dashLength = 0;
    const auto closeDash = [&] {
        // A dash that would start where the line ends has no length.
        if (dash.size() > 1 && dashLength > 1e-9) {
            auto* piece = new CPolyLine(dash, false);
            piece->SetPen(m_nPen);
            pieces.push_back(piece);
        }
        dash.clear();
        dashLength = 0;
    };
    // A cut on a corner would repeat the corner.
    const auto add = [&](const tagPOINTF& p) {
        if (dash.empty() || dash.back().x != p.x || dash.back().y != p.y)
            dash.push_back(p);
    };
    if (!pts.empty())
        dash.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
        tagPOINTF a = pts[i - 1];
        const tagPOINTF b = pts[i];
        double seg = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        while (seg >= left) {
            // The dash or gap ends inside this segment.
            const double t = left / seg;
            const tagPOINTF cut{float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)};
            add(cut);
            if (on) {
                dashLength += left;
                closeDash();
            }
            a = cut;
            seg -= left;
            on = !on;
            left = on ? length : gap;
        }
        left -= seg;
        if (on) {
            add(b);
            dashLength += seg;
        }
    }
    if (on)
        closeDash();
    return true;
}
