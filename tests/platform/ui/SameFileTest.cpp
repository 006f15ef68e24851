/*
 * Compares one path with several others on real files in a temporary folder; the answer must
 * follow the file that a path leads to, not its text.
 */
#include "SameFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

// Paths name one file as the file system sees it: letter case counts, other
// spellings of the folder and links lead to the same file.
TEST(SameFileTest, ComparesAsTheFileSystemDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the comparison. The two names differ only in case and must remain two files.
    std::ofstream(base / "Part.qdxx") << "a";
    std::ofstream(base / "part.qdxx") << "b";
    // The folder must exist for the detour "sub/.." to lead back to the base.
    std::filesystem::create_directory(base / "sub");
    std::filesystem::create_symlink(base / "Part.qdxx", base / "link.qdxx");
    auto w = [](const std::filesystem::path& p) { return CString(p.wstring().c_str()); };
    const CString part = w(base / "Part.qdxx");
    struct Case {
        const char* what;
        CString other;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same text", part, true},
        {"another letter case", w(base / "part.qdxx"), false},
        {"a detour through a folder", w(base / "sub" / ".." / "Part.qdxx"), true},
        {"a link to it", w(base / "link.qdxx"), true},
        {"a file that does not exist", w(base / "PART.qdxx"), false},
        {"an empty path", CString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, kvt::IsSameFile(part, c.other.GetString())) << c.what;
    // The table has the empty path only as the second argument; this covers the first.
    EXPECT_FALSE(kvt::IsSameFile(CString(), part.GetString()));
}
