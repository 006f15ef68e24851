// CMDIChildWndEx: the MDI child frame of the feature-pack frames.
#pragma once

#include "MDIChildWnd.h"

class CMDIChildWndEx : public CMDIChildWnd {
    DECLARE_DYNCREATE(CMDIChildWndEx)
};
