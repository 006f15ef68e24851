// Test support: a temporary program folder per test (with its "config"
// folder) and, for the whole test program, a folder of its own for the
// process-wide run log, bound before any test runs.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Format.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "SysTime.h"
#include "TestProgramFolder.h"

namespace coretest {

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

inline CString Wide(const std::string& utf8)
{
    return CString(kvt::Utf8ToWideStr(utf8));
}

// Runs work in a child process that is killed with SIGKILL as soon as work
// returns (a crash or a kill at the worst moment); true when it died so.
inline bool RunInChildThenKill(const std::function<void()>& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every line the process-wide run log holds, over all its day folders.
inline std::string ReadWholeRunLog()
{
    const std::string folder = kvt::WideToUtf8Str(CLogger::Instance()->GetLogFolder().str());
    std::string all;
    std::error_code ec;
    for (const auto& day : std::filesystem::directory_iterator(folder, ec))
        all += ReadBytes((day.path() / "run.log").string());
    return all;
}

class LoggerFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::make_unique<kvttest::TestProgramFolder>("kvtlog");
        CLogger::Instance();
        SetCoreProgramFolderForTests(L"");
    }
    void TearDown() override { m_root.reset(); }

private:
    std::unique_ptr<kvttest::TestProgramFolder> m_root;
};

inline ::testing::Environment* const g_loggerEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoggerFolderEnvironment);

// A fresh program folder for each test; the real clock and the default code
// page again afterwards.
class ProgramFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        kvt::SetAnsiCodePage("");
        kvt::SetClockForTests(nullptr);
        kvt::SetClockOffsetForTests(0);
    }
    // A path inside the program folder.
    std::string At(const std::string& relative) const { return m_folder.At(relative); }

    kvttest::TestProgramFolder m_folder{"kvtcore"};
    const std::string m_dir = m_folder.Dir().string();
};

}  // namespace coretest
