// Dynamic-file groups read again before a mark: the file's new drawing takes
// the old group's place and settings; a missing or unreadable file keeps the
// old content and is said; filled shapes keep their fill; the settings
// survive saving.
#include <gtest/gtest.h>

#include <QFile>

#include "DocFixture.h"
#include "FilledShape.h"
#include "GroupShape.h"

namespace {

// 40 plotter units to the millimetre.
const QByteArray kSmall = "IN;PU0,0;PD400,0,400,400,0,400,0,0;PU;";  // 10 mm square
const QByteArray kLarge = "IN;PU0,0;PD800,0,800,800,0,800,0,0;PU;";  // 20 mm square

// Tests write a plotter file into m_dir, load it as a dynamic group, then rewrite or remove the
// file under the same path before calling ReloadDynamicFiles. Message texts are checked through
// m_boxes.
class DocDynamicTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        m_doc.OnNewDocument();
    }

    CString Write(const QString& name, const QByteArray& bytes)
    {
        const QString p = m_dir.filePath(name);
        QFile f(p);
        // Truncate matters because tests write the same name twice: a shorter text must not leave
        // the tail of the earlier drawing behind it.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        // The QFile closes when it goes out of scope here, so the bytes are on disk before the
        // caller reloads. The same name gives the same path, so a second call's result can be
        // ignored.
        return CString(p.toStdWString().c_str());
    }
    // A dynamic group of the file, moved to x, with pen 3.
    CGroupShape* Dynamic(const CString& path, float x)
    {
        // The group is already in the document's list when it comes back, so the pointer is
        // borrowed and must not be added or deleted by the test.
        CGroupShape* g = m_doc.LoadVectors(path, 0, true, false);
        EXPECT_NE(g, nullptr);
        // Element 0 is the switch that makes the group dynamic; the first test sets it back to 0
        // to have the reload pass over it.
        g->m_nVecFilePar[0] = 1;
        g->Move(x, 0);
        g->SetPen(3);
        return g;
    }
    // The centre is compared because the size changes: around 30 a 10 mm square spans 25 to 35 and
    // a 20 mm one 20 to 40, so the left edges differ.
    static float CentreX(const CBaseShape* s)
    {
        const Gdiplus::RectF r = s->GetRectangle();
        return r.X + r.Width / 2;
    }
};

}  // namespace

TEST_F(DocDynamicTest, TheFilesNewDrawingTakesTheGroupsPlaceAndSettings)
{
    const CString path = Write("logo.plt", kSmall);
    CGroupShape* old = Dynamic(path, 30);
    Write("logo.plt", kLarge);
    ASSERT_TRUE(m_doc.ReloadDynamicFiles(false));
    ASSERT_EQ(m_doc.GetShapeVector().size(), 1u);
    auto* fresh = dynamic_cast<CGroupShape*>(m_doc.GetShapeVector().front());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_NEAR(fresh->GetRectangle().Width, 20, 0.01) << "the file as it is now";
    EXPECT_NEAR(CentreX(fresh), 30, 0.01) << "in the old group's place";
    EXPECT_TRUE(fresh->IsDynamicFile());
    EXPECT_EQ(fresh->GetPenIndex(), 3);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_doc.OnEditUndo()) << "one undo step brings the old drawing back";
    // Pointers are compared, not just boxes: undo and redo must put back the very same objects, so
    // both groups have to outlive the swap.
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{old});
    EXPECT_TRUE(m_doc.OnEditRedo());
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{fresh});

    // Not dynamic, invisible, or not selected with bSelOnly: left alone.
    fresh->m_nVecFilePar[0] = 0;
    // The file now holds 10 mm while the group shows 20 mm, so a wrongly triggered reload would
    // replace the group and fail the pointer check.
    Write("logo.plt", kSmall);
    EXPECT_TRUE(m_doc.ReloadDynamicFiles(false));
    EXPECT_EQ(m_doc.GetShapeVector().front(), fresh);
    fresh->m_nVecFilePar[0] = 1;
    m_doc.ClearSelection();
    EXPECT_TRUE(m_doc.ReloadDynamicFiles(true));
    EXPECT_EQ(m_doc.GetShapeVector().front(), fresh);
}

TEST_F(DocDynamicTest, AMissingOrUnreadableFileKeepsTheOldDrawingAndIsSaid)
{
    const CString path = Write("logo.plt", kSmall);
    CGroupShape* old = Dynamic(path, 0);
    QFile::remove(QString::fromStdWString(path.GetString()));
    EXPECT_TRUE(m_doc.ReloadDynamicFiles(false)) << "a missing file: the old drawing is marked";
    ASSERT_EQ(m_boxes.size(), 1u);
    // The path, or the text's key where no language table is loaded.
    EXPECT_TRUE(m_boxes[0].find(path.GetString()) != std::wstring::npos ||
                m_boxes[0].find(L"IDS_FILE_NOTEXIST") != std::wstring::npos);
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{old});

    // Emptied so that the count below covers only the unreadable file, not the message for the
    // missing one.
    m_boxes.clear();
    Write("logo.plt", "this is no plotter file");
    EXPECT_FALSE(m_doc.ReloadDynamicFiles(false)) << "an unreadable file stops the mark";
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{old});
}

TEST_F(DocDynamicTest, AFilledShapesDynamicOutlineIsReadAgainAndFilled)
{
    const CString path = Write("part.plt", kSmall);
    std::unique_ptr<CGroupShape> outline(CGroupShape::ParserPltFile(path));
    ASSERT_TRUE(outline);
    // The parser is called directly here, so the test sets the source path and the dynamic switch
    // itself.
    outline->m_strSourcePath = path.GetString();
    outline->m_nVecFilePar[0] = 1;
    auto filled = std::make_unique<CFilledShape>();
    filled->AddChild(outline.release());
    ASSERT_TRUE(filled->DoFill(0));
    // Taken before the move empties the unique_ptr. It stays usable through both reloads because
    // the filled shape itself remains and only its outline is exchanged.
    CFilledShape* f = filled.get();
    m_doc.AddShape(std::move(filled));
    const size_t hatch = f->GetHatchLines().size();
    ASSERT_GT(hatch, 0u);

    Write("part.plt", "garbage");
    EXPECT_FALSE(m_doc.ReloadDynamicFiles(false));
    EXPECT_EQ(f->GetHatchLines().size(), hatch) << "the fill comes back over the old outline";
    EXPECT_NEAR(f->GetRectangle().Width, 10, 0.01);

    Write("part.plt", kLarge);
    EXPECT_TRUE(m_doc.ReloadDynamicFiles(false));
    // The new outline replaces the old child instead of joining it.
    ASSERT_EQ(f->GetChildCount(), 1u);
    EXPECT_TRUE(static_cast<CGroupShape*>(f->GetChild(0))->IsDynamicFile());
    EXPECT_NEAR(f->GetRectangle().Width, 20, 0.01);
    EXPECT_GT(f->GetHatchLines().size(), hatch) << "filled again, larger";
}

TEST_F(DocDynamicTest, TheSettingsAreSavedWithTheDrawing)
{
    const CString path = Write("logo.plt", kSmall);
    CGroupShape* g = Dynamic(path, 0);
    g->m_bAutoLine = 1;
    g->m_strVecText = L"标记";
    const CString file = Path("d.qdx");
    ASSERT_TRUE(m_doc.OnSaveDocument(file));
    // A second document makes the checks read what the file holds, not what the first one still
    // has in memory.
    COrvCADDoc again;
    ASSERT_TRUE(again.OnOpenDocument(file));
    ASSERT_EQ(again.GetShapeVector().size(), 1u);
    auto* read = dynamic_cast<CGroupShape*>(again.GetShapeVector().front());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsDynamicFile());
    EXPECT_EQ(read->m_strSourcePath, std::wstring(path.GetString()));
    EXPECT_EQ(read->m_bAutoLine, 1);
    EXPECT_EQ(read->m_strVecText, CString(L"标记"));
}
