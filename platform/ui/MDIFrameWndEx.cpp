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

BOOL CMDIFrameWndEx::InitUserToolbars(LPCTSTR, UINT uiUserToolbarFirst, UINT uiUserToolbarLast)
{
    if (uiUserToolbarFirst == 0 || uiUserToolbarLast < uiUserToolbarFirst)
        return FALSE;
    m_uiUserToolbarFirst = uiUserToolbarFirst;
    m_uiUserToolbarLast = uiUserToolbarLast;
    return TRUE;
}

CMFCToolBar* CMDIFrameWndEx::GetUserToolBarByIndex(int iIndex) const
{
    const UINT id = m_uiUserToolbarFirst + UINT(iIndex);
    if (iIndex < 0 || m_uiUserToolbarFirst == 0 || id > m_uiUserToolbarLast)
        return nullptr;
    for (const auto& bar : m_vecUserToolbars)
        if (UINT(bar->GetDlgCtrlID()) == id)
            return bar.get();
    return nullptr;
}

LRESULT CMDIFrameWndEx::OnToolbarCreateNew(WPARAM, LPARAM lParam)
{
    const auto* name = reinterpret_cast<LPCTSTR>(lParam);
    for (int i = 0; m_uiUserToolbarFirst && m_uiUserToolbarFirst + UINT(i) <= m_uiUserToolbarLast; ++i) {
        if (GetUserToolBarByIndex(i))
            continue;
        auto bar = std::make_unique<CMFCToolBar>();
        if (!bar->Create(this, AFX_DEFAULT_TOOLBAR_STYLE | CBRS_SIZE_DYNAMIC, m_uiUserToolbarFirst + UINT(i)))
            return 0;
        bar->SetWindowText(name ? name : L"");
        bar->SetUserDefined(TRUE);
        bar->EnableDocking(CBRS_ALIGN_ANY);
        DockPane(bar.get());
        m_vecUserToolbars.push_back(std::move(bar));
        RecalcLayout();
        return reinterpret_cast<LRESULT>(m_vecUserToolbars.back().get());
    }
    return 0;
}

BOOL CMDIFrameWndEx::OnShowCustomizePane(CMenu*, UINT)
{
    return TRUE;
}
