// CDialogAutoConn: the largest gap between two end points that automatic
// connection joins (millimetres, not below 0).
#pragma once

#include "DialogEx.h"

#define IDD_DLG_AUTOCONN 321
#define IDC_EDIT_AUTOCONN_GAP 1091
#define IDC_STATIC_AUTOCONN_GAP 1037

class CDialogAutoConn : public CDialogEx {
    DECLARE_DYNAMIC(CDialogAutoConn)
public:
    CDialogAutoConn();

    float m_fGap = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
