// Rotary text mark: the drawing is split by character (contours whose
// extents along X overlap belong to one character); each character is
// marked at the field's centre and the rotary axis turns by the arc to the
// next one, so the text runs round the cylinder undistorted.
#pragma once

#include "ExtMarkDlg.h"
#include "RotaryParts.h"

class CDlgRotTextMark : public CExtMarkDlg {
public:
    CDlgRotTextMark();

    tagRotaryPar m_par;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
