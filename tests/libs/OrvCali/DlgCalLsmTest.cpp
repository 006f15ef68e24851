// The nine-point calibration on the simulated card: the grid is marked
// without correction, the typed measurements give a correction that the
// card then applies to every point (its recorded vectors and SVG show the
// corrected geometry), and the correction is kept in "config/ZdcPar.cfg".
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Button.h"
#include "DlgCalLsm.h"
#include "FieldCalibFit.h"
#include "MarkClock.h"
#include "MarkTestEnv.h"
#include "MsgBox.h"
#include "SimCard.h"
#include "WinApp.h"

namespace {

class DlgCalLsmTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        kvt::EnsureApplication();
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        WriteConfig("MarkSim.cfg", {{"MarkSim", {{"Enable", "1"}, {"Count", "1"}, {"SvgFolder", Folder()}}}});
        WriteConfig("ZdcPar.cfg",
                    {{"ZdcParList", {{"Count", "1"}, {"Name0", "Fiber"}}}, {"Fiber", {{"FIELD_SIZE", "110"}}}});
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(m_prevBox);
        MarkTestEnv::TearDown();
    }
    static void Finish(CMarkMgr& mgr, const CString& id)
    {
        EXPECT_TRUE(WaitFor([&] {
            CMarkClock::Advance(50);
            tagMarkerState st;
            return mgr.GetMarkState(id, st) && st.nState == MARK_STATE_FINISHED;
        }));
    }
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

// A head that marks 2 % too wide in X and 0.4 mm high.
void HeadError(double& x, double& y)
{
    x *= 1.02;
    y += 0.4;
}

TEST_F(DlgCalLsmTest, MeasuredGridGivesACorrectionTheCardApplies)
{
    std::string svgPath;
    {
        CMarkMgr mgr;
        mgr.LoadZdcPars();
        int connected = 0;
        ASSERT_EQ(mgr.InitDevices(connected), 1);
        const CString id = mgr.GetAllDevices()[0].strDevID;
        svgPath = Folder() + "/" + CStringA(id).GetString() + ".svg";
        tagZdcPar set;
        ASSERT_TRUE(mgr.CopyZdcParByDev(id, set));
        set.calib.nEnable = 1;  // an older correction: the grid is still marked without it
        set.calib.dCoefX[0] = 5;

        CDlgCalLsm dlg;
        dlg.SetParam(set);
        dlg.SetMarkTarget(&mgr, id);
        kvt::SetModalDialogHook([&](CDialog* d) {
            d->GetDlgItem(IDC_CAL_GRID)->SetWindowText(L"40");
            static_cast<CButton*>(d->GetDlgItem(IDC_CAL_MARK))->Click();
            Finish(mgr, id);
            // What the user measures of the grid just marked.
            for (int i = 0; i < 9; ++i) {
                double x, y;
                NominalGridPoint(i, 40, x, y);
                HeadError(x, y);
                CString tx, ty;
                tx.Format(L"%.3f", x);
                ty.Format(L"%.3f", y);
                d->GetDlgItem(IDC_CAL_X0 + i)->SetWindowText(tx);
                d->GetDlgItem(IDC_CAL_Y0 + i)->SetWindowText(ty);
            }
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(m_boxes.empty());
        ASSERT_TRUE(dlg.IsChanged());
        // The grid's 18 strokes went out as drawn: no correction on them.
        size_t on = 0;
        double x0 = 0, x1 = 0;
        for (const tagMarkVector& v : mgr.GetSimCard(id)->GetLastVectors())
            if (v.bLaserOn) {
                ++on;
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
            }
        EXPECT_EQ(on, 18u);
        // Where the strokes end: the left column's vertical ones at -40, the
        // right column's horizontal ones at 42 (an offset of 5 mm would show).
        EXPECT_DOUBLE_EQ(x0, -40);
        EXPECT_DOUBLE_EQ(x1, 42);
        ASSERT_TRUE(mgr.SaveZdcPar(dlg.m_zdc));
    }
    // A fresh manager reads the correction back and its card applies it: a
    // 30 mm line is sent where the head's error puts it back on 30 mm.
    CMarkMgr mgr;
    mgr.LoadZdcPars();
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    tagMarkPolyline line;
    line.vecPoints = {{0, 0}, {30, 0}};
    ASSERT_TRUE(mgr.MarkPaths(id, {line}, {}, nullptr, false));
    Finish(mgr, id);
    const std::vector<tagMarkVector> moves = mgr.GetSimCard(id)->GetLastVectors();
    ASSERT_GT(moves.size(), 10u);  // cut into short pieces to follow the correction
    for (const tagMarkVector& v : moves) {
        double x = v.x, y = v.y;
        HeadError(x, y);
        EXPECT_NEAR(y, 0.0, 1e-3);
        EXPECT_GE(x, -1e-3);
        EXPECT_LE(x, 30 + 1e-3);
    }
    EXPECT_NEAR(moves.back().x, 30 / 1.02, 1e-3);
    std::ifstream f(svgPath);
    std::stringstream svg;
    svg << f.rdbuf();
    EXPECT_NE(svg.str().find("x2=\"29.4118\" y2=\"0.4000\""), std::string::npos) << svg.str();
}

// Values that cannot be a measurement of the grid keep the dialog open and
// the set as it was.
TEST_F(DlgCalLsmTest, MistypedMeasurementIsRefused)
{
    CDlgCalLsm dlg;
    tagZdcPar set;
    dlg.SetParam(set);
    kvt::SetModalDialogHook([&](CDialog* d) {
        d->GetDlgItem(IDC_CAL_X0 + 4)->SetWindowText(L"25");  // the centre
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        EXPECT_FALSE(d->IsEnded());
        static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(dlg.IsChanged());
}

}  // namespace
