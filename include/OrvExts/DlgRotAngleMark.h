// Rotary angle mark: the drawing, unrolled around a cylinder along X, is cut
// into strips of one angle step each; each strip is marked at the field's
// centre and the rotary axis turns one step between strips.
#pragma once

#include "ExtMarkDlg.h"
#include "RotaryParts.h"

class CDlgRotAngleMark : public CExtMarkDlg {
public:
    CDlgRotAngleMark();

    tagRotaryPar m_par;
    double m_dStepAngle = 30.0;  // degrees

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
