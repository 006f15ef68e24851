// CDlgModifyArray: the array dialog. Collects a grid (columns, rows,
// spacing, order, edge spacing and gap lists) or a circle (count, radius,
// angles) and on OK has the document make the copies (one undo step).
// It opens on the array a selected source was last made with (saved with
// the drawing), else on the values of its last run in this session.
#pragma once

#include "Dialog.h"
#include "MessageMap.h"

class CBaseDoc;
class CBaseView;

#define IDD_DLG_MODIFY_ARRAY 1500

class CDlgModifyArray : public CDialog {
public:
    explicit CDlgModifyArray(CWnd* pParent = nullptr);

    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned

    // What the dialog shows and the copies are made with.
    struct tagValues {
        int nKind = 0;  // 0 grid, 1 circle
        int bLink = 0;
        int bSameText = 0;
        int nColumns = 2;
        int nRows = 2;
        float fSpaceX = 10;
        float fSpaceY = -10;
        int bColumnFirst = 0;
        int bSerpentine = 0;
        int bEdgeSpace = 0;
        CString strGapX;
        CString strGapY;
        int nCount = 4;
        float fRadius = 20;
        float fStartAngle = 0;
        float fStepAngle = 90;
        int bReverse = 0;
        int bKeepOrientation = 0;
    };
    tagValues m_val;
    // Most cells a grid may have (every cell is a shape to mark).
    static constexpr int kMaxCells = 1000000;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnKind() { ShowKind(); }
    DECLARE_MESSAGE_MAP()

private:
    // The grid's or the circle's fields enabled after the kind chosen.
    void ShowKind();
    // The values a selected source was last arrayed with, when it has them.
    void TakeSourceValues();
    static tagValues s_last;
};
