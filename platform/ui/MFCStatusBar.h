// CMFCStatusBar: the frame's status bar (QStatusBar) with indicator panes
// by id. Panes take texts from SetPaneText or from the frame's update
// handlers of their ids; pane 0 also shows the frame's message text.
#pragma once

#include <vector>

#include "BasePane.h"

class QLabel;
class QStatusBar;

class CMFCStatusBar : public CBasePane {
    DECLARE_DYNAMIC(CMFCStatusBar)
public:
    CMFCStatusBar();
    ~CMFCStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return (int)m_ids.size(); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void SetPaneWidth(int nIndex, int cx);
    int GetPaneWidth(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    // The pane index at a point of the bar's client area; -1 when none.
    int HitTest(POINT pt) const;
    QStatusBar* GetStatusBar() const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    QLabel* Label(int nIndex) const;
    std::vector<UINT> m_ids;
    std::vector<UINT> m_styles;
    std::vector<QLabel*> m_labels;  // children of the bar
};
