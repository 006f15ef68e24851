// CPellwickApp: the driver utility's application: runs its dialog once.
#pragma once

#include "WinApp.h"

class CPellwickApp : public CWinApp {
public:
    CPellwickApp();
    BOOL InitInstance() override;
};
