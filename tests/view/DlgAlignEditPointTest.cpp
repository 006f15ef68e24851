#include <gtest/gtest.h>

#include "Button.h"
#include "DlgAlignEditPoint.h"
#include "WinApp.h"

// The control-point box is ticked and no side chosen at start; OK returns
// the side of the radio button checked, or the caller's preset when none
// is, and the box as the user left it. Cancel changes nothing.
TEST(DlgAlignEditPointTest, OkReturnsTheCheckedSideOrThePreset)
{
    kvt::EnsureApplication();
    struct Case {
        int radio;  // 0: none
        bool untick;
        UINT button;
        INT_PTR result;
        int side;
    };
    for (const Case& c :
         {Case{IDC_RADIO_EDIT_POINT_LEFT, false, IDOK, IDOK, 0}, Case{IDC_RADIO_EDIT_POINT_RIGHT, false, IDOK, IDOK, 1},
          Case{IDC_RADIO_EDIT_POINT_TOP, false, IDOK, IDOK, 2}, Case{IDC_RADIO_EDIT_POINT_BOTTOM, true, IDOK, IDOK, 3},
          Case{0, true, IDOK, IDOK, 12}, Case{IDC_RADIO_EDIT_POINT_LEFT, false, IDCANCEL, IDCANCEL, 12}}) {
        SCOPED_TRACE(c.radio);
        CDlgAlignEditPoint dlg;
        kvt::SetModalDialogHook([&](CDialog* d) {
            auto* box = static_cast<CButton*>(d->GetDlgItem(IDC_CHECK_ALIGN_CONTROL));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetCheck(), 1);
            for (int id = IDC_RADIO_EDIT_POINT_TOP; id <= IDC_RADIO_EDIT_POINT_RIGHT; ++id)
                EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(id))->GetCheck(), 0) << id;
            if (c.radio)
                static_cast<CButton*>(d->GetDlgItem(c.radio))->Click();
            if (c.untick)
                box->Click();
            static_cast<CButton*>(d->GetDlgItem(c.button))->Click();
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        kvt::SetModalDialogHook(nullptr);
        EXPECT_EQ(dlg.m_nSide, c.side);
        if (c.result == IDOK) {
            EXPECT_EQ(dlg.m_bAlignControl, !c.untick);
        }
    }
}
