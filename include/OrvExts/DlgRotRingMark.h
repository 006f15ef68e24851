// Ring mark: the drawing marked as drawn a number of times round the
// cylinder, the rotary axis turning one angle between copies (by default a
// whole turn shared evenly).
#pragma once

#include "ExtMarkDlg.h"
#include "RotaryParts.h"

class CDlgRotRingMark : public CExtMarkDlg {
public:
    CDlgRotRingMark();

    tagRotaryPar m_par;
    int m_nCount = 4;
    double m_dStepAngle = 90.0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
