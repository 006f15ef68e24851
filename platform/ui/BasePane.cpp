#include "BasePane.h"

#include "FrameWnd.h"

IMPLEMENT_DYNAMIC(CBasePane, CWnd)

void CBasePane::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CBasePane::ShowPane(BOOL bShow, BOOL, BOOL)
{
    ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CBasePane::RegisterWithFrame(CWnd* pParentWnd)
{
    for (CWnd* p = pParentWnd; p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p)) {
            f->AddPane(this);
            return;
        }
}
