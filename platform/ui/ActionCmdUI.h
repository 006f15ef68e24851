// A CCmdUI that applies an update handler's state to a Qt action (menu
// items and toolbar buttons).
#pragma once

#include "CmdUI.h"

class QAction;

namespace kvt {
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(QAction* a);
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;

private:
    QAction* m_pAction;
};

// The command id kept on an action, and the window its command goes to.
void SetActionCommand(QAction* a, UINT nID);
UINT GetActionCommand(const QAction* a);
}  // namespace kvt
