// The material grid generator from a case table, and its settings kept in
// section "CAILIAO_MARK".
#include <gtest/gtest.h>

#include <climits>

#include "BaseShape.h"
#include "CailiaoGrid.h"
#include "FilledShape.h"
#include "IniFile.h"
#include "MarkTestEnv.h"
#include "WinApp.h"

namespace {

// nx is the number of columns, but nNumX holds that number less one, so 4 columns are stored as 3.
// The Y minimum and step stay at their defaults. A case that puts power on the X axis must pass
// another mapY, since the same parameter on both axes is refused.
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

// Reads back the pen field that an axis parameter was written to. The default branch serves
// CAILIAO_MAP_QPULSE; CAILIAO_MAP_SPACING would also land there and give the pulse width, so don't
// ask for it here: spacing goes into the cell's hatch, not into its pen.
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

// Cells and pens run column by column, from row 0 up. With ny rows, column i therefore starts at
// index i * ny, and index 1 is row 1 of the first column, which should hold 20 + 5 = 25 on the Y
// axis.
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
        // The cell count must match exactly, while the pen table may be larger. Both are ASSERTs
        // because the loop below indexes pens by column and row.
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
    // Column 1 times 4 rows plus row 2 gives pen 6, the same number as the cell's place in the
    // vector.
    EXPECT_EQ(6, c->GetPenIndex());
    EXPECT_EQ(CAD_SHAPE_FILLED, c->GetShapeKind());
    const Gdiplus::RectF r = c->GetRectangle();
    // Four cells of 6 mm and three gaps of 4 mm make 36 mm, so the grid starts at -18. The pitch
    // is 10 mm, which puts column 1 at -8.
    EXPECT_NEAR(-18 + 10, r.X, 1e-4);
    // Row 2 has its lower edge at -18 + 20 = 2. The expected 8 is that edge plus the cell height
    // of 6, so r.Y is the upper edge with Y pointing up.
    EXPECT_NEAR(-18 + 20 + 6, r.Y, 1e-4);
    EXPECT_NEAR(-18, cells[0]->GetRectangle().X, 1e-4);
    EXPECT_FALSE(static_cast<const CFilledShape*>(c)->GetHatchLines().empty());

    // Flat cells are plain rectangles; line spacing mapped goes into the hatch.
    s.fHeight = 0.001f;
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(CAD_SHAPE_RECTANGLE, cells[0]->GetShapeKind());
    // Fresh settings also undo the tiny height set above. Without that the cells would be plain
    // rectangles and the cast to CFilledShape below would be wrong.
    s = tagCailiaoSettings();
    s.nMapY = CAILIAO_MAP_SPACING;
    s.strMinY = L"0.2";
    s.strGapY = L"0.3";
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    // Cell 1 is row 1 of column 0, so its spacing is 0.2 + 1 * 0.3 = 0.5.
    EXPECT_NEAR(0.5, static_cast<CFilledShape*>(cells[1].get())->GetParam().sets[0].dSpacing, 1e-9);

    // The same parameter on both axes is refused and the old grid kept.
    s.nMapX = s.nMapY;
    // A plain pointer for comparison; the vector goes on owning the shape. If the refused build
    // had replaced the cells, the addresses would no longer match.
    CBaseShape* kept = cells[0].get();
    EXPECT_FALSE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(kept, cells[0].get());

    // The largest grid uses pens 0 to 255.
    s = tagCailiaoSettings();
    // The stored 15 means 16 columns and 16 rows, so there are 256 cells and the last one has pen
    // 255.
    s.nNumX = s.nNumY = 15;
    ASSERT_TRUE(BuildCailiaoGrid(s, FILLED_PARS(), pens, cells));
    EXPECT_EQ(255, cells.back()->GetPenIndex());
}

TEST(CailiaoGridTest, ACellOutOfThePensRangeRefusesTheGridAndKeepsThePens)
{
    kvt::EnsureApplication();
    // Returns the default settings with one change applied, so a case shows just what makes it
    // differ from an accepted grid.
    const auto with = [](auto change) {
        tagCailiaoSettings s;  // speed across, power up, 4 x 4
        change(s);
        return s;
    };
    const struct {
        const char* what;
        tagCailiaoSettings s;
        int param;  // -1: accepted
        // The value that the refusal must report, as computed for the cell. Speed from 19900 in
        // steps of 50 reaches 20000 in the third column, which still passes, and 20050 in the
        // fourth. Power from 20 in steps of 30 reaches 110 in the top row. Letters count as 0.
        double value;
    } cases[] = {
        {"the defaults", tagCailiaoSettings(), -1, 0},
        {"speed typed as letters", with([](auto& s) { s.strMinX = L"abc"; }), CAILIAO_MAP_SPEED, 0},
        {"speed past 20000 in the last column", with([](auto& s) { s.strMinX = L"19900"; }), CAILIAO_MAP_SPEED, 20050},
        {"negative power", with([](auto& s) { s.strMinY = L"-20"; }), CAILIAO_MAP_POWER, -20},
        {"power past 100", with([](auto& s) { s.strGapY = L"30"; }), CAILIAO_MAP_POWER, 110},
        {"a frequency of 0 not mapped", with([](auto& s) { s.fFreq = 0; }), CAILIAO_MAP_FREQ, 0},
        {"Q pulse beyond int", with([](auto& s) {
             s.nMapY = CAILIAO_MAP_QPULSE;
             // Far too large for an int pulse width; the refusal reports it as INT_MAX.
             s.strMinY = L"1e30";
         }),
         CAILIAO_MAP_QPULSE, INT_MAX},
    };
    for (const auto& c : cases) {
        std::vector<tagPenPar> pens(1);
        // A marker value in a table of one pen: a refused build that grew the table or wrote to it
        // would show up below.
        pens[0].fSpeed = 123;
        std::vector<std::unique_ptr<CBaseShape>> cells;
        tagCailiaoRefusal refusal;
        const bool built = BuildCailiaoGrid(c.s, FILLED_PARS(), pens, cells, nullptr, &refusal);
        EXPECT_EQ(c.param < 0, built) << c.what;
        EXPECT_EQ(c.param, refusal.nParam) << c.what;
        if (built)
            continue;
        EXPECT_DOUBLE_EQ(c.value, refusal.dValue) << c.what;
        EXPECT_FALSE(CailiaoRefusalText(refusal).IsEmpty()) << c.what;
        ASSERT_EQ(1u, pens.size()) << c.what;
        EXPECT_FLOAT_EQ(123, pens[0].fSpeed) << c.what;
        EXPECT_TRUE(cells.empty()) << c.what;
    }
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
        // The block ends the writing object before the file is read, so the values below come from
        // a second CIniFile and not from the first one's memory.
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
    // Reads the key by its literal section and name. A rename made in both Save and Load would
    // pass the round trip above but lose the settings in existing files.
    EXPECT_EQ(CString(L"20.5"), ini.GetString(L"CAILIAO_MARK", L"minX", L""));
}
