// Projection mark: the flat drawing projected onto a cylinder of the given
// diameter lying under the lens, so that it reads undistorted on the curved
// surface; marked in one go without turning an axis.
#pragma once

#include "CylinderProjection.h"
#include "ExtMarkDlg.h"

class CDlgProjectMark : public CExtMarkDlg {
public:
    CDlgProjectMark();

    tagProjectPar m_par;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
