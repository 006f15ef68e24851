// CColorListBox: a list box whose items each carry their text colour as
// item data; selected items show the selection colours, a disabled list
// box greys its texts.
#pragma once

#include "ColorRef.h"
#include "ListBox.h"

class CColorListBox : public CListBox {
    DECLARE_DYNAMIC(CColorListBox)
public:
    // Adds the text in the colour; the item's index, or LB_ERR.
    int AddItem(LPCTSTR lpszItem, COLORREF clrText);
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
};
