// CDialog: a modal or modeless dialog built from its registered template.
// DoModal keeps the UI's messages flowing until EndDialog. With no screen
// (offscreen) and no test hook a modal dialog ends at once with IDCANCEL.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DataExchange.h"
#include "Wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless creation (hidden unless the template asks otherwise).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const {}

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    bool IsModal() const { return m_bModal; }
    bool IsEnded() const { return m_bEnded; }
    int GetModalResult() const { return m_nModalResult; }
    UINT GetTemplateID() const { return m_nIDTemplate; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    void OnClose();
    BOOL CreateDialogWindow(CWnd* pParentWnd);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()

private:
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nModalResult = -1;
    std::vector<std::unique_ptr<CWnd>> m_controls;  // the template's controls
};

namespace kvt {
// Runs for each modal dialog once it is shown (tests drive dialogs with it);
// a dialog the hook leaves open ends with IDCANCEL. Returns the previous hook.
using ModalDialogHook = std::function<void(CDialog*)>;
ModalDialogHook SetModalDialogHook(ModalDialogHook hook);
}  // namespace kvt
