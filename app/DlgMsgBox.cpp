/*
 * Shows one box for overlapping notices by counting them. BeginNotice raises the count and
 * replaces the text; EndNotice lowers it and hides the box at zero, so each begin needs its own
 * end. Both do their work on the UI thread, directly or by posting it. Create must come first,
 * because they find the box through its window handle.
 */
#include "DlgMsgBox.h"

#include "Lang.h"
#include "UiThread.h"

CDlgMsgBox::CDlgMsgBox() : CDialogEx(IDD_DLG_MSGBOX) {}

CDlgMsgBox::~CDlgMsgBox() = default;

BOOL CDlgMsgBox::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (!CDialogEx::Create(nIDTemplate, pParentWnd))
        return FALSE;
    m_bTopMost = true;
    SetWindowPos(reinterpret_cast<const CWnd*>(HWND_TOPMOST), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CenterWindow();
    return TRUE;
}

BOOL CDlgMsgBox::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowPos(reinterpret_cast<const CWnd*>(m_bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
    SetWindowText(CLang::Instance()->GetString(L"IDS_INFOTIP"));
    m_bInitialized = true;
    return TRUE;
}

void CDlgMsgBox::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATIC_MSG, m_strText);
}

void CDlgMsgBox::BeginNotice(const CString& text)
{
    // The handle is captured instead of the object: posted work may run after the box is gone, and
    // the lookup then finds no box and does nothing.
    const HWND h = m_hWnd;
    auto begin = [h, text] {
        auto* box = dynamic_cast<CDlgMsgBox*>(FromHandle(h));
        if (!box)
            return;
        ++box->m_nShowCnt;
        box->m_strText = text;
        box->SetDlgItemText(IDC_STATIC_MSG, text);
        box->ShowWindow(SW_SHOW);
        box->BringWindowToTop();
    };
    // Queued in order behind earlier notices of the same thread.
    if (kvt::IsUiThread())
        begin();
    else
        kvt::PostToUiThread(begin);
}

void CDlgMsgBox::EndNotice()
{
    const HWND h = m_hWnd;
    auto end = [h] {
        auto* box = dynamic_cast<CDlgMsgBox*>(FromHandle(h));
        // An end without a begin is ignored. A count of -1 would make the next notice bring it to
        // 0 and its end to -1 again, so the box would never hide.
        if (!box || box->m_nShowCnt <= 0)
            return;
        if (--box->m_nShowCnt == 0)
            box->ShowWindow(SW_HIDE);
    };
    if (kvt::IsUiThread())
        end();
    else
        kvt::PostToUiThread(end);
}
