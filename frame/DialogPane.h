// What the frame's docking panes share: each hosts one dialog, made in the
// pane's WM_CREATE from its template and laid out over the pane's client
// area after every WM_SIZE.
#pragma once

#include <memory>

#include "Dialog.h"
#include "DockablePane.h"

class CDialogPane : public CDockablePane {
    DECLARE_DYNAMIC(CDialogPane)
public:
    ~CDialogPane() override;

    CDialog* GetDialog() const { return m_pDlg.get(); }
    // Lays the dialog out over the client area (the pane's own rule).
    virtual void AdjustLayout() = 0;

protected:
    // pDlg is the hosted dialog (owned), null while its owner is not linked.
    CDialogPane(std::unique_ptr<CDialog> pDlg, UINT nTemplate, bool bLayoutAtCreate);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    // Creates the dialog as a child of the pane; false fails the pane.
    virtual bool CreateDialogWindow();

    // The client rectangle, or grown by 2 pixels on every side.
    RECT PaneClientRect(int grow) const;
    // The two common layouts: over the client rectangle grown by 2 pixels on
    // every side, then the pane redrawn; or over the client rectangle.
    void LayoutGrown();
    void LayoutOverClient();
    // Positions the dialog without z-order or activation change.
    void PlaceDialog(const RECT& rc);
    // Whether the application's workspace layout is locked now.
    static bool IsLayoutLocked();

    std::unique_ptr<CDialog> m_pDlg;
    UINT m_nTemplate;
    bool m_bLayoutAtCreate;

    DECLARE_MESSAGE_MAP()
};
