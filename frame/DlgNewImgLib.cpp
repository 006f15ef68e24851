/*
 * Asks for a library name and has CreateLibrary make the folder under the program folder's library
 * root. OnOK closes the dialog only when the folder was created; the other results show a message
 * and leave it open for another name. The caller can read the outcome from m_nCreated.
 */
#include "DlgNewImgLib.h"

#include "ImgLibFolders.h"
#include "ImgLibIds.h"
#include "ImgLibNameDialog.h"
#include "Lang.h"
#include "MsgBox.h"

IMPLEMENT_DYNAMIC(CDlgNewImgLib, CDialog)

namespace {

void TellImgLib(const CString& text)
{
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CDlgNewImgLib::CDlgNewImgLib(CWnd* pParent) : CDialog(IDD_DLG_NEW_IMGLIB, pParent)
{
    static const bool s_registered = (RegisterImgLibNameDialog(IDD_DLG_NEW_IMGLIB, L"DLG_PIC_LIB_ATT_TITLE",
                                                               IDC_STATIC_NEWLIB_NAME, L"IDC_STATIC_LIB_NAME"),
                                      true);
    (void)s_registered;
}

BOOL CDlgNewImgLib::OnInitDialog()
{
    // Cleared on each opening, so a dialog object used twice does not report the earlier folder.
    m_nCreated = 0;
    return CDialog::OnInitDialog();
}

void CDlgNewImgLib::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_IMGLIB_NAME, m_strLibName);
}

void CDlgNewImgLib::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CLang* lang = CLang::Instance();
    // Set to 1 only in the Created case, so a refused attempt leaves 0.
    m_nCreated = 0;
    // An empty name gets its own prompt here, ahead of the general bad-name message.
    if (m_strLibName.IsEmpty()) {
        TellImgLib(lang->GetString(L"IDS_INPUT_LIBNAME"));
        return;
    }
    using kvt::imglib::CreateResult;
    switch (kvt::imglib::CreateLibrary(kvt::imglib::Root(m_strProgramFolder), m_strLibName)) {
        case CreateResult::Created:
            m_nCreated = 1;
            EndDialog(IDOK);
            return;
        case CreateResult::BadName:
            TellImgLib(lang->GetString(L"IDS_IMGLIB_BAD_NAME"));
            return;
        case CreateResult::Exists:
            TellImgLib(lang->GetString(L"MSG_GALLERY_EXIST_AGAIN") + m_strLibName);
            return;
        case CreateResult::Failed: {
            CString text;
            // The translated text is itself the format string, so each language's version must fit
            // the single string argument.
            text.Format(lang->GetString(L"IDS_IMGLIB_CREATE_FAIL").GetString(), m_strLibName.GetString());
            TellImgLib(text);
            return;
        }
    }
}
