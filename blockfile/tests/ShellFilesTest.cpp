/*
 * Runs ShellCopyFiles and ShellDeleteFiles on a fresh temporary tree: src holds a.eds, B.EDS,
 * c.txt, [x].eds and a folder sub containing d.eds. Names lists a folder's entries sorted, so
 * results compare against fixed vectors.
 */
#include "blockfile/ShellFiles.h"
#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Byte order sorts 'B' before '[' before 'a', which gives the expected orders below.
    std::sort(names.begin(), names.end());
    return names;
}

class ShellFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.Path() / "src" / "sub");
        for (const char* pszName : {"a.eds", "B.EDS", "c.txt", "[x].eds"})
            CTempDir::Write(m_dir.File(std::string("src/") + pszName), {'1'});
        CTempDir::Write(m_dir.File("src/sub/d.eds"), {'2'});
    }
    CTempDir m_dir;
};

TEST_F(ShellFilesTest, CopyMatchingFilesOnly)
{
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/*.eds").c_str(), m_dir.File("dst").c_str()));
    // B.EDS matches case-insensitively and [x].eds matches literally; c.txt is left out.
    EXPECT_EQ(Names(m_dir.Path() / "dst"), (std::vector<std::string> {"B.EDS", "[x].eds", "a.eds"}));
    // Copying again keeps both files.
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/a.eds").c_str(), m_dir.File("dst").c_str()));
    // A name already in dst is copied as " - Copy" and then as " - Copy (2)".
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/a.eds").c_str(), m_dir.File("dst").c_str()));
    EXPECT_EQ(Names(m_dir.Path() / "dst"),
              (std::vector<std::string> {"B.EDS", "[x].eds", "a - Copy (2).eds", "a - Copy.eds", "a.eds"}));
}

TEST_F(ShellFilesTest, MissingSourceDoesNothing)
{
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/none.eds").c_str(), m_dir.File("dst").c_str()));
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/*.xyz").c_str(), m_dir.File("dst").c_str()));
    // Neither a missing file nor a pattern without matches creates dst.
    EXPECT_FALSE(fs::exists(m_dir.Path() / "dst"));
    EXPECT_FALSE(ShellCopyFiles(nullptr, m_dir.File("dst").c_str()));
}

TEST_F(ShellFilesTest, SingleFileToANewName)
{
    EXPECT_TRUE(ShellCopyFiles(m_dir.File("src/c.txt").c_str(), m_dir.File("copy.txt").c_str()));
    EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / "copy.txt"));
}

TEST_F(ShellFilesTest, DeleteMatching)
{
    EXPECT_TRUE(ShellDeleteFiles(m_dir.File("src/*.EDS").c_str()));
    EXPECT_EQ(Names(m_dir.Path() / "src"), (std::vector<std::string> {"c.txt", "sub"}));
    // No .eds files remain, so the second delete matches nothing and fails.
    EXPECT_FALSE(ShellDeleteFiles(m_dir.File("src/*.eds").c_str()));
    // "*.*" also matches the folder sub, which is removed with its contents.
    EXPECT_TRUE(ShellDeleteFiles(m_dir.File("src/*.*").c_str()));
    EXPECT_TRUE(Names(m_dir.Path() / "src").empty());
    // c.txt is already gone, so this delete fails.
    EXPECT_FALSE(ShellDeleteFiles(m_dir.File("src/c.txt").c_str()));
}

}  // namespace
