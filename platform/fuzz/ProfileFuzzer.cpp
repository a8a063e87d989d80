// libFuzzer entry for profile files: the bytes as an INI file, read by section names, sections,
// keys and numbers with small and large buffers, then one key written back.
#include "platform/ProfileFile.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One input per call: the bytes are written to a file, then read through each profile call, first
// with a roomy 4096-byte buffer and again with an 8-byte one that truncates most results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strFile = tarvic::fuzz::WriteInput("profile.ini", pData, nSize);
    const char* pszFile = strFile.c_str();
    // The names come back as one buffer of NUL-ended names closed by an empty one, which the loop
    // below walks.
    std::vector<char> names(4096);
    GetPrivateProfileSectionNames(names.data(), static_cast<DWORD>(names.size()), pszFile);
    char szSmall[8];
    GetPrivateProfileSectionNames(szSmall, sizeof szSmall, pszFile);
    std::vector<char> buffer(4096);
    int nSections = 0;
    // Each name ends at its NUL and the next starts one byte on; an empty name ends the list, and
    // at most 8 sections are visited, which bounds each input's work.
    for (const char* p = names.data(); *p != '\0' && nSections < 8; p += std::char_traits<char>::length(p) + 1, ++nSections) {
        GetPrivateProfileSection(p, buffer.data(), static_cast<DWORD>(buffer.size()), pszFile);
        GetPrivateProfileSection(p, szSmall, sizeof szSmall, pszFile);
        // A null key asks for the section's key names, in the same NUL-separated form as the
        // section names.
        GetPrivateProfileString(p, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), pszFile);
        for (const char* q = buffer.data(); *q != '\0'; q += std::char_traits<char>::length(q) + 1) {
            char szValue[256];
            GetPrivateProfileString(p, q, "default", szValue, sizeof szValue, pszFile);
            GetPrivateProfileString(p, q, "default", szSmall, sizeof szSmall, pszFile);
            GetPrivateProfileInt(p, q, -1, pszFile);
        }
    }
    // A size of 2 is the narrowest buffer that still holds a character and its terminator.
    GetPrivateProfileString("Section", "Key", "d", buffer.data(), 2, pszFile);
    // The write comes after every read, so the reads see the file exactly as the input made it.
    WritePrivateProfileString("Fuzz", "Key", "value", pszFile);
    return 0;
}
