// CMFCTabCtrl: the tabs of an MDI frame's documents (the frame's QMdiArea
// in tabbed mode), in the order the documents were opened.
#pragma once

#include "UiTypes.h"

class QMdiArea;

class CMFCTabCtrl {
public:
    enum Style { STYLE_3D = 0, STYLE_FLAT = 1, STYLE_3D_SCROLLED = 3, STYLE_3D_ONENOTE = 4 };
    enum Location { LOCATION_BOTTOM = 0, LOCATION_TOP = 1 };

    explicit CMFCTabCtrl(QMdiArea* pArea = nullptr) : m_pArea(pArea) {}
    void SetArea(QMdiArea* pArea) { m_pArea = pArea; }
    int GetTabsNum() const;
    int GetActiveTab() const;
    // Activates tab iTab; FALSE when there is no such tab.
    BOOL SetActiveTab(int iTab);

private:
    QMdiArea* m_pArea;  // not owned
};
