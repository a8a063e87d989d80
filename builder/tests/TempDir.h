// A scratch folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// Gives each test its own folder: the constructor makes a uniquely named one under the system temp
// directory and the destructor removes it with everything inside. File joins a name onto it, and
// Read and Write move a whole file's bytes.
class CTempDir
{
public:
    CTempDir()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "tarvic-bf-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, zero-terminated
        // copy of the template.
        std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
        buffer.push_back('\0');
        m_path = mkdtemp(buffer.data());
    }
    ~CTempDir()
    {
        std::error_code ec;
        // Errors are kept in ec so the destructor never throws.
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    const std::filesystem::path& Path() const { return m_path; }

    static std::vector<unsigned char> Read(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& strPath, const std::vector<unsigned char>& data)
    {
        std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

private:
    std::filesystem::path m_path;
};
