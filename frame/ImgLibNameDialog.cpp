/*
 * Registers one fixed layout under a template id, so dialogs that share it differ only in title,
 * label id and label text, and the typed name is found under the same edit id.
 */
#include "ImgLibNameDialog.h"

#include "DialogTemplate.h"
#include "ImgLibIds.h"

void RegisterImgLibNameDialog(UINT nIDTemplate, const wchar_t* pszTitleKey, int nLabelID, const wchar_t* pszLabelKey)
{
    using kvt::CtrlKind;
    // BS_DEFPUSHBUTTON makes OK the button that Enter presses.
    kvt::RegisterDialogTemplate(nIDTemplate, {pszTitleKey,
                                              340,
                                              120,
                                              {{CtrlKind::Static, nLabelID, 15, 20, 100, 22, pszLabelKey},
                                               {CtrlKind::Edit, IDC_EDIT_IMGLIB_NAME, 120, 17, 205, 24, L""},
                                               {CtrlKind::Button, IDOK, 155, 72, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                               {CtrlKind::Button, IDCANCEL, 245, 72, 80, 28, L"IDCANCEL"}}});
}
