// The image library's folders on a real temporary program folder: names
// that would leave the root are refused, deleting never follows a link.
#include "ImgLibFolders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
CString W(const fs::path& p)
{
    return CString(p.wstring().c_str());
}
}  // namespace

TEST(ImgLibFoldersTest, NamesStayInsideTheRoot)
{
    const struct {
        std::wstring name;
        bool ok;
    } cases[] = {
        {L"Logos", true},
        {L"标志 2024", true},
        {L"a.b", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L".hidden", false},
        {L"../up", false},
        {L"a/b", false},
        {L"a\\b", false},
        {L"c:d", false},
        {L"what?", false},
        {L"x*", false},
        {L"q\"", false},
        {L"<a>", false},
        {L"p|q", false},
        {L"tab\there", false},
        {std::wstring(100, L'n'), true},
        {std::wstring(101, L'n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, kvt::imglib::IsValidName(CString(c.name.c_str()))) << fs::path(c.name).string();
}

TEST(ImgLibFoldersTest, CreateListAndDeleteOnRealFolders)
{
    QTemporaryDir tmp;
    const fs::path program = tmp.path().toStdString();
    const CString root = kvt::imglib::Root(W(program));
    EXPECT_EQ(W(program / "ImgLib"), root);
    using kvt::imglib::CreateResult;
    // The root comes with the first library.
    EXPECT_EQ(CreateResult::Created, kvt::imglib::CreateLibrary(root, L"Zeta"));
    EXPECT_EQ(CreateResult::Created, kvt::imglib::CreateLibrary(root, L"Alpha"));
    EXPECT_EQ(CreateResult::Exists, kvt::imglib::CreateLibrary(root, L"Alpha"));
    EXPECT_EQ(CreateResult::BadName, kvt::imglib::CreateLibrary(root, L"../Escaped"));
    EXPECT_FALSE(fs::exists(program / "Escaped"));
    // A file and a link beside the libraries are no libraries.
    std::ofstream(program / "ImgLib" / "notes.txt") << "x";
    const fs::path outside = program / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.bmp") << "x";
    fs::create_directory_symlink(outside, program / "ImgLib" / "Linked");
    const std::vector<CString> libs = kvt::imglib::ListLibraries(root);
    ASSERT_EQ(2u, libs.size());
    EXPECT_EQ(CString(L"Alpha"), libs[0]);
    EXPECT_EQ(CString(L"Zeta"), libs[1]);

    // Entries are the thumbnails; the drawing sits beside each.
    const fs::path alpha = program / "ImgLib" / "Alpha";
    std::ofstream(alpha / "b.bmp") << "x";
    std::ofstream(alpha / "a.bmp") << "x";
    std::ofstream(alpha / "a.xml") << "x";
    std::ofstream(alpha / "lone.xml") << "x";
    fs::create_directories(alpha / "dir.bmp");
    const std::vector<CMyDataInfo> entries = kvt::imglib::ListEntries(W(alpha));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(CString(L"a"), entries[0].strName);
    EXPECT_EQ(W(alpha / "a.xml"), kvt::imglib::DrawingPathOf(entries[0]));

    // A delete takes everything below, a link inside as a link only.
    fs::create_directories(alpha / "sub" / "deeper");
    std::ofstream(alpha / "sub" / "deeper" / "f.xml") << "x";
    fs::create_directory_symlink(outside, alpha / "sub" / "to-outside");
    EXPECT_TRUE(kvt::imglib::DeleteLibrary(root, L"Alpha"));
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_TRUE(fs::exists(outside / "keep.bmp"));
    // A library that is itself a link goes as a link.
    EXPECT_TRUE(kvt::imglib::DeleteLibrary(root, L"Linked"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(program / "ImgLib" / "Linked")));
    EXPECT_TRUE(fs::exists(outside / "keep.bmp"));
    EXPECT_FALSE(kvt::imglib::DeleteLibrary(root, L".."));
    EXPECT_FALSE(kvt::imglib::DeleteLibrary(root, L"notes.txt"));
    EXPECT_TRUE(fs::exists(program / "ImgLib" / "notes.txt"));
}
