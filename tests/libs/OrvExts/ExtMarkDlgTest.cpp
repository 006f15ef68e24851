// Each special-marking dialog driven as a user would (values typed, Mark
// clicked) on the simulated card: the recorded SVG and the card's axis log
// show the parts marked and the axis steps between them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "Button.h"
#include "ComboBox.h"
#include "Core.h"
#include "DlgBlockMark.h"
#include "DlgProjectMark.h"
#include "DlgRotAngleMark.h"
#include "DlgRotRingMark.h"
#include "DlgRotSplitMark.h"
#include "DlgRotTextMark.h"
#include "DlgSupRuler.h"
#include "Document.h"
#include "ExtMarkIds.h"
#include "MarkClock.h"
#include "MarkShapeBinding.h"
#include "MarkTestEnv.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "SimCard.h"
#include "WinApp.h"

namespace {

// A document holding its shapes for the dialogs.
class ExtTestDoc : public CDocument, public CShapeListHost {
public:
    std::vector<CBaseShape*> GetShapeVector() const override { return m_shapes; }
    void SetShapeVector(const std::vector<CBaseShape*>& shapes) override { m_shapes = shapes; }
    std::vector<CBaseShape*> m_shapes;
};

// A rectangle x0..x1 wide, y 0..4.
std::unique_ptr<CRectangle> Box(float x0, float x1)
{
    return std::make_unique<CRectangle>(Gdiplus::RectF(x0, 4.0f, x1 - x0, 4.0f));
}

struct DlgCase {
    const char* name;
    std::function<std::unique_ptr<CExtMarkDlg>()> make;
    std::vector<std::pair<float, float>> boxes;
    std::vector<std::pair<int, const wchar_t*>> edits;
    std::vector<std::pair<int, int>> lists;  // list control, index chosen
    size_t parts;                            // groups of the recorded SVG with lines
    std::vector<std::pair<int, double>> steps;
};

class ExtMarkDlgTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        kvt::EnsureApplication();
        InstallMarkShapeBinding();
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        WriteConfig("MarkSim.cfg", {{"MarkSim", {{"Enable", "1"}, {"Count", "1"}, {"SvgFolder", Folder()}}}});
        int connected = 0;
        ASSERT_EQ(m_mgr.InitDevices(connected), 1);
        m_id = m_mgr.GetAllDevices()[0].strDevID;
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(m_prevBox);
        MarkTestEnv::TearDown();
    }
    // Types the case's values, clicks Mark, runs the card to the end (when
    // finish), closes; the dialog.
    std::unique_ptr<CExtMarkDlg> Run(const DlgCase& c, bool finish)
    {
        ExtTestDoc doc;
        std::vector<std::unique_ptr<CRectangle>> shapes;
        for (const auto& b : c.boxes) {
            shapes.push_back(Box(b.first, b.second));
            doc.m_shapes.push_back(shapes.back().get());
        }
        std::unique_ptr<CExtMarkDlg> dlg = c.make();
        dlg->SetParam(&doc, nullptr, CParaMgr::Instance());
        dlg->SetMarkTarget(&m_mgr, m_id, {});
        kvt::SetModalDialogHook([&](CDialog* d) {
            for (const auto& e : c.edits)
                d->GetDlgItem(e.first)->SetWindowText(e.second);
            for (const auto& l : c.lists)
                static_cast<CComboBox*>(d->GetDlgItem(l.first))->SetCurSel(l.second);
            static_cast<CButton*>(d->GetDlgItem(IDC_EXT_MARK))->Click();
            EXPECT_TRUE(!finish || WaitFor([&] {
                CMarkClock::Advance(50);
                tagMarkerState st;
                return m_mgr.GetMarkState(m_id, st) && st.nState == MARK_STATE_FINISHED;
            })) << c.name;
            static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
        });
        dlg->DoModal();
        return dlg;
    }
    std::string Svg() const
    {
        std::string name = CStringA(m_id).GetString();
        std::ifstream f(Folder() + "/" + name + ".svg");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    CMarkMgr m_mgr;
    CString m_id;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

// The groups of the SVG that hold marked lines.
size_t MarkedGroups(const std::string& svg)
{
    size_t groups = 0, pos = 0;
    while ((pos = svg.find("<g class=\"part\"", pos)) != std::string::npos) {
        const size_t end = svg.find("</g>", pos);
        if (svg.substr(pos, end - pos).find("<line") != std::string::npos)
            ++groups;
        pos = end;
    }
    return groups;
}

TEST_F(ExtMarkDlgTest, EachMarkShowsItsPartsAndAxisSteps)
{
    // A cylinder of 100 mm circumference: 1 mm of arc is 3.6 degrees.
    const wchar_t* d100 = L"31.830988618";
    const std::vector<std::pair<float, float>> twoBoxes = {{0, 4}, {25, 29}};
    const DlgCase cases[] = {
        // 10 mm strips: the empty middle strip adds its turn to the next.
        {"angle",
         [] { return std::make_unique<CDlgRotAngleMark>(); },
         twoBoxes,
         {{IDC_EXT_DIAMETER, d100}, {IDC_EXT_ANGLE, L"36"}},
         {},
         2,
         {{0, 72}}},
        {"angle reversed on axis 1",
         [] { return std::make_unique<CDlgRotAngleMark>(); },
         twoBoxes,
         {{IDC_EXT_DIAMETER, d100}, {IDC_EXT_ANGLE, L"36"}},
         {{IDC_EXT_AXIS, 1}, {IDC_EXT_DIRECTION, 1}},
         2,
         {{1, -72}}},
        // Characters and shapes: 25 mm between centres.
        {"text",
         [] { return std::make_unique<CDlgRotTextMark>(); },
         twoBoxes,
         {{IDC_EXT_DIAMETER, d100}},
         {},
         2,
         {{0, 90}}},
        {"split",
         [] { return std::make_unique<CDlgRotSplitMark>(); },
         twoBoxes,
         {{IDC_EXT_DIAMETER, d100}},
         {},
         2,
         {{0, 90}}},
        {"ring",
         [] { return std::make_unique<CDlgRotRingMark>(); },
         {{0, 4}},
         {{IDC_EXT_COUNT, L"3"}, {IDC_EXT_ANGLE, L"120"}},
         {},
         3,
         {{0, 120}, {0, 120}}},
        // One row of 10 mm blocks, no Y axis: the table moves 20 mm past the empty block.
        {"block",
         [] { return std::make_unique<CDlgBlockMark>(); },
         twoBoxes,
         {{IDC_EXT_WIDTH, L"10"}, {IDC_EXT_HEIGHT, L"10"}},
         {{IDC_EXT_AXIS_Y, 0}},
         2,
         {{0, 20}}},
        {"ruler",
         [] { return std::make_unique<CDlgSupRuler>(); },
         {},
         {{IDC_EXT_LENGTH, L"20"}, {IDC_EXT_STEP, L"10"}, {IDC_EXT_TEXT_HEIGHT, L"0"}},
         {},
         2,
         {{0, 10}}},
        {"projection",
         [] { return std::make_unique<CDlgProjectMark>(); },
         {{-5, 5}},
         {{IDC_EXT_DIAMETER, L"20"}},
         {},
         1,
         {}},
    };
    for (const DlgCase& c : cases) {
        m_boxes.clear();
        m_mgr.GetSimCard(m_id)->ClearAxisLog();
        Run(c, true);
        EXPECT_TRUE(m_boxes.empty()) << c.name;
        CSimCard* card = m_mgr.GetSimCard(m_id);
        const std::vector<CSimCard::tagAxisStep> log = card->GetAxisLog();
        ASSERT_EQ(log.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].nAxis, c.steps[i].first) << c.name;
            EXPECT_NEAR(log[i].dMove, c.steps[i].second, 1e-6) << c.name;
        }
        EXPECT_EQ(MarkedGroups(Svg()), c.parts) << c.name;
        // Every part was marked inside the field, about its centre line.
        for (const tagMarkVector& v : card->GetLastVectors())
            EXPECT_LE(std::fabs(v.x), 15.0) << c.name;
    }
    // The projection bent the 10 mm box onto the 10 mm radius: 2 x 10 sin(0.5).
    double x0 = 0, x1 = 0;
    for (const tagMarkVector& v : m_mgr.GetSimCard(m_id)->GetLastVectors())
        if (v.bLaserOn) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
        }
    EXPECT_NEAR(x1 - x0, 20 * std::sin(0.5), 1e-3);
}

// What cannot be marked is said and nothing reaches the card.
TEST_F(ExtMarkDlgTest, RefusedMarksSayWhy)
{
    const DlgCase cases[] = {
        {"empty drawing", [] { return std::make_unique<CDlgRotAngleMark>(); }, {}, {}, {}, 0, {}},
        {"beyond the quarter turn",
         [] { return std::make_unique<CDlgProjectMark>(); },
         {{0, 30}},
         {{IDC_EXT_DIAMETER, L"20"}},
         {},
         0,
         {}},
        {"block larger than the field",
         [] { return std::make_unique<CDlgBlockMark>(); },
         {{0, 400}},
         {{IDC_EXT_WIDTH, L"300"}},
         {{IDC_EXT_AXIS_Y, 0}},
         0,
         {}},
    };
    for (const DlgCase& c : cases) {
        m_boxes.clear();
        const std::unique_ptr<CExtMarkDlg> dlg = Run(c, false);
        EXPECT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_FALSE(dlg->IsMarking()) << c.name;
        tagMarkerState st;
        m_mgr.GetMarkState(m_id, st);
        EXPECT_NE(st.nState, MARK_STATE_MARKING) << c.name;
    }
}

}  // namespace
