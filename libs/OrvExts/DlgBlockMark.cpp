/*
 * Asks for block size, overlap and axes, and turns the document's paths into one part per block
 * through SplitIntoBlocks. The data exchange fills m_par within the ranges it checks, and
 * BuildParts works from m_par alone. A false result comes with the key of the text that tells why.
 */
#include "DlgBlockMark.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgBlockMark::CDlgBlockMark()
    : CExtMarkDlg(IDD_DLG_BLOCKMARK, L"IDS_EXT_BLOCK_TITLE",
                  {{L"IDS_EXT_BLOCK_WIDTH", IDC_EXT_WIDTH, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_BLOCK_HEIGHT", IDC_EXT_HEIGHT, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_OVERLAP", IDC_EXT_OVERLAP, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS_X", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_AXIS_Y", IDC_EXT_AXIS_Y, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgBlockMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXT_WIDTH, m_par.dWidth);
    DDV_MinMaxDouble(pDX, m_par.dWidth, 1.0, 2000.0);
    DDX_Text(pDX, IDC_EXT_HEIGHT, m_par.dHeight);
    DDV_MinMaxDouble(pDX, m_par.dHeight, 1.0, 2000.0);
    DDX_Text(pDX, IDC_EXT_OVERLAP, m_par.dOverlap);
    DDV_MinMaxDouble(pDX, m_par.dOverlap, 0.0, 10.0);
    DDX_CBIndex(pDX, IDC_EXT_AXIS, m_par.nAxisX);
    // The exchange runs both ways through y: an nAxisY of -1 shows as entry 0, and entry 2 comes
    // back as axis 1.
    int y = m_par.nAxisY + 1;  // the list starts with "none"
    DDX_CBIndex(pDX, IDC_EXT_AXIS_Y, y);
    m_par.nAxisY = y - 1;
    DirectionExchange(pDX, m_par.nDirection);
}

bool CDlgBlockMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    // Tested ahead of the split, which would also return nothing for equal axes but could not say
    // why.
    if (m_par.nAxisY == m_par.nAxisX) {
        errorKey = L"IDS_EXT_BLOCK_SAME_AXIS";
        return false;
    }
    const std::vector<tagMarkPolyline> paths = DocumentPaths();
    parts = SplitIntoBlocks(paths, m_par);
    // The key is set even when parts were made; it has a meaning only with a false result.
    errorKey = paths.empty() ? L"IDS_EXT_NOTHING" : L"IDS_EXT_BLOCK_NO_Y";
    return !parts.empty();
}
