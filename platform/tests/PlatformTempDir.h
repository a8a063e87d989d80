// A folder of its own for one test, removed afterwards.
#pragma once

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_pathDir = m_dir.Path();
    }
    static std::string ReadFile(const std::filesystem::path& path) { return CTempDir::ReadText(path); }
    static void WriteFile(const std::filesystem::path& path, const std::string& strData)
    {
        CTempDir::WriteText(path, strData);
    }
    size_t CountFiles() const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_pathDir))
            ++n;
        return n;
    }

    CTempDir m_dir;
    std::filesystem::path m_pathDir;
};
