// CDialogCutCross: the length of the gap that removing cross points cuts
// at each crossing (at least 0.002 mm; a smaller one is refused with a
// message and the dialog stays open).
#pragma once

#include "DialogEx.h"

#define IDD_DLG_CUTCROSS 309
#define IDC_EDIT_CUT_LENGTH 1210
#define IDC_STATIC_CUT_MM 1112
#define IDC_STATIC_CUT_LENGTH 1036

class CDialogCutCross : public CDialogEx {
    DECLARE_DYNAMIC(CDialogCutCross)
public:
    CDialogCutCross();

    float m_fCutLength = 0;
    static constexpr float kMinLength = 0.002f;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
