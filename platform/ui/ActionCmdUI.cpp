#include "ActionCmdUI.h"

#include <QAction>

#include "WidgetText.h"

namespace kvt {
namespace {
// The id rides in the action's data under a type of its own: read at every
// idle update of every menu and toolbar item, where a named property costs
// a search through the action's class properties first.
struct tagActionCommand {
    UINT nID = 0;
};
}  // namespace
}  // namespace kvt

Q_DECLARE_METATYPE(kvt::tagActionCommand)

namespace kvt {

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
    // A menu draws a checked item's icon barely framed: while checked the
    // item shows its check mark there instead, else its icon.
    if (m_pMenu)
        m_pAction->setIconVisibleInMenu(nCheck == 0);
}

void CActionCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    m_pAction->setText(ToQString(lpszText));
}

void SetActionCommand(QAction* a, UINT nID)
{
    a->setData(QVariant::fromValue(tagActionCommand{nID}));
}

UINT GetActionCommand(const QAction* a)
{
    const QVariant v = a->data();
    return v.metaType() == QMetaType::fromType<tagActionCommand>() ? v.value<tagActionCommand>().nID : 0;
}
}  // namespace kvt
