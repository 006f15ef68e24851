/*
 * Makes and finishes a shape on the press itself, without dragging.
 */
#include "PlaceTool.h"

BOOL CPlaceTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    Begin();
    Finish(MakeShape(d));
    return TRUE;
}
