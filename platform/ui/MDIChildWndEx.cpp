/*
 * Adds only runtime class information; the behaviour is inherited from CMDIChildWnd.
 */
#include "MDIChildWndEx.h"

IMPLEMENT_DYNCREATE(CMDIChildWndEx, CMDIChildWnd)
