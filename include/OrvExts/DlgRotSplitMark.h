// Rotary split mark: each shape of the drawing is one part, marked whole at
// the field's centre; the rotary axis turns by the arc between the shapes'
// centres, so shapes placed round the unrolled cylinder land round it.
#pragma once

#include "ExtMarkDlg.h"
#include "RotaryParts.h"

class CDlgRotSplitMark : public CExtMarkDlg {
public:
    CDlgRotSplitMark();

    tagRotaryPar m_par;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
