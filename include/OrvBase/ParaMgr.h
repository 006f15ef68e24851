// CParaMgr: the system-parameter manager: the system parameters, the
// drawing parameters and the marking-card parameter sets, read from the
// configuration by InitOrvParaDLL.
#pragma once

#include "PenPar.h"

#include <vector>

#include "DrawPar.h"
#include "SysPar.h"
#include "ZdcPar.h"

class CIniFile;

class CParaMgr {
public:
    // The one manager of the process.
    static CParaMgr* Instance();

    // Reads sections "SYSPAR" and "DRAWPAR" (missing keys keep their defaults).
    void Load(CIniFile& ini);
    // The set named name (ignoring case, the first on ties); the first set
    // when none matches; null when there are none.
    tagZdcPar* GetZdcParByName(const CString& name);

    tagSysPar m_SysPar;
    tagDrawPar m_DrawPar;
    std::vector<tagZdcPar> m_vecZdcPar;
    // Non-zero: the views draw where each path starts and which way it runs
    // (the assist toolbar's switch; not stored).
    int m_nShowPathDirection = 0;
    // The system pen list new documents start with; its count fits the
    // pen-count byte of the documents.
    static constexpr int kPenCount = 255;
    std::vector<tagPenPar> m_vecPens = DefaultPens();
    // kPenCount pens, each with a colour that tells it from its neighbours.
    static std::vector<tagPenPar> DefaultPens();
};

// Starts the parameter library: loads the manager from "config/KvtCAD.cfg".
void InitOrvParaDLL();
