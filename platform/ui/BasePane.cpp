/*
 * Gives panes their default behaviour: showing and hiding, reporting visibility from the outer
 * widget, and joining a frame.
 */
#include "BasePane.h"

#include <QWidget>

#include "FrameWnd.h"
#include "OnUi.h"

IMPLEMENT_DYNAMIC(CBasePane, CWnd)

void CBasePane::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CBasePane::ShowPane(BOOL bShow, BOOL, BOOL)
{
    ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

BOOL CBasePane::IsVisible() const
{
    return kvt::OnUi<BOOL>([&] {
        QWidget* w = GetOuterWidget();
        return w && !w->isHidden() ? TRUE : FALSE;
    });
}

// Starts at the parent itself and climbs, so the nearest frame gets the pane; with no frame above,
// nothing is registered.
void CBasePane::RegisterWithFrame(CWnd* pParentWnd)
{
    for (CWnd* p = pParentWnd; p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p)) {
            f->AddPane(this);
            return;
        }
}
