// Nine-point field calibration of a parameter set: the dialog marks a 3 x 3
// grid of crosses without correction, the user types where each cross was
// found, and the least-squares correction fitted to them is given to the
// set (a copy, taken back by the caller when IsChanged()).
#pragma once

#include "Dialog.h"
#include "String.h"
#include "ZdcPar.h"

class CMarkMgr;

#define IDD_DLG_CALLSM 4720
#define IDC_CAL_GRID 4721
#define IDC_CAL_MARK 4722
#define IDC_CAL_FIT 4723
#define IDC_CAL_CLEAR 4724
#define IDC_CAL_RESULT 4725
#define IDC_CAL_X0 4760  // to 4768, row by row from the top left
#define IDC_CAL_Y0 4770
#define IDC_CAL_LABEL0 4780

class CDlgCalLsm : public CDialog {
public:
    CDlgCalLsm();

    void SetParam(const tagZdcPar& zdc);
    // The card the grid is marked on (not owned).
    void SetMarkTarget(CMarkMgr* pMarkMgr, const CString& strDevId);
    // True after OK when the set's correction was fitted or cleared.
    bool IsChanged() const { return m_bChanged; }

    tagZdcPar m_zdc;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnMarkGrid();
    void OnFit();
    void OnClear();
    void ShowLabels();
    // Fits m_zdc's correction from the typed values; false (and told) when
    // they cannot give one.
    bool Fit(bool bTell);

    CMarkMgr* m_pMarkMgr = nullptr;
    CString m_strDevId;
    bool m_bChanged = false;
    bool m_bCleared = false;

    DECLARE_MESSAGE_MAP()
};
