// CObjPropPage: a child window of the property dialog holding one of its
// pages (a Qt form, shown whole: the pane scrolls the dialog).
// WM_OBJPROP_REFRESH (0x471) makes it read the selection again through the
// refresh its dialog installs.
#pragma once

#include <functional>

#include "Wnd.h"

class QWidget;

class CObjPropPage : public CWnd {
public:
    CObjPropPage() = default;
    // Makes the window as a child of parent holding content (taken over).
    BOOL CreatePage(CWnd* pParent, UINT nID, QWidget* pContent);
    QWidget* GetContent() const { return m_pContent; }
    // The height that shows the whole content at width cx.
    int ContentHeight(int cx) const;
    // Lets the content's fields narrow with the pane; again after fields are added.
    void NarrowFields();
    std::function<void()> m_fnRefresh;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QWidget* m_pContent = nullptr;  // owned by the holder window
};
