/*
 * Puts the menu bar of the frame's QMainWindow behind a pane: Create attaches to that widget
 * instead of making its own, and fails when the parent has no main window or the pane already
 * exists.
 */
#include "MFCMenuBar.h"

#include <QMainWindow>
#include <QMenuBar>

#include "FrameWnd.h"
#include "OnUi.h"

IMPLEMENT_DYNAMIC(CMFCMenuBar, CBasePane)

CMFCMenuBar::~CMFCMenuBar()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CMFCMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd);
    QMainWindow* mw = pFrame ? pFrame->GetMainWindow() : nullptr;
    if (!mw || m_hWnd)
        return FALSE;
    m_dwStyle = dwStyle;
    // The bar belongs to the frame's window.
    const BOOL ok = kvt::OnUi<BOOL>([&] { return AttachWidget(mw->menuBar(), nID, false, L"KvtMenuBar"); });
    if (ok)
        RegisterWithFrame(pParentWnd);
    return ok;
}
