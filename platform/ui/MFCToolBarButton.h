// CMFCToolBarButton: one button of a toolbar: command id, image index, text.
#pragma once

#include "String.h"
#include "UiTypes.h"

// Carries a toolbar button's data and nothing else: no drawing, no command routing. A null text
// becomes an empty string, so readers of m_strText need no null check.
class CMFCToolBarButton {
public:
    CMFCToolBarButton() = default;
    CMFCToolBarButton(UINT uiID, int iImage, LPCTSTR lpszText = nullptr, BOOL bUserButton = FALSE, BOOL bLocked = FALSE)
        : m_nID(uiID),
          m_iImage(iImage),
          m_strText(lpszText ? lpszText : L""),
          m_bUserButton(bUserButton),
          m_bLocked(bLocked)
    {
    }
    UINT m_nID = 0;
    int m_iImage = -1;
    CString m_strText;
    BOOL m_bUserButton = FALSE;
    BOOL m_bLocked = FALSE;
};
