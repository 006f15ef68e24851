/*
 * Keeps the state of a shape being drawn: ShowBand previews a path in the host, while Cancel and
 * Finish end the drawing and take the band away. Finish also moves the shape to the host.
 */
#include "SketchTool.h"

#include <cmath>

CSketchTool::~CSketchTool()
{
    // A tool replaced mid-shape leaves no band behind.
    if (m_bDrawing && m_pHost)
        m_pHost->ShowRubberBand(nullptr);
}

void CSketchTool::OnRButtonDown(UINT, const tagPOINTF&, const POINT&)
{
    Cancel();
}

BOOL CSketchTool::OnKeyDown(UINT nChar)
{
    if (nChar != VK_ESCAPE || !m_bDrawing)
        return FALSE;
    Cancel();
    return TRUE;
}

void CSketchTool::Cancel()
{
    if (!m_bDrawing)
        return;
    m_bDrawing = false;
    if (m_pHost)
        m_pHost->ShowRubberBand(nullptr);
}

void CSketchTool::ShowBand(const QPainterPath& path)
{
    if (m_pHost)
        m_pHost->ShowRubberBand(&path);
}

void CSketchTool::Finish(std::unique_ptr<CBaseShape> shape)
{
    m_bDrawing = false;
    if (!m_pHost)
        return;
    m_pHost->ShowRubberBand(nullptr);
    if (shape)
        m_pHost->AddDrawnShape(std::move(shape));
}

bool CSketchTool::IsClick(const tagPOINTF& a, const tagPOINTF& b) const
{
    // Two pixels on each axis: 0.1 at a pixel size of 0.05, or 0.02 without a host.
    const double tol = 2 * (m_pHost ? m_pHost->GetPixelSize() : 0.01);
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}
