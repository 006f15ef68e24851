/*
 * Saves the view's selection as a library entry, which is a drawing (.xml) and a thumbnail (.bmp)
 * sharing one base path. OnOK first checks names, file paths and shapes, and writes only when all
 * of them pass. Success is then judged by the files found on disk. Each refusal leaves the dialog
 * open so that the user can correct the name and try again.
 */
#include "DlgNewImg.h"

#include <QFile>

#include "ImgLibEntryFile.h"
#include "ImgLibFolders.h"
#include "ImgLibIds.h"
#include "ImgLibNameDialog.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

IMPLEMENT_DYNAMIC(CDlgNewImg, CDialog)

namespace {

void TellNewImg(const CString& text)
{
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
}

QString NewImgQPath(const CString& s)
{
    return QString::fromStdWString(s.str());
}

}  // namespace

CDlgNewImg::CDlgNewImg(CWnd* pParent) : CDialog(IDD_DLG_NEW_IMG, pParent)
{
    // The comma expression runs the registration for its effect and yields true, so the static
    // makes it happen once.
    static const bool s_registered = (RegisterImgLibNameDialog(IDD_DLG_NEW_IMG, L"DLG_PIC_ATT_TITLE",
                                                               IDC_STATIC_NEWIMG_NAME, L"IDC_STATIC_PIC_NAME"),
                                      true);
    (void)s_registered;
}

void CDlgNewImg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_IMGLIB_NAME, m_strImgName);
}

void CDlgNewImg::OnOK()
{
    // Brings the typed name into m_strImgName through DoDataExchange; the checks below read the
    // member.
    if (!UpdateData(TRUE))
        return;
    CLang* lang = CLang::Instance();
    // The library name comes from the caller, not from this dialog, but it becomes a folder in the
    // path and is checked like the typed one.
    if (m_strLibName.IsEmpty() || !kvt::imglib::IsValidName(m_strLibName)) {
        TellNewImg(lang->GetString(L"IDS_NEW_LIB_TIP"));
        return;
    }
    if (m_strImgName.IsEmpty()) {
        TellNewImg(lang->GetString(L"IDS_INPUT_IMGNAME"));
        return;
    }
    if (!kvt::imglib::IsValidName(m_strImgName)) {
        TellNewImg(lang->GetString(L"IDS_IMGLIB_BAD_NAME"));
        return;
    }
    // Carries no extension: library "Signs" and name "arrow" end in "/Signs/arrow", from which
    // arrow.bmp and arrow.xml are formed.
    const CString path = kvt::imglib::Root(m_strProgramFolder) + L"/" + m_strLibName + L"/" + m_strImgName;
    const QString bmp = NewImgQPath(path + L".bmp"), xml = NewImgQPath(path + L".xml");
    // A link (even a dangling one) or anything but a plain file under the
    // entry's names is never written through.
    for (const wchar_t* ext : {L".bmp", L".xml"})
        if (!kvt::imglib::IsPlainFileOrMissing(path + ext)) {
            TellNewImg(lang->GetString(L"IDS_IMGLIB_NOT_FILE") + L"\n" + path + ext);
            return;
        }
    // The thumbnail alone decides whether the name is taken. This must be asked before saving,
    // because afterwards the same test means success.
    if (QFile::exists(bmp)) {
        TellNewImg(lang->GetString(L"IDS_HAVEIMG_TIP"));
        return;
    }
    if (!m_pView)
        return;
    // Shapes the entry cannot hold are named before anything is written.
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pView->GetDocument())) {
        const std::vector<CString> lost = doc->SelectionNotKeptInLibrary();
        if (!lost.empty()) {
            // Joined as "A, B", with no separator before the first name.
            CString names;
            for (const CString& n : lost)
                names += (names.IsEmpty() ? L"" : L", ") + n;
            TellNewImg(lang->GetString(L"IDS_IMGLIB_CANNOT_KEEP") + L"\n" + names);
            return;
        }
    }
    m_pView->SaveViewImage(path, 0);
    if (QFile::exists(bmp)) {
        EndDialog(IDOK);
        return;
    }
    // A drawing without its thumbnail is no entry: take it away again. A
    // drawing that could not be written was said already.
    if (QFile::exists(xml)) {
        QFile::remove(xml);
        TellNewImg(lang->GetString(L"IDS_IMGLIB_SAVE_FAIL") + L"\n" + path + L".bmp");
    }
}
