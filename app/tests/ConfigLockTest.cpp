// The configuration lock: one lock per folder, whatever path or name it is reached by.
#include "ConfigLock.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ConfigLockTest, AFolderReachedOrNamedOtherwiseIsTheSameLock)
{
    CTempDir dir;
    const fs::path config = dir.Path() / "Config";
    fs::create_directories(config / "E2E");
    fs::create_directory_symlink(config / "E2E", dir.Path() / "link");
    CConfigLock held;
    ASSERT_EQ(held.Take(CString((config / "E2E").c_str())), CConfigLock::LOCK_TAKEN);
    // Taking it again through the same object keeps it.
    EXPECT_EQ(held.Take(CString((config / "E2E/").c_str())), CConfigLock::LOCK_TAKEN);

    CConfigLock other;
    EXPECT_EQ(other.Take(CString((config / "E2E").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    EXPECT_EQ(other.Take(CString((dir.Path() / "link").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    EXPECT_EQ(other.Take(CString((config / "E2E/../E2E").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    // Renamed while it is open (the Configuration Manager or selvanectl in another session).
    fs::rename(config / "E2E", config / "E3");
    EXPECT_EQ(other.Take(CString((config / "E3").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    EXPECT_EQ(held.Take(CString((config / "E3").c_str())), CConfigLock::LOCK_TAKEN);
    fs::rename(config / "E3", config / "E2E");
    EXPECT_EQ(held.Take(CString((config / "E2E").c_str())), CConfigLock::LOCK_TAKEN);

    // A host's "Open" puts a new folder in its place: the file beside it still meets.
    fs::create_directory(config / "E2E.new");
    fs::rename(config / "E2E", config / "E2E.old");
    fs::rename(config / "E2E.new", config / "E2E");
    EXPECT_EQ(other.Take(CString((config / "E2E").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    EXPECT_TRUE(fs::is_regular_file(config / ".E2E.lock"));

    held.Release();
    EXPECT_EQ(other.Take(CString((dir.Path() / "link").c_str())), CConfigLock::LOCK_TAKEN);
    EXPECT_EQ(held.Take(CString((config / "E2E").c_str())), CConfigLock::LOCK_HELD_ELSEWHERE);
    // A folder not made yet is locked by the file beside its name.
    EXPECT_EQ(held.Take(CString((config / "Later").c_str())), CConfigLock::LOCK_TAKEN);
    EXPECT_TRUE(fs::is_regular_file(config / ".Later.lock"));
}
