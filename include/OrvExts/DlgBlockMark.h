// Block mark: a drawing larger than the field cut into blocks of a given
// size (with an overlap at the seams); each block is marked at the field's
// centre and the table's X and Y axes move to the next block between them.
#pragma once

#include "BlockParts.h"
#include "ExtMarkDlg.h"

class CDlgBlockMark : public CExtMarkDlg {
public:
    CDlgBlockMark();

    tagBlockPar m_par;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) override;
};
