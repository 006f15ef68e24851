/*
 * Hosts a CDlgToolBar in a pane whose width is put back to kWidth at each layout. OnCreate sets
 * the minimum size, and AdjustLayout corrects the width before it places the dialog.
 */
#include "ObjToolBar.h"

#include <QWidget>

#include "DlgToolBar.h"
#include "FrameIds.h"
#include "OnUi.h"

IMPLEMENT_DYNAMIC(CObjToolBar, CDialogPane)

BEGIN_MESSAGE_MAP(CObjToolBar, CDialogPane)
ON_WM_CREATE()
END_MESSAGE_MAP()

CObjToolBar::CObjToolBar() : CDialogPane(std::make_unique<CDlgToolBar>(), IDD_DLG_TOOLBAR, false) {}

int CObjToolBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialogPane::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetMinSize(SIZE{kWidth, 50});
    return 0;
}

void CObjToolBar::AdjustLayout()
{
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    RECT rc = PaneClientRect(0);
    if (rc.right - rc.left != kWidth) {
        // Back to the bar's width, keeping left, top and height.
        kvt::OnUiVoid([&] {
            if (QWidget* w = GetWidget())
                w->setFixedWidth(kWidth);
        });
        rc = PaneClientRect(0);
        // The right edge is set by hand, so the dialog gets its 34 pixels whatever width the
        // second measurement returns.
        rc.right = rc.left + kWidth;
    }
    m_pDlg->MoveWindow(&rc, TRUE);
    PlaceDialog(rc);
    m_pDlg->RedrawWindow();
}
