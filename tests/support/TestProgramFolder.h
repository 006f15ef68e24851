// A temporary program folder for a test: made fresh under the system's
// temporary folder with its "config" folder, the core's program folder while
// it lives, then removed with everything in it. Tests that need more (the
// language table, a working folder) build on it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CodePage.h"
#include "ModuleFolder.h"

namespace kvttest {

class TestProgramFolder {
public:
    explicit TestProgramFolder(const std::string& prefix = "kvt-test-")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                                    std::error_code(errno, std::generic_category()));
        m_dir = pattern;
        std::filesystem::create_directories(m_dir / "config");
        SetCoreProgramFolderForTests(Path());
    }
    ~TestProgramFolder()
    {
        SetCoreProgramFolderForTests(CString());
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TestProgramFolder(const TestProgramFolder&) = delete;
    TestProgramFolder& operator=(const TestProgramFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    // A path inside the folder.
    std::string At(const std::string& relative) const { return (m_dir / relative).string(); }
    CString Path() const { return CString(kvt::Utf8ToWideStr(m_dir.string())); }

    // config/KvtCAD.cfg with body between the file's begin and end marks.
    void WriteConfig(const std::string& body = "") const
    {
        std::ofstream(m_dir / "config" / "KvtCAD.cfg", std::ios::binary | std::ios::trunc) << "[FileBegin]\r\n"
                                                                                           << body << "[FileEnd]\r\n";
    }
    std::string ReadConfig() const
    {
        std::ifstream in(m_dir / "config" / "KvtCAD.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_dir;
};

}  // namespace kvttest
