// File > Save As of a drawing opened from a vector file, through the frame's
// menu commands: it proposes a drawing file beside the vector file, and never
// writes the drawing over the vector file (or any file of another type).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "CommandIds.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"
#include "Lang.h"

namespace {

const QByteArray kDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n0\nENDSEC\n0\nEOF\n";

class SaveAsTest : public DrawingFrameTest {
protected:
    void SetUp() override
    {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_prevDialog = kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest& r) {
            m_requests.push_back(r);
            kvt::FileDialogAnswer a;
            if (!m_answers.empty()) {
                a.result = IDOK;
                a.paths = {m_answers.front()};
                m_answers.erase(m_answers.begin());
            }
            return a;
        });
    }
    void TearDown() override
    {
        kvt::SetFileDialogHandler(m_prevDialog);
        DrawingFrameTest::TearDown();
    }
    std::wstring At(const char* name) const { return m_dir.filePath(name).toStdWString(); }
    QByteArray Bytes(const char* name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // File > Open of a vector file, as the menu gives it.
    COrvCADDoc* OpenFromMenu(const char* name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return nullptr;
        f.close();
        m_answers = {At(name)};
        Command(ID_FILE_OPEN);
        auto* doc = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
        if (doc)
            m_docs.push_back(doc);
        return doc;
    }

    QTemporaryDir m_dir;
    std::vector<kvt::FileDialogRequest> m_requests;
    std::vector<std::wstring> m_answers;
    kvt::FileDialogHandler m_prevDialog;
};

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
