// CDialogToDotted: the dash length and gap of the convert-to-dashed-lines
// command (each at least 0.01).
#pragma once

#include "DialogEx.h"

#define IDD_DLG_TODOTTED 303
#define IDC_EDIT_LINELEN 1208
#define IDC_EDIT_LINEGAP 1209
#define IDC_STATIC_LINELEN 1366
#define IDC_STATIC_LINEINTER 1367

class CDialogToDotted : public CDialogEx {
    DECLARE_DYNAMIC(CDialogToDotted)
public:
    CDialogToDotted();

    float m_fLineLength = 2.0f;
    float m_fLineGap = 1.5f;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
