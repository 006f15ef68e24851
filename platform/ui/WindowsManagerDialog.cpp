/*
 * Lists the child frames of an MDI frame and runs the buttons on the selected one. FillList writes
 * the list rows and m_frames in one pass, so row n of the list is m_frames[n]; GetSelectedFrame
 * relies on that to get from a row back to a frame. m_frames holds window handles, not pointers: a
 * frame that ended since the last fill is looked up as null and the button does nothing. The list
 * is filled when the dialog opens and again after a close.
 */
#include "WindowsManagerDialog.h"

#include "DialogTemplate.h"
#include "Document.h"
#include "ListBox.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"

IMPLEMENT_DYNAMIC(CWindowsManagerDialog, CDialog)

BEGIN_MESSAGE_MAP(CWindowsManagerDialog, CDialog)
ON_BN_CLICKED(IDC_ACTIVATE, OnActivate)
ON_LBN_DBLCLK(IDC_WINDOWS_LIST, OnActivate)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_CLOSE_WINDOW, OnCloseWindow)
END_MESSAGE_MAP()

CWindowsManagerDialog::CWindowsManagerDialog(CMDIFrameWnd* pMDIFrame) : CDialog(IDD, pMDIFrame), m_pMDIFrame(pMDIFrame)
{
    // The first dialog registers the template and later ones find it, so the part below runs only
    // while IDD has none.
    if (kvt::FindDialogTemplate(IDD))
        return;
    using kvt::CtrlKind;
    kvt::DialogTemplate t;
    t.caption = L"AFX_IDS_WINDOWS_MANAGER";
    t.cx = 420;
    t.cy = 260;
    t.controls = {
        {CtrlKind::ListBox, IDC_WINDOWS_LIST, 10, 10, 280, 240, L""},
        {CtrlKind::Button, IDC_ACTIVATE, 300, 10, 110, 26, L"AFX_IDS_WINDOWS_ACTIVATE", BS_DEFPUSHBUTTON},
        {CtrlKind::Button, IDOK, 300, 42, 110, 26, L"IDOK"},
        {CtrlKind::Button, IDC_SAVE, 300, 74, 110, 26, L"AFX_IDS_WINDOWS_SAVE"},
        {CtrlKind::Button, IDC_CLOSE_WINDOW, 300, 106, 110, 26, L"AFX_IDS_WINDOWS_CLOSE"},
    };
    kvt::RegisterDialogTemplate(IDD, std::move(t));
}

BOOL CWindowsManagerDialog::OnInitDialog()
{
    // The base goes first: FillList needs the list box to be there.
    CDialog::OnInitDialog();
    FillList();
    return TRUE;
}

void CWindowsManagerDialog::FillList()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_WINDOWS_LIST));
    if (!list || !m_pMDIFrame)
        return;
    list->ResetContent();
    // Cleared together with the list box, or the rows and handles would no longer match.
    m_frames.clear();
    int active = -1;
    const CMDIChildWnd* pActive = m_pMDIFrame->MDIGetActive();
    for (CMDIChildWnd* pChild : m_pMDIFrame->GetChildFrames()) {
        CString title = pChild->GetWindowTextString();
        if (title.IsEmpty())
            if (CDocument* pDoc = pChild->GetActiveDocument())
                title = pDoc->GetTitle();
        // The size before push_back is the row this frame is about to get.
        if (pChild == pActive)
            active = int(m_frames.size());
        list->AddString(title);
        m_frames.push_back(pChild->m_hWnd);
    }
    // With three frames and the second one active this selects row 1; with no active frame row 0;
    // with no frames -1, which is no selection.
    list->SetCurSel(active >= 0 ? active : (m_frames.empty() ? -1 : 0));
}

CMDIChildWnd* CWindowsManagerDialog::GetSelectedFrame() const
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_WINDOWS_LIST));
    const int sel = list ? list->GetCurSel() : -1;
    if (sel < 0 || sel >= int(m_frames.size()))
        return nullptr;
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(m_frames[size_t(sel)]));
}

void CWindowsManagerDialog::OnActivate()
{
    CMDIChildWnd* pChild = GetSelectedFrame();
    if (!pChild)
        return;
    m_pMDIFrame->MDIActivate(pChild);
    EndDialog(IDOK);
}

void CWindowsManagerDialog::OnSave()
{
    if (CMDIChildWnd* pChild = GetSelectedFrame())
        if (CDocument* pDoc = pChild->GetActiveDocument())
            pDoc->DoFileSave();
}

void CWindowsManagerDialog::OnCloseWindow()
{
    // The frame's own close asks about unsaved changes.
    if (CMDIChildWnd* pChild = GetSelectedFrame())
        pChild->SendMessage(WM_CLOSE);
    // Filled again whatever the answer was: a frame whose close was cancelled is still among the
    // child frames and stays listed.
    FillList();
}
