/*
 * Takes one CFile object through a failed open, then writes, seeks, reads and reopens on a real
 * file in the fixture's folder. The steps build on each other: the ten digits written first are
 * what later offsets, the append and the cut to 11 bytes are measured against.
 */
#include <gtest/gtest.h>

#include <string>

#include "CodePage.h"
#include "File.h"
#include "Files.h"
#include "TempFolder.h"

namespace {

using FileTest = TempFolderTest;

TEST_F(FileTest, CreateWriteSeekRead)
{
    std::wstring path = m_dir + L"data.bin";
    CFile f;
    EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);

    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    EXPECT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(f.GetLength(), 10u);
    // Four back from the end of ten bytes is offset 6, so the 16-byte read below gets just "6789",
    // and the zeroed buffer supplies the terminator.
    EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 4u) << "a read stops at the end";
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(f.GetPosition(), 10u);
    f.SeekToBegin();
    EXPECT_EQ(f.Seek(2, CFile::current), 2u);
    EXPECT_EQ(f.Seek(-5, CFile::begin), ULONGLONG(-1));
    EXPECT_EQ(f.GetFileName(), L"data.bin");
    EXPECT_EQ(f.GetFilePath(), path.c_str());
    f.Close();

    // modeNoTruncate keeps the content; modeCreate alone empties the file.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(f.SeekToEnd(), 10u);
    EXPECT_TRUE(f.Write("AB", 2));
    EXPECT_TRUE(f.SetLength(11));
    f.Close();
    std::string bytes;
    ASSERT_TRUE(kvt::ReadFileBytes(path.c_str(), bytes));
    EXPECT_EQ(bytes, "0123456789A");
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(f.GetLength(), 0u);
    // The object still has data.bin open here; the failed open leaves it with the null handle.
    EXPECT_FALSE(f.Open(m_dir.c_str(), CFile::modeRead)) << "a folder is no file";
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    EXPECT_EQ(f.Read(buf, 4), 0u) << "a closed file reads nothing";
    EXPECT_FALSE(f.Write("x", 1));
}

}  // namespace
