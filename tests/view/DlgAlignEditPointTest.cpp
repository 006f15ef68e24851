#include <gtest/gtest.h>

#include "Button.h"
#include "DlgAlignEditPoint.h"
#include "WinApp.h"

// The control-point box is ticked at start; each side button ends the
// dialog with its side and the box as the user left it.
TEST(DlgAlignEditPointTest, SideAndControlPoints)
{
    kvt::EnsureApplication();
    struct Case {
        int button;
        bool untick;
        int side;
    };
    for (const Case& c : {Case{291, false, 0}, Case{294, true, 3}}) {
        CDlgAlignEditPoint dlg;
        kvt::SetModalDialogHook([&](CDialog* d) {
            auto* box = static_cast<CButton*>(d->GetDlgItem(1093));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetCheck(), 1);
            if (c.untick)
                box->Click();
            static_cast<CButton*>(d->GetDlgItem(c.button))->Click();
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        kvt::SetModalDialogHook(nullptr);
        EXPECT_EQ(dlg.m_nSide, c.side);
        EXPECT_EQ(dlg.m_bAlignControl, !c.untick);
    }
}
