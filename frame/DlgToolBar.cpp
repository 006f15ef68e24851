#include "DlgToolBar.h"

#include <QToolBar>
#include <QVBoxLayout>

#include "DialogTemplate.h"
#include "FrameIds.h"
#include "OnUi.h"
#include "ToolBarIcons.h"

IMPLEMENT_DYNAMIC(CDlgToolBar, CDialogEx)

namespace {

// Template 586: 21 x 303 dialog units, no controls of its own.
struct CDlgToolBarTemplate {
    CDlgToolBarTemplate()
    {
        kvt::DialogTemplate tmpl;
        tmpl.cx = 34;
        tmpl.cy = 700;
        kvt::RegisterDialogTemplate(IDD_DLG_TOOLBAR, tmpl);
    }
};

}  // namespace

CDlgToolBar::CDlgToolBar() : CDialogEx(IDD_DLG_TOOLBAR)
{
    static CDlgToolBarTemplate s_template;
}

BOOL CDlgToolBar::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    const DWORD style = 0x50401434;  // child, visible, gripper, left with right border, tips, fly-by, dynamic
    if (m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, style, RECT{1, 1, 1, 1}, IDR_TOOLBAR_DRAW) &&
        m_wndToolBar.LoadToolBar(IDR_TOOLBAR_DRAW)) {
        SetToolBarIcons(m_wndToolBar);
        // The bar fills the dialog, one button per row, at every size of the
        // pane: in a short window the buttons that do not fit are on the
        // bar's extension button at its end, a menu of those commands.
        kvt::OnUiVoid([&] {
            QToolBar* bar = m_wndToolBar.GetToolBar();
            QWidget* dlg = GetWidget();
            if (bar && dlg) {
                bar->setOrientation(Qt::Vertical);
                auto* column = new QVBoxLayout(dlg);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(bar);
                bar->show();
            }
        });
    }
    return TRUE;
}
