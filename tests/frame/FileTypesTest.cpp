/*
 * Tests how a file type is registered for the current user under a data folder taken from
 * XDG_DATA_HOME. The first test checks the quoting of the program path alone. The second points
 * the variable at a temporary folder, registers a type and reads the two written files back as
 * text, then repeats the call with the same and with another program. Its steps build on each
 * other, so their order matters.
 */
#include "FileTypes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a later search in it fails the
// expectation.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FileTypesTest, ExecLineQuotesTheProgramPath)
{
    EXPECT_STREQ(L"\"/opt/Kvt App/KvtApp\" %f", DesktopExecLine(L"/opt/Kvt App/KvtApp"));
    // Inside the quotes a backslash goes before each double quote, dollar sign, backtick and
    // backslash: /a"b/$x`y\z becomes "/a\"b/\$x\`y\\z".
    EXPECT_STREQ(L"\"/a\\\"b/\\$x\\`y\\\\z\" %f", DesktopExecLine(L"/a\"b/$x`y\\z"));
}

TEST(FileTypesTest, WritesAMimePackageAndADesktopEntryForTheUser)
{
    const fs::path data = fs::temp_directory_path() / ("kvt-xdg-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_TRUE(RegisterFileTypeForUser(L".qdxx", L"/opt/Kvt App/KvtApp", L"New Orv Cad FILE",
                                        L"/opt/Kvt App/res/logo32.ico", L"New Orv Cad FILE"));
    const std::string mime = ReadAll(data / "mime" / "packages" / "kvt-qdxx.xml");
    EXPECT_NE(std::string::npos, mime.find("<glob pattern=\"*.qdxx\"/>"));
    EXPECT_NE(std::string::npos, mime.find("<comment>New Orv Cad FILE</comment>"));
    const std::string entry = ReadAll(data / "applications" / "kvt-qdxx.desktop");
    EXPECT_NE(std::string::npos, entry.find("Exec=\"/opt/Kvt App/KvtApp\" %f\n"));
    EXPECT_NE(std::string::npos, entry.find("MimeType=application/x-kvt-qdxx;\n"));
    EXPECT_NE(std::string::npos, entry.find("Icon=/opt/Kvt App/res/logo32.ico\n"));

    // A second start with the same program leaves current entries alone; a moved program rewrites them.
    const auto inode = [](const fs::path& p) {
        // A file put in place of the old one has another inode, so an equal number shows that the
        // entry was not replaced.
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const fs::path desktop = data / "applications" / "kvt-qdxx.desktop";
    const ino_t first = inode(desktop);
    ASSERT_TRUE(RegisterFileTypeForUser(L".qdxx", L"/opt/Kvt App/KvtApp", L"New Orv Cad FILE",
                                        L"/opt/Kvt App/res/logo32.ico", L"New Orv Cad FILE"));
    EXPECT_EQ(first, inode(desktop));
    ASSERT_TRUE(RegisterFileTypeForUser(L".qdxx", L"/opt/Kvt/KvtApp", L"New Orv Cad FILE",
                                        L"/opt/Kvt App/res/logo32.ico", L"New Orv Cad FILE"));
    EXPECT_NE(std::string::npos, ReadAll(desktop).find("Exec=\"/opt/Kvt/KvtApp\" %f\n"));
    EXPECT_FALSE(fs::exists(desktop.string() + ".tmp"));

    // A data folder that cannot be written gives false.
    const fs::path blocked = data / "blocked";
    // No folder can be made below a regular file, whatever rights the user has.
    std::ofstream(blocked.string()) << "a file where a folder should be";
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    EXPECT_FALSE(RegisterFileTypeForUser(L".qdx", L"/opt/KvtApp", L"Orv Cad FILE", L"", L"Orv Cad FILE"));
    EXPECT_FALSE(RegisterFileTypeForUser(L"", L"/opt/KvtApp", L"x", L"", L"x"));
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
}

}  // namespace
