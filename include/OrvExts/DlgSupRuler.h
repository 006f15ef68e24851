// Super ruler: a ruler longer than the field, drawn by the dialog itself
// (ticks, middle and long ticks, numbers in millimetres) and marked in
// stretches of one axis step, the linear axis moving a step between them.
#pragma once

#include "ExtMarkDlg.h"
#include "RulerParts.h"

class CDlgSupRuler : public CExtMarkDlg {
public:
    CDlgSupRuler();

    // The ruler needs no document: only the system parameters (its pens).
    void SetParam(CParaMgr* pParaMgr) { CExtMarkDlg::SetParam(nullptr, nullptr, pParaMgr); }

    tagRulerPar m_par;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
