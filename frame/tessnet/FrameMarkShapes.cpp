// The marking manager's link to the drawing library's shapes, for the
// program only (the frame's tests mark without it).
#include "FrameCalls.h"
#include "MarkShapeBinding.h"

void InstallMarkShapes()
{
    InstallMarkShapeBinding();
}
