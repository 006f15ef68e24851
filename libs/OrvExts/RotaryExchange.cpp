/*
 * Moves the rotary settings between dialog controls and parameters, the way depending on the
 * exchange object.
 */
#include "RotaryExchange.h"

#include "ExtMarkIds.h"

void DirectionExchange(CDataExchange* pDX, int& direction)
{
    // The list uses 0 and 1, the parameter 1 and -1; a stored 0 becomes 1.
    int reverse = direction < 0 ? 1 : 0;
    DDX_CBIndex(pDX, IDC_EXT_DIRECTION, reverse);
    direction = reverse == 1 ? -1 : 1;
}

void AxisDirectionExchange(CDataExchange* pDX, int& axis, int& direction)
{
    DDX_CBIndex(pDX, IDC_EXT_AXIS, axis);
    DirectionExchange(pDX, direction);
}

void RotaryExchange(CDataExchange* pDX, tagRotaryPar& par)
{
    DDX_Text(pDX, IDC_EXT_DIAMETER, par.dDiameter);
    DDV_MinMaxDouble(pDX, par.dDiameter, 1.0, 2000.0);
    AxisDirectionExchange(pDX, par.nAxis, par.nDirection);
}
