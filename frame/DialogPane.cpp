/*
 * Hosts one owned dialog inside a docking pane. WM_CREATE builds the dialog's window and moves its
 * Qt widget into the pane, and WM_SIZE asks the derived class's AdjustLayout to place it, for
 * which LayoutGrown and LayoutOverClient stand ready. Both do nothing until the pane and the
 * dialog have windows, so an early size message does no harm.
 */
#include "DialogPane.h"

#include <QWidget>

#include "FrameIds.h"
#include "OnUi.h"
#include "OrvCADApp.h"

IMPLEMENT_DYNAMIC(CDialogPane, CDockablePane)

BEGIN_MESSAGE_MAP(CDialogPane, CDockablePane)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDialogPane::CDialogPane(std::unique_ptr<CDialog> pDlg, UINT nTemplate, bool bLayoutAtCreate)
    : m_pDlg(std::move(pDlg)), m_nTemplate(nTemplate), m_bLayoutAtCreate(bLayoutAtCreate)
{
}

CDialogPane::~CDialogPane()
{
    // The window goes while the CDialog object is still alive; the unique_ptr frees the object
    // only after this body.
    if (m_pDlg && m_pDlg->m_hWnd)
        m_pDlg->DestroyWindow();
}

int CDialogPane::OnCreate(LPCREATESTRUCT)
{
    if (!m_pDlg)
        return 0;  // the dialog's owner is not linked: an empty pane
    // Returning -1 from WM_CREATE makes the creation of the pane's window fail.
    if (!CreateDialogWindow())
        return -1;
    m_pDlg->ShowWindow(SW_SHOWDEFAULT);
    if (m_bLayoutAtCreate)
        AdjustLayout();
    return 0;
}

bool CDialogPane::CreateDialogWindow()
{
    if (!m_pDlg->Create(m_nTemplate, this))
        return false;
    // The hosted dialog lives inside the pane, not as a window of its own.
    kvt::OnUiVoid([&] {
        QWidget* dlg = m_pDlg->GetWidget();
        if (dlg && GetWidget()) {
            dlg->setParent(GetWidget(), Qt::Widget);
            dlg->move(0, 0);
        }
    });
    return true;
}

void CDialogPane::OnSize(UINT, int, int)
{
    AdjustLayout();
}

RECT CDialogPane::PaneClientRect(int grow) const
{
    RECT rc{};
    GetClientRect(&rc);
    // With grow 2, a client area of 200 by 100 becomes -2, -2, 202, 102: the dialog is 204 by 104
    // and its border falls outside the pane.
    rc.left -= grow;
    rc.top -= grow;
    rc.right += grow;
    rc.bottom += grow;
    return rc;
}

void CDialogPane::PlaceDialog(const RECT& rc)
{
    m_pDlg->SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CDialogPane::IsLayoutLocked()
{
    auto* app = dynamic_cast<COrvCADApp*>(AfxGetApp());
    return app && app->m_bLockWorkspace;
}

void CDialogPane::LayoutGrown()
{
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    PlaceDialog(PaneClientRect(2));
    RedrawWindow();
}

void CDialogPane::LayoutOverClient()
{
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    const RECT rc = PaneClientRect(0);
    m_pDlg->MoveWindow(&rc, TRUE);
    PlaceDialog(rc);
}
