/*
 * Makes a polyline from the path's points, and lets the next point be typed in a dialog that
 * starts at the last one; a cancelled dialog adds nothing.
 */
#include "PolyLineTool.h"

#include "DlgInputPoint.h"
#include "PolyLine.h"

std::unique_ptr<CBaseShape> CPolyLineTool::MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const
{
    if (pts.size() < 2)
        return nullptr;
    return std::make_unique<CPolyLine>(pts, closed);
}

bool CPolyLineTool::InputPoint()
{
    CDlgInputPoint dlg;
    if (!GetPoints().empty())
        dlg.m_pt = GetPoints().back();
    if (dlg.DoModal() != IDOK)
        return false;
    AddPoint(dlg.m_pt);
    return true;
}
