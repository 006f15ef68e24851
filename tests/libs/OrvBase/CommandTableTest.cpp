// The command table's rows hold together: one row per id, texts in both
// language files, pictures that the program carries, repeat codes and tool
// kinds that name one command each, and no command number written anywhere
// but its one home.
#include "CommandTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Lang.h"

namespace {

namespace fs = std::filesystem;

// Finds the root of the source tree that the tests below read as text. KVT_SOURCE_DIR in the
// environment wins over the path compiled in, so a built test can be pointed at a tree elsewhere.
fs::path SourceDir()
{
    const char* dir = std::getenv("KVT_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(KVT_TEST_SOURCE_DIR);
}

// Gives an empty string when the file cannot be opened, not an error. Most callers therefore check
// that something was read before they loop over it.
std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps line ends as they are in the file. HeaderIds() relies on that: its pattern
    // wants the newline directly after the number.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The named ids of CommandIds.h, number by name.
std::map<std::string, unsigned> HeaderIds()
{
    std::map<std::string, unsigned> ids;
    const std::string text = ReadFile(SourceDir() / "include/OrvBase/CommandIds.h");
    // Takes plain decimal defines only: one space on either side of the name and nothing after the
    // number. A define with a trailing comment or a hexadecimal value is passed over and so is not
    // checked.
    static const std::regex define(R"(#define (\w+) (\d+)\n)");
    for (std::sregex_iterator it(text.begin(), text.end(), define), end; it != end; ++it)
        ids[(*it)[1]] = unsigned(std::stoul((*it)[2]));
    return ids;
}

TEST(CommandTableTest, EveryIdHasOneRowAndEveryNamedIdARow)
{
    std::set<UINT> seen;
    for (const CommandRow& row : CommandRows()) {
        EXPECT_NE(0u, row.nId);
        EXPECT_TRUE(seen.insert(row.nId).second) << "two rows for " << row.nId;
        // Compares addresses, not contents: the lookup must lead to this very row of the table,
        // not to a copy or an earlier row with the same id.
        EXPECT_EQ(&row, FindCommand(row.nId));
    }
    const auto ids = HeaderIds();
    // Without this floor an unread header would give an empty map, and the loop below would pass
    // having checked nothing.
    ASSERT_GT(ids.size(), 150u) << "CommandIds.h not read";
    std::set<unsigned> numbers;
    for (const auto& [name, id] : ids) {
        EXPECT_TRUE(numbers.insert(id).second) << name << " repeats the number " << id;
        EXPECT_NE(nullptr, FindCommand(id)) << name << " has no row";
    }
    // Ids without a row give a null pointer. Zero stands for no command, and no row may take the
    // second number either.
    EXPECT_EQ(nullptr, FindCommand(0));
    EXPECT_EQ(nullptr, FindCommand(12345));
}

TEST(CommandTableTest, EveryTextKeyIsInBothLanguageFiles)
{
    for (const char* file : {"dist/lang/lang_chs.ini", "dist/lang/lang_en.ini"}) {
        const auto texts = CLang::Parse(ReadFile(SourceDir() / file));
        ASSERT_GT(texts.size(), 100u) << file;
        // A row may leave out any of its three keys with a null pointer. A key that is given needs
        // a text that is not empty, in each of the two files.
        for (const CommandRow& row : CommandRows())
            for (const wchar_t* key : {row.pszMenuKey, row.pszTipKey, row.pszPromptKey})
                if (key) {
                    const auto it = texts.find(key);
                    EXPECT_TRUE(it != texts.end() && !it->second.empty())
                        << file << " lacks " << std::string(key, key + std::wcslen(key)) << " of " << row.nId;
                }
    }
}

TEST(CommandTableTest, EveryPictureIsInTheResourceFile)
{
    const std::string qrc = ReadFile(SourceDir() / "frame/FrameIcons.qrc");
    ASSERT_FALSE(qrc.empty());
    for (const CommandRow& row : CommandRows()) {
        if (!row.pszIcon)
            continue;
        const std::string path = row.pszIcon;
        // rfind with position 0 can match only at the start, so this asks whether the path begins
        // with the prefix. It has to hold before substr(8) below cuts those eight characters off.
        ASSERT_EQ(0u, path.rfind(":/icons/", 0)) << path;
        // The closing and opening quotes are part of the search, so ":/icons/a.png" looks for
        // alias="a.png" and is not satisfied by alias="aa.png".
        const std::string alias = "alias=\"" + path.substr(8) + "\"";
        EXPECT_NE(std::string::npos, qrc.find(alias)) << path << " of " << row.nId;
    }
}

TEST(CommandTableTest, RepeatCodesAndToolKindsNameOneCommandEach)
{
    // Zero means that a row has no repeat code or no tool kind. Such rows are skipped, since many
    // may share it; other values must be unique.
    std::set<int> codes, kinds;
    for (const CommandRow& row : CommandRows()) {
        if (row.nRepeatCode != 0) {
            EXPECT_TRUE(codes.insert(row.nRepeatCode).second) << "repeat code " << row.nRepeatCode << " twice";
            EXPECT_EQ(&row, FindRepeatCommand(row.nRepeatCode));
            EXPECT_EQ(row.nRepeatCode, CommandRepeatCode(row.nId));
        }
        if (row.nToolKind != 0) {
            EXPECT_TRUE(kinds.insert(row.nToolKind).second) << "tool kind " << row.nToolKind << " twice";
            EXPECT_EQ(CmdOwner::View, row.owner) << row.nId;
            EXPECT_EQ(&row, FindToolCommand(row.nToolKind));
            EXPECT_NE(nullptr, row.pszMenuKey) << row.nId;
        }
    }
    EXPECT_EQ(nullptr, FindRepeatCommand(0));
    EXPECT_EQ(nullptr, FindToolCommand(0));
    // The set is sorted, so its last element is the highest code. This needs at least one row with
    // a repeat code.
    EXPECT_EQ(*codes.rbegin(), MaxRepeatCode());
}

TEST(CommandTableTest, ToolBarButtonsHavePicturesAndNoStraySeparators)
{
    for (CmdBar bar : {CmdBar::Standard, CmdBar::Draw, CmdBar::Zoom, CmdBar::Assist, CmdBar::Align, CmdBar::NodeEdit,
                       CmdBar::Sort}) {
        const std::vector<UINT> ids = ToolBarButtons(bar);
        // Must stop the test here, because front() and back() may not be called on an empty list.
        ASSERT_FALSE(ids.empty());
        EXPECT_NE(UINT(ID_SEPARATOR), ids.front());
        EXPECT_NE(UINT(ID_SEPARATOR), ids.back());
        for (UINT id : ids) {
            if (id != ID_SEPARATOR) {
                EXPECT_NE(nullptr, FindCommand(id)->pszIcon) << id;
            }
        }
    }
    EXPECT_TRUE(ToolBarButtons(CmdBar::None).size() > 0) << "commands without a bar";
    const std::vector<UINT> standard = ToolBarButtons(CmdBar::Standard);
    // Pins the whole bar, order and separators included. A command added to the standard bar or
    // moved on it has to be changed here too.
    EXPECT_EQ(
        std::vector<UINT>({ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY,
                           ID_EDIT_PASTE, ID_SEPARATOR, ID_EDIT_UNDO, ID_EDIT_REDO, ID_SEPARATOR, ID_FILE_SYSPARAM}),
        standard);
}

// A command's number is written in CommandIds.h only: every other file of
// the program and its tests names it.
TEST(CommandTableTest, NoCommandNumberOutsideItsHeader)
{
    std::set<std::string> numbers;
    for (const auto& [name, id] : HeaderIds())
        if (id >= 10000)
            numbers.insert(std::to_string(id));
    const fs::path root = SourceDir();
    // Five digits standing alone: f(12345) matches, while 0x12345, 1.12345, #12345 and a quoted
    // "12345" do not. The character after the number is only looked at, not consumed, so in
    // 12345,12345 the comma can still begin the second match.
    static const std::regex literal(R"((?:^|[^\w."#])(\d{5})(?![\w."]))");
    std::vector<std::string> found;
    for (const char* folder :
         {"app", "bench", "document", "frame", "include", "libs", "marking", "program", "remote", "tests", "view"}) {
        // Every folder in the list must exist under the root: the iterator throws when one is
        // missing, which fails the test.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
                path.filename() == "CommandIds.h")
                continue;
            // The class library's own tests make up commands of their own.
            if (fs::relative(path, root).string().rfind("tests/platform/", 0) == 0)
                continue;
            // Lines are searched as raw text, so a command number in a comment counts as well, in
            // this file too.
            std::istringstream lines(ReadFile(path));
            std::string line;
            for (int n = 1; std::getline(lines, line); ++n)
                for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it)
                    if (numbers.count((*it)[1]))
                        found.push_back(fs::relative(path, root).string() + ":" + std::to_string(n) + ": " +
                                        std::string((*it)[1]));
        }
    }
    // All finds go into one message, each as path, line and number, so that a single run shows
    // everything to change.
    std::string list;
    for (const std::string& f : found)
        list += f + "\n";
    EXPECT_TRUE(found.empty()) << list;
}

}  // namespace
