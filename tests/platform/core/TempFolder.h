// A fresh folder under /tmp for one test, removed with its content.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CodePage.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/kvt-core-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = kvt::Utf8ToWideStr(pattern) + L"/";
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(kvt::WideToUtf8Str(m_dir), ec);
    }

    std::wstring m_dir;  // ends with '/'
};
