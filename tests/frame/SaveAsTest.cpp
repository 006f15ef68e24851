// File > Save As of a drawing opened from a vector file, through the frame's
// menu commands: it proposes a drawing file beside the vector file, and never
// writes the drawing over the vector file (or any file of another type).
#include <gtest/gtest.h>

#include <QFile>

#include "CommandIds.h"
#include "FileMenuTest.h"
#include "Lang.h"

namespace {

const QByteArray kDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n0\nENDSEC\n0\nEOF\n";

using SaveAsTest = FileMenuTest;

TEST_F(SaveAsTest, AVectorDrawingProposesADrawingFileBesideItAndNeverOverwritesTheVectorFile)
{
    CreateFrame();
    COrvCADDoc* doc = OpenFromMenu("basic.dxf", kDxf);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->GetShapeVector().empty());
    doc->SetModifiedFlag(TRUE);
    m_requests.clear();

    // Accepting the proposal as it is (its overwrite question answered yes
    // for the DXF) writes nothing over the DXF and says so.
    m_answers = {At("basic.dxf")};
    Command(ID_FILE_SAVE_AS);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(m_requests[0].open);
    EXPECT_EQ(m_requests[0].initialDir, m_dir.path().toStdWString()) << "the drawing's own folder";
    EXPECT_EQ(m_requests[0].fileName, L"basic.qdxx") << "a drawing file's name, not the DXF's";
    EXPECT_EQ(Bytes("basic.dxf"), kDxf) << "the DXF is untouched";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(CLang::Instance()->GetString(L"IDS_SAVE_NOT_DRAWING_FILE").GetString()),
              std::wstring::npos);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), CString(At("basic.qdxx").c_str()));

    // Any other type is refused the same way, a new file too.
    m_answers = {At("basic.svg")};
    Command(ID_FILE_SAVE_AS);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("basic.svg")));
    EXPECT_EQ(m_boxes.size(), 2u);

    // The proposal taken: the drawing is saved beside the DXF and opens again.
    m_answers = {m_requests[0].initialDir + L"/" + m_requests[0].fileName};
    Command(ID_FILE_SAVE_AS);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Bytes("basic.dxf"), kDxf);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("basic.qdxx")));
    EXPECT_EQ(doc->GetTitle(), CString(L"basic.qdxx"));
    EXPECT_EQ(m_boxes.size(), 2u);
}

}  // namespace
