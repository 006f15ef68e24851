// A card's marking-status window, shown while the current card runs red
// light: title "MarkStatus"; OK marks, Cancel ends the red light.
#pragma once

#include "Dialog.h"

class CDlgMarkMcd;

class CDlgMarkStatus : public CDialog {
    DECLARE_DYNAMIC(CDlgMarkStatus)
public:
    // owner: the marking dialog (not owned). The window deletes itself when destroyed.
    explicit CDlgMarkStatus(CDlgMarkMcd* owner);
    BOOL Create(UINT nIDTemplate = 1267, CWnd* pParentWnd = nullptr) override;

    BYTE m_bContinueRedLight = 0;  // continuous red light: red light resumes after the mark
    BYTE m_bMarkOnOk = 1;          // OK marks (else it only ends the red light)

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    CDlgMarkMcd* m_pOwner;
};
