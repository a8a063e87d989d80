// A fresh folder per test under the system's temporary folder, removed after.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

class CTestDir
{
public:
    // mkdtemp replaces the six X's in place with a unique suffix, which is why the template is
    // passed through data().
    CTestDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvic-test-XXXXXX").string();
        // On failure m_path stays empty.
        m_path = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~CTestDir()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, for example when the folder
        // is already gone.
        std::filesystem::remove_all(m_path, ec);
    }
    // Copies are forbidden because two objects would then remove the same folder.
    CTestDir(const CTestDir&) = delete;
    CTestDir& operator=(const CTestDir&) = delete;

    // With no name, this gives the folder itself with a trailing slash.
    std::string Path(const std::string& name = std::string()) const { return m_path + "/" + name; }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::string& text)
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }

private:
    std::string m_path;
};
