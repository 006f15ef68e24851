// COrvCADView: guide lines pulled out of the rulers, and snapping of the
// cursor's drawing point to object points, guide lines and the grid.
#include <QWidget>
#include <cmath>

#include "AxisLine.h"
#include "BaseDoc.h"
#include "BaseFrame.h"
#include "OrvCADView.h"

namespace {
// The strips beside the rulers where a press makes a guide, pixels.
constexpr int kGuideStrip = 10;
// Grab distance of a guide, pixels.
constexpr int kGuideGrab = 4;
// A guide dropped this close to the ruler, or as far past the far edge, goes.
constexpr int kGuideDrop = 6;
}  // namespace

// Starts a guide drag and returns true when it takes the press. A press in an edge strip appends a
// guide and makes the new last index the drag index, which GuideMove and GuideDrop then work on.
// The left strip is tested first, so a press at pixel (5, 5) makes a vertical guide.
bool COrvCADView::GuidePress(CPoint p)
{
    if (p.x < kGuideStrip) {
        m_vecVGuides.push_back(DP2LP(POINT{p.x + 2, p.y}).x);
        m_nDragVGuide = int(m_vecVGuides.size()) - 1;
        m_nDragHGuide = -1;
        SetFrameRedraw();
        Redraw();
        return true;
    }
    if (p.y < kGuideStrip) {
        m_vecHGuides.push_back(DP2LP(POINT{p.x, p.y + 2}).y);
        m_nDragHGuide = int(m_vecHGuides.size()) - 1;
        m_nDragVGuide = -1;
        SetFrameRedraw();
        Redraw();
        return true;
    }
    // Existing guides can be grabbed only with tool kinds 1 and 2 and an empty selection;
    // otherwise the press is left to the caller. New guides from the strips, handled above, have
    // no such condition.
    const int k = GetToolKind();
    const CBaseDoc* doc = GetDocument();
    if ((k != 1 && k != 2) || (doc && !doc->GetSelection().empty()))
        return false;
    // Distances are compared in pixels, so the grab width stays the same at every zoom: 3 pixels
    // off grabs, 4 does not. Where two guides cross, the vertical one wins because its list is
    // searched first.
    for (size_t i = 0; i < m_vecVGuides.size(); ++i)
        if (std::abs(LP2DP(tagPOINTF{m_vecVGuides[i], 0}).x - p.x) < kGuideGrab) {
            m_nDragVGuide = int(i);
            return true;
        }
    for (size_t i = 0; i < m_vecHGuides.size(); ++i)
        if (std::abs(LP2DP(tagPOINTF{0, m_vecHGuides[i]}).y - p.y) < kGuideGrab) {
            m_nDragHGuide = int(i);
            return true;
        }
    return false;
}

// Sets the cursor shape first, then moves the dragged guide. p is in pixels and serves the hit
// tests; d is the drawing point that becomes the guide's new position. Returns true only if a
// guide was moved.
bool COrvCADView::GuideMove(UINT nFlags, CPoint p, const tagPOINTF& d)
{
    const int k = GetToolKind();
    QWidget* w = GetClientWidget();
    if ((k == 1 || k == 2) && w) {
        bool over = false;
        for (float g : m_vecVGuides)
            if (std::abs(LP2DP(tagPOINTF{g, 0}).x - p.x) < kGuideGrab) {
                w->setCursor(Qt::SplitHCursor);
                over = true;
                break;
            }
        if (!over)
            for (float g : m_vecHGuides)
                if (std::abs(LP2DP(tagPOINTF{0, g}).y - p.y) < kGuideGrab) {
                    w->setCursor(Qt::SplitVCursor);
                    over = true;
                    break;
                }
        if (!over && p.x < kGuideStrip)
            w->setCursor(Qt::SizeHorCursor);
        else if (!over && p.y < kGuideStrip)
            w->setCursor(Qt::SizeVerCursor);
    }
    // Without any button or key flag this is plain hovering. The test must stay below the cursor
    // code, or the cursor would no longer change over guides and strips.
    if (nFlags == 0)
        return false;
    // The range check keeps an index beyond the list from being written through; such a move falls
    // through to the horizontal test.
    if (m_nDragVGuide >= 0 && m_nDragVGuide < int(m_vecVGuides.size())) {
        m_vecVGuides[size_t(m_nDragVGuide)] = d.x;
        SetFrameRedraw();
        Redraw();
        return true;
    }
    if (m_nDragHGuide >= 0 && m_nDragHGuide < int(m_vecHGuides.size())) {
        m_vecHGuides[size_t(m_nDragHGuide)] = d.y;
        m_bBackValid = false;
        Redraw();
        return true;
    }
    return false;
}

// Ends a drag by deleting a guide released outside the kept range. With a client width of 800, a
// vertical guide goes at x = 5 or x = 806 and stays at x = 6 or x = 805.
void COrvCADView::GuideDrop(CPoint p)
{
    const SIZE c = GetClientSize();
    if (m_nDragVGuide >= 0) {
        if ((p.x < kGuideDrop || p.x >= c.cx + kGuideDrop) && m_nDragVGuide < int(m_vecVGuides.size())) {
            m_vecVGuides.erase(m_vecVGuides.begin() + m_nDragVGuide);
            SetFrameRedraw();
            Redraw();
        }
    } else if (m_nDragHGuide >= 0) {
        if ((p.y < kGuideDrop || p.y >= c.cy + kGuideDrop) && m_nDragHGuide < int(m_vecHGuides.size())) {
            m_vecHGuides.erase(m_vecHGuides.begin() + m_nDragHGuide);
            SetFrameRedraw();
            Redraw();
        }
    }
}

void COrvCADView::DrawGuideLines(QPainter& p, int cx, int cy)
{
    // Guides are hidden together with a dense grid: a spacing of 10 at zoom 0.25 gives 2.5, so
    // nothing is drawn.
    if (!(*m_pfGridSpacing * m_fZoomScale > 3))
        return;
    // The pixel distance from the given centre to a far drawing point sets the half length of the
    // lines, so they grow with the zoom.
    const CPoint C = LP2DP(tagPOINTF{float(cx), float(cy)});
    const CPoint E = LP2DP(tagPOINTF{20000, 20000});
    const int ey = std::abs(E.y - C.y), ex = std::abs(C.x - E.x);
    // The colour holds red in its low byte, then green, then blue. Width 0 is Qt's cosmetic pen,
    // one pixel wide under any transform.
    p.setPen(
        QPen(QColor(int(*m_pclrGuide & 0xFF), int((*m_pclrGuide >> 8) & 0xFF), int((*m_pclrGuide >> 16) & 0xFF)), 0));
    for (float g : m_vecVGuides) {
        const int x = LP2DP(tagPOINTF{g, g}).x;
        DrawAxisLine(p, x, C.y + ey, x, C.y - ey);
    }
    for (float h : m_vecHGuides) {
        const int y = LP2DP(tagPOINTF{h, h}).y;
        DrawAxisLine(p, C.x - ex, y, E.x, y);
    }
}

// Moves q in place. View modes that do not snap return -1 before q is touched.
int COrvCADView::SnapPoint(tagPOINTF& q)
{
    const int m = m_nViewMode;
    const bool snaps = (m >= 0 && m <= 8) || m == 11 || (m >= 15 && m <= 18) || m == 129;
    if (!snaps)
        return -1;
    const float spacing = *m_pfGridSpacing;
    const float half = spacing * 0.5f;
    // Six pixels expressed in drawing units, for example 3 units at zoom 2.
    const double objTol = 6.0 / m_fZoomScale;
    Gdiplus::RectF R;
    if (!GetSelectionRect(R))
        R = Gdiplus::RectF();
    if (m_bPickToolPressed && m_pPickTool && m_pPickTool->GetHitTrackermsg() <= 3)
        return 0;
    CBaseDoc* doc = GetDocument();
    if (*m_pbSnapObject && doc && !doc->GetShapeVector().empty()) {
        bool found = false;
        std::vector<tagPOINTF> pts;
        for (CBaseShape* s : doc->GetShapeVector()) {
            if (!s)
                continue;
            s->SetDocView(doc, this);
            pts.clear();
            s->GetSnapPoint(pts);
            for (const tagPOINTF& sp : pts) {
                const double dx = std::fabs(double(q.x) - sp.x), dy = std::fabs(double(q.y) - sp.y);
                if (dx <= objTol && dy <= objTol && dx + dy < 9999) {
                    q = sp;
                    found = true;
                }
            }
        }
        // Object points take precedence: a hit returns before guides and grid are considered.
        if (found)
            return 1;
    }
    // This also keeps a zero grid spacing away from the divisions below.
    if (!(*m_pbSnapGuide || *m_pbSnapGrid) || !(spacing * m_fZoomScale > 0.1f))
        return 0;
    std::vector<float> X, Y;
    if (*m_pbSnapGuide) {
        // Each guide offers three positions, so that a selection centred on q can align its edges
        // as well as its centre. A guide at 100 with a selection 40 wide gives 80, 100 and 120;
        // without a selection all three are 100.
        for (float g : m_vecVGuides)
            X.insert(X.end(), {g - R.Width * 0.5f, g, g + R.Width * 0.5f});
        for (float h : m_vecHGuides)
            Y.insert(Y.end(), {h - R.Height * 0.5f, h, h + R.Height * 0.5f});
    }
    if (*m_pbSnapGrid) {
        // The cast truncates toward zero, so the second grid line is taken on the side away from
        // zero. With spacing 5, q.x = 7 gives 5 and 10, and q.x = -7 gives -5 and -10.
        const int mx = int(q.x / spacing), my = int(q.y / spacing);
        X.insert(X.end(), {mx * spacing, float(q.x < 0 ? mx - 1 : mx + 1) * spacing});
        Y.insert(Y.end(), {my * spacing, float(q.y < 0 ? my - 1 : my + 1) * spacing});
    }
    bool snapped = false;
    float best = 99999;
    // Half a grid cell is the reach for guides too, even with grid snapping off. With spacing 5
    // the reach is 2.5, so 7 snaps to 5, which is 2 away, and not to 10.
    for (float c : X) {
        const float d = std::fabs(q.x - c);
        if (d <= half) {
            snapped = true;
            if (d < best) {
                best = d;
                q.x = c;
            }
        }
    }
    // The axes snap independently, so the best distance starts over and y can snap where x did
    // not.
    best = 99999;
    for (float c : Y) {
        const float d = std::fabs(q.y - c);
        if (d < half) {
            snapped = true;
            if (d <= best) {
                best = d;
                q.y = c;
            }
        }
    }
    return snapped && (*m_pbSnapGrid || *m_pbShowGuides) ? 1 : 0;
}
