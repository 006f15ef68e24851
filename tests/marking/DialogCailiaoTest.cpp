// The material assistant driven as a user would, on a simulated card: a 2 x 2
// grid of speeds and powers is generated, marked (one pen per cell, each
// cell's lines inside its box, the card's SVG written), traced with the red
// light and stopped by the STOP button, and the settings are kept at close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "BaseShape.h"
#include "Button.h"
#include "ComboBox.h"
#include "DialogCailiao.h"
#include "IniFile.h"
#include "MarkClock.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "MarkingEnv.h"
#include "MyStatic.h"
#include "WinApp.h"

namespace {

class DialogCailiaoTest : public MarkingEnv {
protected:
    bool Pump(const std::function<bool()>& done, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 5) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            CMarkClock::Advance(50);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static void Click(CDialog* dlg, int id)
    {
        auto* b = dynamic_cast<CButton*>(dlg->GetDlgItem(id));
        ASSERT_NE(nullptr, b) << id;
        b->Click();
    }
};

TEST_F(DialogCailiaoTest, MarksAGridOnePenPerCellAndStopsTheRedLight)
{
    kvt::EnsureApplication();
    InstallMarkShapeBinding();
    auto mgr = Open(1);
    const CString id = m_ids[0];
    ASSERT_EQ(1, mgr->AssocDocToDev(L"/docs/test.qdxx", id));
    const std::string svg = Folder() + "/svg";
    std::filesystem::create_directories(svg);
    mgr->GetSimCard(id)->SetSvgFolder(CString(svg.c_str()));
    tagZdcPar zdc = *mgr->GetZdcParByDev(id);

    int suspended = 0, enabled = 0;
    tagCailiaoFrame frame;
    frame.devicePresent = [] { return true; };
    frame.suspendIoMark = [&] { ++suspended; };
    frame.enableIoMark = [&] { ++enabled; };
    std::vector<std::vector<tagMarkVector>> marked;
    bool driven = false;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDialogCailiao*>(d);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(id, dlg->GetDeviceId());
        EXPECT_EQ(1, suspended);
        dynamic_cast<CComboBox*>(dlg->GetDlgItem(IDC_CAILIAO_NUMX))->SetCurSel(1);
        dynamic_cast<CComboBox*>(dlg->GetDlgItem(IDC_CAILIAO_NUMY))->SetCurSel(1);
        dlg->SetDlgItemText(IDC_CAILIAO_MINX, L"1000");
        dlg->SetDlgItemText(IDC_CAILIAO_GAPX, L"500");
        Click(dlg, IDC_CAILIAO_GENERATE);
        ASSERT_EQ(4u, dlg->GetGrid().size());
        EXPECT_FLOAT_EQ(1500, dlg->GetPens()[2].fSpeed);  // column 1, row 0
        EXPECT_FLOAT_EQ(25, dlg->GetPens()[3].fPower);    // column 1, row 1

        // Only the selected cells with the option on: a click picks cell 3.
        CMyStatic* preview = dlg->GetPreview();
        ASSERT_NE(nullptr, preview);
        const Gdiplus::RectF box = dlg->GetGrid()[3]->GetRectangle();
        double s = 0, ox = 0, oy = 0;
        ASSERT_TRUE(preview->Fit(s, ox, oy));
        preview->ClickAt(QPointF((box.X + box.Width / 2) * s + ox, -(box.Y - box.Height / 2) * s + oy), false);
        EXPECT_TRUE(dlg->GetGrid()[3]->IsSelected());
        EXPECT_FALSE(dlg->GetGrid()[0]->IsSelected());

        // All four cells.
        Click(dlg, IDC_CAILIAO_MARK);
        EXPECT_TRUE(dlg->IsRunning());
        EXPECT_TRUE(Pump([&] { return !dlg->IsRunning(); }));
        marked.push_back(mgr->GetSimCard(id)->GetLastVectors());

        // The red light runs until STOP, which only stops.
        Click(dlg, IDC_CAILIAO_REDLIGHT);
        EXPECT_TRUE(Pump([&] {
            tagMarkerState st;
            mgr->GetMarkState(id, st);
            return st.nState == MARK_STATE_MARKING;
        }));
        EXPECT_TRUE(dlg->IsRunning());
        const int before = mgr->GetMarkCount(id);
        Click(dlg, IDC_CAILIAO_MARK);
        EXPECT_FALSE(dlg->IsRunning());
        EXPECT_TRUE(Pump([&] {
            tagMarkerState st;
            mgr->GetMarkState(id, st);
            return st.nState != MARK_STATE_MARKING;
        }));
        EXPECT_EQ(before, mgr->GetMarkCount(id)) << "STOP starts no mark";
        driven = true;
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    {
        CDialogCailiao dlg(*mgr, L"/docs/test.qdxx", std::vector<tagPenPar>(1), zdc, frame);
        dlg.DoModal();
    }
    kvt::SetModalDialogHook(prev);
    ASSERT_TRUE(driven);

    // One pen per cell, each pen's lines inside its own cell.
    ASSERT_EQ(1u, marked.size());
    std::map<int, std::pair<double, double>> firstPoint;
    for (const tagMarkVector& v : marked[0])
        if (v.bLaserOn && !firstPoint.count(v.nPen))
            firstPoint[v.nPen] = {v.x, v.y};
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), [&] {
        std::set<int> pens;
        for (const auto& p : firstPoint)
            pens.insert(p.first);
        return pens;
    }());
    // 6 mm cells 4 mm apart: columns at x -8..-2 and 2..8, rows likewise.
    for (const auto& [pen, pt] : firstPoint) {
        const double cx = pen / 2 == 0 ? -5 : 5, cy = pen % 2 == 0 ? -5 : 5;
        EXPECT_LE(std::abs(pt.first - cx), 3.01) << pen;
        EXPECT_LE(std::abs(pt.second - cy), 3.01) << pen;
    }
    EXPECT_FALSE(std::filesystem::is_empty(svg));

    // Closing gave IO marking back and kept the settings.
    EXPECT_EQ(1, enabled);
    CIniFile ini(L"config/DlgPar.cfg");
    EXPECT_EQ(CString(L"1000"), ini.GetString(L"CAILIAO_MARK", L"minX", L""));
    EXPECT_EQ(1, ini.GetInt(L"CAILIAO_MARK", L"combNumX", 0));
}

}  // namespace
