/*
 * Exercises the file layer against the real file system: whole-file reads and atomic writes,
 * module paths, and the Windows-style calls for copying, moving, folders, attributes and path
 * buffers. Each test works in the fixture's folder and checks both the result and what is left on
 * disk. For a refused call that sets an error, GetLastError has to be read straight away, since a
 * later call may overwrite it.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CodePage.h"
#include "Files.h"
#include "SysTime.h"
#include "TempFolder.h"

namespace {

// Adds short helpers to the temporary folder. Path joins by plain concatenation, so it relies on
// m_dir ending in a separator.
class FilesTest : public TempFolderTest {
protected:
    std::wstring Path(const wchar_t* name) const { return m_dir + name; }
    std::string Read(const std::wstring& path) const
    {
        std::string bytes;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a function that returns one. After a failed read the caller still goes on
        // with whatever bytes holds.
        EXPECT_TRUE(kvt::ReadFileBytes(path.c_str(), bytes));
        return bytes;
    }
    // Lists the fixture's folder with a slash after each folder name, so one comparison checks
    // names, kinds and order. Entries stay in the order ListFolder gives, and a leftover temporary
    // file would show up as an extra name.
    std::vector<std::wstring> Names() const
    {
        std::vector<kvt::FolderEntry> entries;
        EXPECT_TRUE(kvt::ListFolder(m_dir.c_str(), entries));
        std::vector<std::wstring> names;
        for (const auto& e : entries)
            names.push_back(e.name + (e.isDirectory ? L"/" : L""));
        return names;
    }
};

// Whole-file reads take regular files up to their bound only: a device or a
// pipe would be read for ever or waited on.
TEST_F(FilesTest, WholeFileReadsTakeOnlyBoundedRegularFiles)
{
    // Filled beforehand so that the first refusal proves the output is emptied, not merely left
    // alone.
    std::string bytes = "stale";
    const std::wstring pipe = Path(L"pipe");
    ASSERT_EQ(mkfifo(kvt::WideToUtf8Str(pipe).c_str(), 0600), 0);
    const struct {
        const wchar_t* path;
        DWORD error;
    } refused[] = {{L"/dev/zero", ERROR_INVALID_PARAMETER},
                   {pipe.c_str(), ERROR_INVALID_PARAMETER},
                   {m_dir.c_str(), ERROR_ACCESS_DENIED},
                   {L"/nonexistent/file", ERROR_FILE_NOT_FOUND}};
    for (const auto& r : refused) {
        SCOPED_TRACE(kvt::WideToUtf8Str(r.path));
        EXPECT_FALSE(kvt::ReadFileBytes(r.path, bytes));
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_TRUE(bytes.empty());
    }
    const std::wstring file = Path(L"f.bin");
    ASSERT_TRUE(kvt::WriteFileAtomic(file.c_str(), std::string(100, 'x')));
    // The bound is inclusive: 100 bytes pass a limit of 100, while a limit of 99 refuses the whole
    // file and hands out no partial content.
    EXPECT_TRUE(kvt::ReadFileBytes(file.c_str(), bytes, 100));
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(kvt::ReadFileBytes(file.c_str(), bytes, 99));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FilesTest, ModuleFilesOfTheProgramAndOfTheLibrary)
{
    std::wstring exe = kvt::ProgramFile();
    ASSERT_FALSE(exe.empty());
    // The name the program was started by (a cold tree runs this test from
    // its folder's shared test program).
    EXPECT_EQ(exe.substr(exe.rfind(L'/') + 1), kvt::Utf8ToWideStr(program_invocation_short_name));
    // A static variable lives in the program's own image, so its address leads back to the
    // executable; the stack variable further down has no file behind it.
    static int inProgram = 0;
    EXPECT_EQ(kvt::ModuleFileOfAddress(&inProgram), exe);
    EXPECT_EQ(kvt::ProgramFolder(), exe.substr(0, exe.rfind(L'/') + 1));

    std::wstring lib = kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&GetTickCount));
    // "/libKvtPlatform.so" is 18 characters with its slash, so a longer path must have a folder in
    // front of the name.
    ASSERT_GT(lib.size(), 18u);
    EXPECT_EQ(lib.substr(lib.rfind(L'/')), L"/libKvtPlatform.so");
    EXPECT_EQ(lib[0], L'/');
    EXPECT_EQ(kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&kvt::ProgramFile)), lib);

    int onStack = 0;
    EXPECT_EQ(kvt::ModuleFileOfAddress(&onStack), L"") << "no file behind the stack";
    EXPECT_EQ(kvt::ModuleFileOfAddress(nullptr), L"");

    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    EXPECT_EQ(std::wstring(buf), exe);
    EXPECT_EQ(n, exe.size());
    // An address inside the library stands in for the module handle here, whereas a null handle
    // means the program itself.
    n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&GetTickCount), buf, MAX_PATH);
    EXPECT_EQ(std::wstring(buf, n), lib);

    // A path that does not fit is cut, NUL-terminated and reported.
    wchar_t small[8];
    // Eight characters hold seven of the path plus the NUL. The return value is then the buffer
    // size, 8, not the 7 characters copied, which is how a caller tells a cut path from a complete
    // one.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small), exe.substr(0, 7));
}

TEST_F(FilesTest, AtomicWriteReplacesOrLeavesTheOldFile)
{
    std::wstring file = Path(L"settings.ini");
    ASSERT_TRUE(kvt::WriteFileAtomic(file.c_str(), "old"));
    ASSERT_EQ(chmod(kvt::FsPath(file.c_str()).c_str(), 0640), 0);
    // The explicit length of 9 (3 + 1 + 5) keeps the NUL and the bytes after it; built from the
    // literal alone, the string would stop at "new".
    ASSERT_TRUE(kvt::WriteFileAtomic(file.c_str(), std::string("new\0bytes", 9)));
    EXPECT_EQ(Read(file), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(stat(kvt::FsPath(file.c_str()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";

    // Failures: the folder is missing, or a folder stands where the file should.
    EXPECT_FALSE(kvt::WriteFileAtomic(Path(L"missing/settings.ini").c_str(), "x"));
    ASSERT_TRUE(CreateDirectoryW(Path(L"taken").c_str(), nullptr));
    // A file inside lets the checks below show that the refused write spared the folder's content
    // as well as the folder.
    ASSERT_TRUE(kvt::WriteFileAtomic(Path(L"taken/inner").c_str(), "inside"));
    EXPECT_FALSE(kvt::WriteFileAtomic(Path(L"taken").c_str(), "x"));
    EXPECT_TRUE(PathIsDirectoryW(Path(L"taken").c_str()));
    EXPECT_EQ(Read(Path(L"taken/inner")), "inside");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"settings.ini", L"taken/"})) << "no temporary file is left";

    // Through a symbolic link the link stays and its target changes.
    ASSERT_EQ(symlink("settings.ini", kvt::FsPath(Path(L"link.ini").c_str()).c_str()), 0);
    ASSERT_TRUE(kvt::WriteFileAtomic(Path(L"link.ini").c_str(), "via link"));
    EXPECT_EQ(Read(file), "via link");
    struct stat lst {};
    ASSERT_EQ(lstat(kvt::FsPath(Path(L"link.ini").c_str()).c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST_F(FilesTest, CopyAndMoveRespectExistingTargets)
{
    std::wstring a = Path(L"a.txt"), b = Path(L"b.txt"), c = Path(L"c.txt");
    ASSERT_TRUE(kvt::WriteFileAtomic(a.c_str(), "AAA"));
    ASSERT_TRUE(kvt::WriteFileAtomic(b.c_str(), "BBB"));

    // TRUE means fail if the target exists. A refused copy reports ERROR_FILE_EXISTS, but a
    // refused move below reports ERROR_ALREADY_EXISTS, so callers cannot test for one code in both
    // cases.
    EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read(b), "BBB");
    EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(Read(b), "AAA");
    EXPECT_TRUE(CopyFileW(a.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(Read(c), "AAA");
    EXPECT_FALSE(CopyFileW(a.c_str(), a.c_str(), FALSE)) << "copying a file onto itself would empty it";
    EXPECT_EQ(Read(a), "AAA");
    EXPECT_FALSE(CopyFileW(Path(L"none").c_str(), c.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(kvt::WriteFileAtomic(c.c_str(), "CCC"));
    EXPECT_FALSE(MoveFileExW(c.c_str(), b.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read(b), "AAA");
    EXPECT_TRUE(MoveFileExW(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(b), "CCC");
    EXPECT_FALSE(PathFileExistsW(c.c_str()));
    EXPECT_TRUE(MoveFileW(b.c_str(), c.c_str()));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"c.txt"}));

    EXPECT_TRUE(DeleteFileW(a.c_str()));
    EXPECT_FALSE(DeleteFileW(a.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FoldersAttributesAndListing)
{
    std::wstring sub = Path(L"日志");
    EXPECT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The missing parent x gives ERROR_PATH_NOT_FOUND, distinct from the ERROR_FILE_NOT_FOUND
    // given for a missing last component.
    EXPECT_FALSE(CreateDirectoryW(Path(L"x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    std::wstring file = sub + L"/标记.txt";
    ASSERT_TRUE(kvt::WriteFileAtomic(file.c_str(), "1"));
    EXPECT_FALSE(RemoveDirectoryW(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);

    EXPECT_EQ(GetFileAttributesW(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(chmod(kvt::FsPath(file.c_str()).c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesW(Path(L"none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(PathFileExistsW(file.c_str()));
    EXPECT_FALSE(PathIsDirectoryW(file.c_str()));
    EXPECT_TRUE(PathIsDirectoryW(sub.c_str()));

    // Created as b, then a, after 日志, so the expected listing shows order by name, with files and
    // folders mixed, and not order of creation.
    ASSERT_TRUE(kvt::WriteFileAtomic(Path(L"b").c_str(), ""));
    ASSERT_TRUE(CreateDirectoryW(Path(L"a").c_str(), nullptr));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a/", L"b", L"日志/"}));
    std::vector<kvt::FolderEntry> entries;
    EXPECT_FALSE(kvt::ListFolder(Path(L"none").c_str(), entries));

    // The file still has mode 0444: POSIX deletion depends on the folder's permissions, not the
    // file's. It must go first, as a folder with content is not removed.
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
    EXPECT_FALSE(PathFileExistsW(sub.c_str()));
}

TEST_F(FilesTest, TempAndCurrentFolderBuffers)
{
    wchar_t buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(buf[n - 1], L'/');
    // On success the count leaves out the NUL, but a buffer that is too small gets the size
    // including it, hence n + 1. GetCurrentDirectoryW follows the same rule below, even with no
    // buffer at all.
    EXPECT_EQ(GetTempPathW(1, buf), n + 1) << "too small: the size needed";

    n = GetCurrentDirectoryW(MAX_PATH, buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[0], L'/');
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), n + 1);
}

}  // namespace
