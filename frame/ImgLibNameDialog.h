// The layout the two name dialogs of the image library share: a label, the
// name edit, OK and Cancel.
#pragma once

#include "UiTypes.h"

void RegisterImgLibNameDialog(UINT nIDTemplate, const wchar_t* pszTitleKey, int nLabelID, const wchar_t* pszLabelKey);
