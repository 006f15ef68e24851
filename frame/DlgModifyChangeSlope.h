// CDlgModifyChangeSlope: the transform pane's Slope page: the selection
// sheared by typed angles along x and y about a reference point.
#pragma once

#include "DlgModifyChangePage.h"

#define IDD_MODIFYCHANGE_SLOPE 157

class CDlgModifyChangeSlope : public CDlgModifyChangePage {
    DECLARE_DYNAMIC(CDlgModifyChangeSlope)
public:
    CDlgModifyChangeSlope();
    // The shear factor of an angle in degrees, clamped to +-1000.
    static float ShearFactor(float degrees);

protected:
    void Transform(bool bCopy) override;
};
