// The marking-parameter dialog of the current card: a few values of its
// parameter set (field, speeds, IO ports, infinite red light), edited on a
// copy that the caller stores when the dialog ends with OK.
#pragma once

#include "Dialog.h"
#include "ZdcPar.h"

class CDlgZdcPar : public CDialog {
public:
    explicit CDlgZdcPar(const tagZdcPar& set, CWnd* pParent = nullptr);

    tagZdcPar m_zdc;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
