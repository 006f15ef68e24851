// CDlgInputPoint: one point typed in millimetres (X and Y), for the
// polyline tool's "Input coordinates"; it opens on the point given.
#pragma once

#include "Dialog.h"
#include "ShapePoint.h"

#define IDD_DLG_INPUT_POINT 1470
#define IDC_INPUT_POINT_X 1471
#define IDC_INPUT_POINT_Y 1472

class CDlgInputPoint : public CDialog {
public:
    explicit CDlgInputPoint(CWnd* pParent = nullptr);

    // Coordinates beyond this many millimetres are refused.
    static constexpr float kLimit = 100000.0f;
    tagPOINTF m_pt{0, 0};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
