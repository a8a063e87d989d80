// A capture of a test that failed, copied for a look where the test tree lives
// (<build>/failed-captures): the test's own scratch folder goes with the test.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// Copies file to <buildDir>/failed-captures/<strStem>-<pid><file's extension>; the line that says where
// it is kept, or why it could not be.
inline std::string KeepFailedCapture(const std::filesystem::path& file, const std::filesystem::path& buildDir,
                                     const std::string& strStem)
{
    const std::filesystem::path kept =
        buildDir / "failed-captures" / (strStem + "-" + std::to_string(::getpid()) + file.extension().string());
    std::error_code ec;
    std::filesystem::create_directories(kept.parent_path(), ec);
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? "the capture could not be kept in " + kept.string() + ": " + ec.message()
              : "the capture is kept in " + kept.string();
}
