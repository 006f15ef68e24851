// File > Open of a drawing file through the frame's menu command, when the
// file holds a shape that no view shows and no mark takes (an earlier
// version saved a polygon of radius 1e39; damage or a hand put a number
// that is none): the drawing opens without that shape, the user is told
// how many and why, the run log names the file and the shape, and a save
// writes what was kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreTestFolder.h"
#include "EarlierDrawing.h"
#include "FileMenuTest.h"
#include "FileUtil.h"
#include "Lang.h"

namespace {

using OpenDrawingTest = FileMenuTest;

std::vector<CString> Captions(const COrvCADDoc& doc)
{
    std::vector<CString> names;
    for (CBaseShape* s : doc.GetShapeVector())
        names.push_back(s->GetCaption());
    return names;
}

TEST_F(OpenDrawingTest, ShapesNoViewShowsAreLeftOutTheUserToldAndASaveKeepsTheRest)
{
    CreateFrame();
    CString told;
    told.Format(CLang::Instance()->GetString(L"IDS_OPEN_SHAPES_LEFT_OUT").GetString(), 1, 10);
    const std::vector<CString> kept = {L"kept 1", L"kept 2"};
    for (const kvttest::tagEarlierShape& bad : kvttest::EarlierShapes()) {
        SCOPED_TRACE(bad.name);
        ASSERT_TRUE(kvttest::WriteEarlierDrawing(m_dir.filePath("part.qdxx"), bad));
        m_boxes.clear();
        COrvCADDoc* doc = OpenFromMenu("part.qdxx");
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ(kept, Captions(*doc));
        Gdiplus::RectF all;
        ASSERT_TRUE(doc->GetShapesBounds(all, false));
        EXPECT_TRUE(std::isfinite(all.X) && std::isfinite(all.Y) && std::isfinite(all.Width) &&
                    std::isfinite(all.Height));
        EXPECT_EQ(std::vector<std::wstring>{told.str() + L"\n" + At("part.qdxx")}, m_boxes);
        const std::string log = coretest::ReadWholeRunLog();
        const size_t line = log.rfind(m_dir.filePath("part.qdxx").toStdString() + ": 1 shapes left out");
        ASSERT_NE(std::string::npos, line) << "the run log names the file";
        EXPECT_NE(std::string::npos, log.find("shape 2 ", line)) << "and the shape";
        EXPECT_FALSE(doc->IsModified()) << "the file keeps what it holds until the user saves";

        // A save writes the drawing as it shows, and it opens again whole.
        Command(ID_FILE_SAVE);
        Run(ID_FILE_CLOSE);
        m_docs.pop_back();
        m_boxes.clear();
        doc = OpenFromMenu("part.qdxx");
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ(kept, Captions(*doc));
        EXPECT_TRUE(m_boxes.empty());
        Run(ID_FILE_CLOSE);
        m_docs.pop_back();
    }
}

}  // namespace
