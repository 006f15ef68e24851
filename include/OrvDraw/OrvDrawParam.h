// COrvDrawParam: the drawing defaults of the process.
#pragma once

#include "FilledPars.h"
#include "ScrewPar.h"

class COrvDrawParam {
public:
    static COrvDrawParam& Instance();
    FILLED_PARS m_fillPar;
    SCREW_PAR m_screwPar;
};

// Registers what the library needs at start; safe to call more than once.
bool InitOrvDrawDLL();
