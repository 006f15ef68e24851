#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "CommandIds.h"
#include "DC.h"
#include "Lang.h"
#include "Rectangle.h"
#include "RulerView.h"
#include "ViewTestWindow.h"

namespace {
struct SnapCase {
    const char* name;
    int grid, guide, object;
    std::vector<float> vGuides;
    tagPOINTF in, out;
    int result;
};
}  // namespace

TEST(SnapRulerTest, SnappingToObjectPointsGuidesAndTheGrid)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(4);  // 6 pixels = 1.5 mm
    *v.m_pfGridSpacing = 10;
    w.Doc().AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(31, 21, 10, 10)));
    w.Command(ID_DRAW_LINE);  // a mode that snaps
    const SnapCase cases[] = {
        {"none", 0, 0, 0, {}, {3.3f, 4.4f}, {3.3f, 4.4f}, 0},
        {"grid", 1, 0, 0, {}, {3.3f, -4.4f}, {0, 0}, 1},
        {"grid, far cell", 1, 0, 0, {}, {-6.0f, 16.0f}, {-10, 20}, 1},
        // Exactly half a cell: the x pass takes it, the y pass does not.
        {"half cell", 1, 0, 0, {}, {5, 5}, {0, 5}, 1},
        {"guide", 0, 1, 0, {7.5f}, {8.5f, 3}, {7.5f, 3}, 1},
        // The object corner lies 1 mm away (under 6 pixels) and wins over the grid.
        {"object", 1, 0, 1, {}, {32, 20}, {31, 21}, 1},
    };
    for (const SnapCase& c : cases) {
        *v.m_pbSnapGrid = c.grid;
        *v.m_pbSnapGuide = c.guide;
        *v.m_pbSnapObject = c.object;
        v.m_vecVGuides = c.vGuides;
        tagPOINTF q = c.in;
        EXPECT_EQ(c.result, v.SnapPoint(q)) << c.name;
        EXPECT_FLOAT_EQ(c.out.x, q.x) << c.name;
        EXPECT_FLOAT_EQ(c.out.y, q.y) << c.name;
    }
    // Text, barcode, point, delay, input and axis modes never snap.
    for (int mode : {9, 10, 12, 13, 14, 19}) {
        v.m_nViewMode = mode;
        tagPOINTF q{3.3f, 4.4f};
        EXPECT_EQ(-1, v.SnapPoint(q)) << mode;
        EXPECT_FLOAT_EQ(3.3f, q.x);
    }
}

TEST(SnapRulerTest, GuidesComeOutOfTheRulerStripAndGoBackIntoIt)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    *v.m_pbShowGuides = 1;
    // A press 8 pixels from the left edge makes a vertical guide two pixels further in.
    w.Send(WM_LBUTTONDOWN, 8, 100, MK_LBUTTON);
    ASSERT_EQ(1u, v.m_vecVGuides.size());
    EXPECT_FLOAT_EQ(v.DP2LP(POINT{10, 100}).x, v.m_vecVGuides[0]);
    w.Send(WM_MOUSEMOVE, 120, 100, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, 120, 100);
    EXPECT_FLOAT_EQ(v.DP2LP(POINT{120, 100}).x, v.m_vecVGuides[0]);
    // Grabbed again and dropped back into the strip, it goes.
    w.Send(WM_LBUTTONDOWN, 121, 200, MK_LBUTTON);
    w.Send(WM_MOUSEMOVE, 3, 200, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, 3, 200);
    EXPECT_TRUE(v.m_vecVGuides.empty());
    // A horizontal one dropped past the bottom edge goes too.
    w.Send(WM_LBUTTONDOWN, 100, 5, MK_LBUTTON);
    ASSERT_EQ(1u, v.m_vecHGuides.size());
    w.Send(WM_MOUSEMOVE, 100, 310, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, 100, 310);
    EXPECT_TRUE(v.m_vecHGuides.empty());
}

TEST(SnapRulerTest, RulerTicksAndLabelsFollowTheScale)
{
    EXPECT_EQ(0.0, CRulerView::UnitStep(0.049f));
    const std::pair<float, double> steps[] = {{0.05f, 50}, {1, 2},        {4, 0.5},       {9.99f, 0.5},
                                              {10, 0.25},  {600, 0.0025}, {1000, 0.0025}, {5000, 0.0005}};
    for (auto [s, e] : steps)
        EXPECT_DOUBLE_EQ(e, CRulerView::UnitStep(s)) << s;

    tagRulerInfo info;
    info.sizeExtent = SIZE{40000, 40000};
    info.fScale = 4;
    const std::vector<tagRulerTick> ticks = CRulerView::ComputeTicks(true, info, 160000, 400);
    std::vector<int> major, middle, minor;
    std::vector<CString> labels;
    for (const tagRulerTick& t : ticks) {
        (t.nLength == 8 ? major : t.nLength == 6 ? middle : minor).push_back(t.nPos);
        if (t.nLength == 8 && t.nPos >= 200)
            labels.push_back(t.strLabel);
    }
    // Position 0 lies mid-ruler; majors 40 pixels apart labelled 0.0, 10.0, ...
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(CString(L"  0.0"), labels[0]);
    EXPECT_EQ(CString(L" 10.0"), labels[1]);
    EXPECT_EQ(CString(L" 20.0"), labels[2]);
    EXPECT_TRUE(std::find(major.begin(), major.end(), 240) != major.end());
    EXPECT_TRUE(std::find(middle.begin(), middle.end(), 220) != middle.end());
    EXPECT_TRUE(std::find(minor.begin(), minor.end(), 204) != minor.end());
    for (int p : major)
        EXPECT_TRUE(p > 0 && p < 400) << p;

    // The vertical ruler counts downwards; from scale 500 labels have two decimals.
    // Its zero reads as the horizontal one's, without a minus sign.
    info.fScale = 500;
    bool negative = false;
    for (const tagRulerTick& t : CRulerView::ComputeTicks(false, info, 20000000, 300)) {
        if (t.nLength == 8 && t.nPos == 150) {
            EXPECT_EQ(CString(L" 0.00"), t.strLabel);
        }
        if (t.nLength == 8 && t.nPos > 150) {
            EXPECT_EQ(0, t.strLabel.Find(L"-")) << (LPCTSTR)t.strLabel;
            EXPECT_EQ(t.strLabel.GetLength() - 3, t.strLabel.Find(L"."));
            negative = true;
        }
    }
    EXPECT_TRUE(negative);
    info.fScale = 0.04f;
    EXPECT_TRUE(CRulerView::ComputeTicks(true, info, 1600, 400).empty());
}

// A label cut by the ruler's end would read as another number ("-50.0" as
// "0.0"): only labels that fit whole are drawn, the ticks all.
TEST(SnapRulerTest, RulerLabelsCutByTheEndAreLeftOut)
{
    CViewTestWindow w;  // the application and its fonts
    tagRulerInfo info;
    info.sizeExtent = SIZE{40000, 40000};
    info.fScale = 4;  // majors 40 pixels apart
    for (int horizontal : {1, 0}) {
        CRulerView ruler;
        ruler.m_nRulerType = horizontal;
        // Majors at 3, 43, ..., 323 and 363 along a ruler 370 pixels long.
        info.ptOffset = horizontal ? CPoint(-182, 0) : CPoint(0, -182);
        ruler.UpdateRulersInfo(info, 0, 0);
        QImage img(horizontal ? 370 : 20, horizontal ? 20 : 370, QImage::Format_RGB32);
        QPainter p(&img);
        CDC dc(&p);
        ruler.OnDraw(&dc);
        p.end();
        // Dark pixels of the label band (away from the ticks) between a and b.
        const auto ink = [&](int a, int b) {
            int n = 0;
            for (int along = a; along < b; ++along)
                for (int across = 0; across < 10; ++across)
                    n += qGray(horizontal ? img.pixel(along, across) : img.pixel(across, along)) < 128;
            return n;
        };
        EXPECT_EQ(0, ink(0, 16)) << "the label at 3, " << horizontal;
        EXPECT_EQ(0, ink(352, 370)) << "the label at 363, " << horizontal;
        EXPECT_GT(ink(30, 56), 0) << "the label at 43, " << horizontal;
        EXPECT_GT(ink(310, 336), 0) << "the label at 323, " << horizontal;
    }
}

TEST(SnapRulerTest, GridSpacingBeyondTheExtentDrawsNoGridAndBuffersArePerView)
{
    CViewTestWindow a, b;
    *a.View().m_pbShowGrid = 1;
    const float spacing[] = {25000.0f, 10.0f};
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        *a.View().m_pfGridSpacing = spacing[i];
        a.View().InvalidateShapeCache();
        QImage img(400, 300, QImage::Format_RGB32);
        QPainter p(&img);
        a.View().PaintBuffered(p);
        images[i] = img;
    }
    // No division by zero, and no grid at all without one division.
    const QRgb grid = QColor(0xC0, 0xC0, 0xC0).rgb();
    auto count = [&](const QImage& img) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, 5) == grid;
        return n;
    };
    EXPECT_EQ(0, count(images[0]));
    EXPECT_EQ(8, count(images[1]));  // every 40 pixels, the centre line drawn over by the cross
    // Each view paints into its own back buffer.
    QImage other(400, 300, QImage::Format_RGB32);
    QPainter p(&other);
    b.View().PaintBuffered(p);
    EXPECT_NE(a.View().GetBackBuffer().constBits(), b.View().GetBackBuffer().constBits());
}

// The snap pane reads as words in either language: "Grid off", not "Gridoff".
TEST(SnapRulerTest, SnapStatusSeparatesEachWordFromItsState)
{
    const QString langs = qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/";
    const struct {
        const char* file;
        const wchar_t* text;
    } cases[] = {{"lang_en.ini", L"Snap: Grid on Guides off Object on"},
                 {"lang_chs.ini", L"捕捉: 网格开 辅助线关 对象开"}};
    for (const auto& c : cases) {
        CLang lang;
        ASSERT_EQ(0, lang.LoadLangIni(CString((langs + c.file).toStdWString().c_str())));
        EXPECT_EQ(CString(c.text), COrvCADView::FormatSnapStatus(1, 0, 1, &lang)) << c.file;
    }
}
