/*
 * Reads and switches the tabs of an MDI area, a tab index being a position in its sub-window list;
 * with no area set the count is 0, the active tab is -1 and SetActiveTab fails.
 */
#include "MFCTabCtrl.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "OnUi.h"

int CMFCTabCtrl::GetTabsNum() const
{
    return kvt::OnUi<int>([&] { return m_pArea ? (int)m_pArea->subWindowList().size() : 0; });
}

int CMFCTabCtrl::GetActiveTab() const
{
    return kvt::OnUi<int>([&] {
        if (!m_pArea)
            return -1;
        return (int)m_pArea->subWindowList().indexOf(m_pArea->currentSubWindow());
    });
}

BOOL CMFCTabCtrl::SetActiveTab(int iTab)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        if (!m_pArea)
            return FALSE;
        const QList<QMdiSubWindow*> list = m_pArea->subWindowList();
        if (iTab < 0 || iTab >= list.size())
            return FALSE;
        m_pArea->setActiveSubWindow(list[iTab]);
        return TRUE;
    });
}
