// A scratch folder of its own for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

class CTempDir
{
public:
    // The path stays empty when the folder cannot be made; tests check IsValid().
    CTempDir()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "tarvic-test-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) != nullptr)
            m_path = strTemplate;
    }
    ~CTempDir()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }
    // A name inside the folder; an empty name gives the folder with a trailing separator.
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    // The names of what the folder holds now.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::vector<unsigned char> Read(const std::filesystem::path& path)
    {
        const std::string strData = ReadText(path);
        return {strData.begin(), strData.end()};
    }
    static void Write(const std::filesystem::path& path, const std::vector<unsigned char>& data)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // Read in blocks: a byte at a time, in a test built at -O0 and sanitized, a file of tens of MB takes a minute.
    static std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string strData;
        std::vector<char> block(1 << 16);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            strData.append(block.data(), static_cast<size_t>(in.gcount()));
        }
        return strData;
    }
    static void WriteText(const std::filesystem::path& path, const std::string& strText)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << strText;
    }

private:
    std::filesystem::path m_path;
};
