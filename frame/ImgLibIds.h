// Dialog and control ids of the image-library dialogs.
#pragma once

#define IDD_DLG_IMGLIB 577
#define IDD_DLG_NEW_IMGLIB 578
#define IDD_DLG_NEW_IMG 579

#define IDC_EDIT_IMGLIB_NAME 2025   // the name edit of the two name dialogs
#define IDC_STATIC_IMGLIB_TIP 2025  // the library dialog's hint
#define IDC_BUTTON_NEWLIB 2035
#define IDC_BUTTON_DELLIB 2036
#define IDC_BUTTON_ADDIMG 2037
#define IDC_BUTTON_DELIMG 2038
#define IDC_STATIC_LIBLIST 2082
#define IDC_LIST_IMGLIB 2083
#define IDC_STATIC_ENTRYLIST 2084
#define IDC_LIST_IMGLIB_ENTRIES 2085
#define IDC_STATIC_NEWLIB_NAME 2086
#define IDC_STATIC_NEWIMG_NAME 2087
