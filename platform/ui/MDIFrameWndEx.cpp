#include "MDIFrameWndEx.h"

#include <QMdiArea>

#include "OnUi.h"
#include "WindowsManagerDialog.h"

IMPLEMENT_DYNAMIC(CMDIFrameWndEx, CMDIFrameWnd)

void CMDIFrameWndEx::EnableMDITabs(BOOL bEnable, BOOL, int tabLocation, BOOL bTabCloseButton, int, BOOL,
                                   BOOL bActiveTabCloseButton)
{
    m_bTabs = bEnable;
    kvt::OnUiVoid([&] {
        QMdiArea* area = GetMdiArea();
        if (!area)
            return;
        area->setViewMode(bEnable ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        if (bEnable) {
            area->setDocumentMode(true);
            area->setTabsClosable(bTabCloseButton || bActiveTabCloseButton);
            area->setTabsMovable(true);
            area->setTabPosition(tabLocation == CMFCTabCtrl::LOCATION_BOTTOM ? QTabWidget::South : QTabWidget::North);
        }
    });
}

void CMDIFrameWndEx::EnableMDITabbedGroups(BOOL bEnable, const CMDITabInfo& params)
{
    EnableMDITabs(bEnable, params.m_bTabIcons, params.m_tabLocation, params.m_bTabCloseButton, params.m_style,
                  params.m_bDocumentMenu, params.m_bActiveTabCloseButton);
}

void CMDIFrameWndEx::ShowWindowsDialog()
{
    CWindowsManagerDialog dlg(this);
    dlg.DoModal();
}

BOOL CMDIFrameWndEx::OnShowPopupMenu(CMenu*)
{
    return TRUE;
}
