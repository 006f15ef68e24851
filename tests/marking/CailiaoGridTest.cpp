// The material grid generator from a case table, and its settings kept in
// section "CAILIAO_MARK".
#include <gtest/gtest.h>

#include "BaseShape.h"
#include "CailiaoGrid.h"
#include "FilledShape.h"
#include "IniFile.h"
#include "MarkTestEnv.h"
#include "WinApp.h"

namespace {

tagCailiaoSettings Grid(int mapX, const wchar_t* minX, const wchar_t* gapX, int nx, int mapY = CAILIAO_MAP_POWER)
{
    tagCailiaoSettings s;
    s.nMapX = mapX;
    s.strMinX = minX;
    s.strGapX = gapX;
    s.nNumX = nx - 1;
    s.nMapY = mapY;
    return s;
}

float PenValue(const tagPenPar& p, int map)
{
    switch (map) {
        case CAILIAO_MAP_SPEED:
            return p.fSpeed;
        case CAILIAO_MAP_POWER:
            return p.fPower;
        case CAILIAO_MAP_FREQ:
            return p.fFreq;
        default:
            return float(p.nPulseWidth);
    }
}

}  // namespace

TEST(CailiaoGridTest, ColumnsTakeTheXValuesRowsTheYValues)
{
    kvt::EnsureApplication();
    const struct {
        const char* what;
        tagCailiaoSettings s;
        std::vector<float> columns;  // the X value of each column (row 0)
    } cases[] = {
        {"speed 2000 + 50", Grid(CAILIAO_MAP_SPEED, L"2000", L"50", 4), {2000, 2050, 2100, 2150}},
        {"speed step 12.5 read as 12", Grid(CAILIAO_MAP_SPEED, L"100", L"12.5", 3), {100, 112, 124}},
        {"frequency 20.5 + 0.5", Grid(CAILIAO_MAP_FREQ, L"20.5", L"0.5", 3), {20.5f, 21, 21.5f}},
        {"power 10 + 5", Grid(CAILIAO_MAP_POWER, L"10", L"5", 2, CAILIAO_MAP_SPEED), {10, 15}},
        {"Q pulse 2 + 1", Grid(CAILIAO_MAP_QPULSE, L"2", L"1", 2), {2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<tagPenPar> pens(2);  // fewer than cells: grows
        std::vector<std::unique_ptr<CBaseShape>> cells;
        std::vector<tagCailiaoCell> info;
        ASSERT_TRUE(BuildCailiaoGrid(c.s, FILLED_PARS(), pens, cells, &info)) << c.what;
        const int ny = c.s.CountY();
        ASSERT_EQ(cells.size(), c.columns.size() * size_t(ny)) << c.what;
        ASSERT_GE(pens.size(), cells.size()) << c.what;
        for (size_t i = 0; i < c.columns.size(); ++i)
            EXPECT_FLOAT_EQ(c.columns[i], PenValue(pens[i * size_t(ny)], c.s.nMapX)) << c.what << " column " << i;
        // The Y axis: minimum 20, step 5 by default.
        EXPECT_FLOAT_EQ(25, PenValue(pens[1], c.s.nMapY)) << c.what;
    }
}

TEST(CailiaoGridTest, CellsPensPlacesAndRefusal)
{
    kvt::EnsureApplication();
    tagCailiaoSettings s;  // 4 x 4, 6 mm cells 4 mm apart
    std::vector<tagPenPar> pens;
    std::vector<std::unique_ptr<CBaseShape>> cells;
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    ASSERT_EQ(16u, cells.size());
    EXPECT_EQ(16u, pens.size());
    // Column 1, row 2 is pen 6; row 0 is the lowest row; centred on the origin.
    const CBaseShape* c = cells[6].get();
    EXPECT_EQ(6, c->GetPenIndex());
    EXPECT_EQ(CAD_SHAPE_FILLED, c->GetShapeKind());
    const Gdiplus::RectF r = c->GetRectangle();
    EXPECT_NEAR(-18 + 10, r.X, 1e-4);
    EXPECT_NEAR(-18 + 20 + 6, r.Y, 1e-4);
    EXPECT_NEAR(-18, cells[0]->GetRectangle().X, 1e-4);
    EXPECT_FALSE(static_cast<const CFilledShape*>(c)->GetHatchLines().empty());

    // Flat cells are plain rectangles; line spacing mapped goes into the hatch.
    s.fHeight = 0.001f;
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(CAD_SHAPE_RECTANGLE, cells[0]->GetShapeKind());
    s = tagCailiaoSettings();
    s.nMapY = CAILIAO_MAP_SPACING;
    s.strMinY = L"0.2";
    s.strGapY = L"0.3";
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_NEAR(0.5, static_cast<CFilledShape*>(cells[1].get())->GetParam().sets[0].dSpacing, 1e-9);

    // The same parameter on both axes is refused and the old grid kept.
    s.nMapX = s.nMapY;
    CBaseShape* kept = cells[0].get();
    EXPECT_FALSE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(kept, cells[0].get());

    // The largest grid uses pens 0 to 255.
    s = tagCailiaoSettings();
    s.nNumX = s.nNumY = 15;
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(255, cells.back()->GetPenIndex());
}

class CailiaoSettingsTest : public MarkTestEnv {};

TEST_F(CailiaoSettingsTest, SettingsKeepTheirKeys)
{
    const CString path(L"config/DlgPar.cfg");
    tagCailiaoSettings s;
    s.nMapX = CAILIAO_MAP_FREQ;
    s.strMinX = L"20.5";
    s.nNumY = 7;
    s.fGap = 2.5f;
    s.nContinuous = 1;
    {
        CIniFile ini(path);
        s.Save(ini);
        ASSERT_TRUE(ini.Save());
    }
    CIniFile ini(path);
    tagCailiaoSettings back;
    back.Load(ini);
    EXPECT_EQ(CAILIAO_MAP_FREQ, back.nMapX);
    EXPECT_EQ(CString(L"20.5"), back.strMinX);
    EXPECT_EQ(8, back.CountY());
    EXPECT_FLOAT_EQ(2.5f, back.fGap);
    EXPECT_EQ(1, back.nContinuous);
    EXPECT_EQ(CString(L"20.5"), ini.GetString(L"CAILIAO_MARK", L"minX", L""));
}
