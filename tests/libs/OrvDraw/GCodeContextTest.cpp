// G-code and HPGL lines written by the shapes into the export context.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <clocale>

#include "GCodeContext.h"
#include "GroupShape.h"
#include "Points.h"
#include "PolyLine.h"

TEST(GCodeContextTest, ShapesWriteTheirPathsInBothDialects)
{
    // The polyline is closed, so its three points give four lines: one G0 to the start, two G1
    // along the points, and a last G1 back to the first point.
    CPolyLine square({{0, 0}, {1, 0}, {1, 1}}, true);
    GCodeContext g(L"");
    g.bBuffered = 1;
    ASSERT_TRUE(square.ExportGCodeToBuff(&g));
    EXPECT_EQ(g.vecLines, (std::vector<std::wstring>{L"G0 X0.000 Y0.000", L"G1 X1.000 Y0.000", L"G1 X1.000 Y1.000",
                                                     L"G1 X0.000 Y0.000"}));
    EXPECT_FLOAT_EQ(g.fLastX, 0);
    GCodeContext h(L"");
    h.bBuffered = 1;
    // With bGCode at 0 the same export call writes HPGL, in whole plotter units of 40 to the
    // millimetre: 2.5 becomes 100 and -1 becomes -40. A single point turns into PU and PD at the
    // same place, which marks a dot.
    h.bGCode = 0;
    CGroupShape group;
    group.AddChild(new CPolyLine({{0, 0}, {2.5f, -1}}, false));
    group.AddChild(new CPoints({{1, 1}}));
    ASSERT_TRUE(group.ExportGCodeToBuff(&h));
    EXPECT_EQ(h.vecLines,
              (std::vector<std::wstring>{L"PU0,0;", L"PD100,-40;", L"PU;", L"PU40,40;", L"PD40,40;", L"PU;"}));
    EXPECT_FALSE(square.ExportGCodeToBuff(nullptr));
}

TEST(GCodeContextTest, LinesEndInCarriageReturnLineFeed)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.cnc").toStdString();
    {
        // The inner block ends the context's life, and with it the stream, so the lines are
        // flushed to disk before QFile reads them.
        GCodeContext g(L"out");
        g.out.open(path, std::ios::binary);
        g.WriteLine(L"G0 X1");
        g.WriteLine(L"M02");
    }
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("G0 X1\r\nM02\r\n"));
    // A context whose stream never opened writes nothing and does not fail.
    GCodeContext closed(L"nowhere");
    closed.WriteLine(L"G0");
    EXPECT_TRUE(closed.vecLines.empty());
}

TEST(GCodeContextTest, NumbersKeepTheirPointUnderAnyLocale)
{
    // Qt programs take the user's locale; a comma locale must not leak in.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied first.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    CPolyLine line({{0.5f, 1.25f}, {2, 3}}, false);
    GCodeContext g(L"");
    g.bBuffered = 1;
    line.ExportGCodeToBuff(&g);
    // The locale goes back before the first assertion, because a failing ASSERT returns at once
    // and would leave the comma locale to later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_FALSE(g.vecLines.empty());
    EXPECT_EQ(g.vecLines[0], L"G0 X0.500 Y1.250");
}
