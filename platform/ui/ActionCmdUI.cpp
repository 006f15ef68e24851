#include "ActionCmdUI.h"

#include <QAction>

#include "WidgetText.h"

namespace kvt {
namespace {
const char* const kCommandProperty = "kvtCmdId";
}

CActionCmdUI::CActionCmdUI(QAction* a) : m_pAction(a)
{
    m_nID = GetActionCommand(a);
}

void CActionCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn != FALSE);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

void CActionCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    m_pAction->setText(ToQString(lpszText));
}

void SetActionCommand(QAction* a, UINT nID)
{
    a->setProperty(kCommandProperty, nID);
}

UINT GetActionCommand(const QAction* a)
{
    const QVariant v = a->property(kCommandProperty);
    return v.isValid() ? v.toUInt() : 0;
}
}  // namespace kvt
