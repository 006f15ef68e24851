/*
 * Builds the pane grid of a document window and passes the view's state on to its rulers.
 * CreateRulers comes first and leaves the ruler row and column at size 0; ShowRulers opens them,
 * and until it does SyncRulers passes nothing on.
 */
#include "RulerSplitterWnd.h"

#include "FrameWnd.h"
#include "RulerView.h"

IMPLEMENT_DYNAMIC(CRulerSplitterWnd, CSplitterWnd)

namespace {
// Thickness of a shown ruler, pixels.
constexpr int kRulerSize = 18;
}  // namespace

BOOL CRulerSplitterWnd::CreateRulers(CFrameWnd* parent, CCreateContext* context)
{
    if (!parent || !context || !CreateStatic(parent, 2, 2, WS_CHILD | WS_VISIBLE, 0xE900))
        return FALSE;
    // The rulers show no document.
    CCreateContext plain;
    if (!CreateView(0, 0, RUNTIME_CLASS(CRulerCornerView), SIZE{0, 0}, &plain) ||
        !CreateView(0, 1, RUNTIME_CLASS(CRulerView), SIZE{0, 0}, &plain) ||
        !CreateView(1, 0, RUNTIME_CLASS(CRulerView), SIZE{0, 0}, &plain) ||
        !CreateView(1, 1, context->m_pNewViewClass, SIZE{0, 0}, context))
        return FALSE;
    SetColumnInfo(0, 0, 0);
    SetRowInfo(0, 0, 0);
    // Both rulers are of one class: this type alone tells each which way it runs, and must match
    // its pane.
    if (auto* h = dynamic_cast<CRulerView*>(GetPane(0, 1)))
        h->m_nRulerType = 1;
    if (auto* v = dynamic_cast<CRulerView*>(GetPane(1, 0)))
        v->m_nRulerType = 0;
    if (auto* view = dynamic_cast<CView*>(GetPane(1, 1)))
        parent->SetActiveView(view);
    RecalcLayout();
    return TRUE;
}

void CRulerSplitterWnd::ShowRulers(BOOL bShow)
{
    m_bShown = bShow != FALSE;
    m_sizeMainBorder = SIZE{0, 0};
    const int size = m_bShown ? kRulerSize : 0;
    SetRowInfo(0, size, 0);
    SetColumnInfo(0, size, 0);
    RecalcLayout();
}

void CRulerSplitterWnd::SyncRulers(const tagRulerInfo& info)
{
    // Hidden rulers keep the state they had, so once shown they need another SyncRulers to match
    // the view.
    if (!m_bShown)
        return;
    for (CWnd* pane : {GetPane(0, 1), GetPane(1, 0)})
        if (auto* ruler = dynamic_cast<CRulerView*>(pane))
            ruler->UpdateRulersInfo(info, int(m_sizeMainBorder.cx), int(m_sizeMainBorder.cy));
}
