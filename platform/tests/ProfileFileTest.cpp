/*
 * Tests the Windows-style profile-file functions against small INI files written into each test's
 * own folder. Read tests cover case-insensitive lookup, trimming, quotes, defaults and cutting
 * values to the caller's buffer. List tests cover the layout that ends in two zeros and how it is
 * cut when the buffer is short. Write tests check that other lines survive and line ends become
 * CRLF, and that bad input or an unusable path leaves the disk as it was.
 */
#include "platform/ProfileFile.h"

#include "PlatformTempDir.h"

#include <cstring>
#include <string>

namespace {

class ProfileFileTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // m_pathDir is only filled by the base SetUp, so it must run first; the file itself exists
        // only once a test writes it.
        m_strFile = (m_pathDir / "test.ini").string();
    }
    std::string Get(const char* section, const char* key, const char* def = "", DWORD size = 256)
    {
        // Prefilling with '#' lets the strlen check below prove that a terminator sits right after
        // the count returned; a missing terminator would make strlen run on into the '#' bytes.
        std::string buf(size, '#');
        DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, m_strFile.c_str());
        EXPECT_EQ(n, std::strlen(buf.c_str()));
        return buf.substr(0, n);
    }
    std::string m_strFile;
};

TEST_F(ProfileFileTest, ReadsLikeWindows)
{
    WriteFile(m_strFile, "; comment\n"
                         "[desccnf]\r\n"
                         "Create=01.02.2025\r\n"
                         "  Description  =  two words  \r\n"
                         "Quoted=\"  kept  \"\r\n"
                         "Half=\"open\r\n"
                         "[DESCCNF]\r\n"
                         "Create=second section loses\r\n"
                         "[ Other ]\n"
                         "Number=  -12x\n"
                         "Empty=\n");
    // The first of two sections differing only in case wins. Spaces around keys and values are
    // trimmed, and so is a default ('No Date  ' gives 'No Date'). A fully quoted value keeps its
    // inner spaces, and a lone opening quote stays as text. A null default gives an empty string,
    // and an empty value wins over the default.
    const struct { const char* section; const char* key; const char* def; const char* out; } cases[] = {
        {"desccnf", "Create", "", "01.02.2025"},
        {"DescCnf", "CREATE", "", "01.02.2025"},
        {"desccnf", "description", "", "two words"},
        {"desccnf", "Quoted", "", "  kept  "},
        {"desccnf", "Half", "", "\"open"},
        {"desccnf", "Missing", "No Date  ", "No Date"},
        {"nosection", "Create", nullptr, ""},
        {"other", "Number", "", "-12x"},
        {"other", "Empty", "def", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def), c.out) << c.section << "/" << c.key;
    // A size of 4 leaves room for three characters plus the terminator, so 'two words' becomes
    // 'two'.
    EXPECT_EQ(Get("desccnf", "Description", "", 4), "two"); // cut to the buffer

    // Leading digits of '-12x' give -12, returned as the UINT conversion of that number; an empty
    // value gives 0, not the default, while a missing key or missing file gives the default 5.
    EXPECT_EQ(GetPrivateProfileInt("Other", "Number", 5, m_strFile.c_str()), static_cast<UINT>(-12));
    EXPECT_EQ(GetPrivateProfileInt("Other", "Empty", 5, m_strFile.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Other", "Missing", 5, m_strFile.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt("Other", "Number", 5, (m_pathDir / "none.ini").c_str()), 5u);
}

TEST_F(ProfileFileTest, ListsEndInTwoZerosAndAreCutThatWay)
{
    WriteFile(m_strFile, "[A]\r\nk1=v1\r\nk2 = v2\r\n[B]\r\n");
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    // The count 4 covers 'A\0B\0' and leaves out only the zero that ends the list.
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, m_strFile.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("A\0B\0\0", 5));
    // A null key lists the keys of the section, found here under the lower-case name 'a':
    // 'k1\0k2\0' is 6 bytes.
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, m_strFile.c_str()), 6u);
    EXPECT_EQ(std::string(buf, 7), std::string("k1\0k2\0\0", 7));
    // Lines come back as key=value with the spaces around '=' dropped: 'k1=v1\0k2=v2\0' is 12
    // bytes.
    EXPECT_EQ(GetPrivateProfileSection("A", buf, sizeof buf, m_strFile.c_str()), 12u);
    EXPECT_EQ(std::string(buf, 13), std::string("k1=v1\0k2=v2\0\0", 13));
    // With 8 bytes the second entry does not fit: the call returns 8 - 2 = 6, and the buffer holds
    // 'k1=v1' followed by three zeros, with no partial 'k'.
    EXPECT_EQ(GetPrivateProfileSection("A", buf, 8, m_strFile.c_str()), 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("k1=v1\0k\0", 8).substr(0, 6) + std::string("\0\0", 2));
    // A cut that falls right after a complete name.
    WriteFile(m_pathDir / "cut.ini", "[AB]\r\n[CDEFGH]\r\n");
    std::memset(buf, '#', sizeof buf);
    // Size 4 holds 'AB\0' plus the closing zero and returns 2; the fifth byte stays '#', so
    // nothing is written past the size given.
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, 4, (m_pathDir / "cut.ini").c_str()), 2u);
    EXPECT_EQ(std::string(buf, 5), std::string("AB\0\0#", 5));
    EXPECT_EQ(GetPrivateProfileSection("B", buf, sizeof buf, m_strFile.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileFileTest, WritesKeepTheRestOfTheFile)
{
    EXPECT_TRUE(WritePrivateProfileString("desccnf", "Create", "01.02.2025", m_strFile.c_str()));
    EXPECT_EQ(ReadFile(m_strFile), "[desccnf]\r\nCreate=01.02.2025\r\n");

    WriteFile(m_strFile, "; note\n[desccnf]\nCreate=old\n\n[Next]\nx=1\n");
    // The stored spellings 'desccnf' and 'Create' are kept and only the value changes. A new key
    // goes at the end of its section, before the blank line, and a new section goes at the end of
    // the file.
    EXPECT_TRUE(WritePrivateProfileString("DESCCNF", "create", "new", m_strFile.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("desccnf", "Modif", "02.02.2025", m_strFile.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Third", "k", "v", m_strFile.c_str()));
    EXPECT_EQ(ReadFile(m_strFile),
              "; note\r\n[desccnf]\r\nCreate=new\r\nModif=02.02.2025\r\n\r\n[Next]\r\nx=1\r\n[Third]\r\nk=v\r\n");

    // A null value deletes one key; a null key deletes the whole section with all its lines.
    EXPECT_TRUE(WritePrivateProfileString("desccnf", "Create", nullptr, m_strFile.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("next", nullptr, nullptr, m_strFile.c_str()));
    EXPECT_EQ(ReadFile(m_strFile), "; note\r\n[desccnf]\r\nModif=02.02.2025\r\n\r\n[Third]\r\nk=v\r\n");

    // A flush changes nothing and, as on Windows, answers FALSE.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, m_strFile.c_str()));

    // The zero-separated list replaces the section's keys: 'k' is gone and 'b = 2' reads back as
    // '2'.
    EXPECT_TRUE(WritePrivateProfileSection("Third", "a=1\0b = 2\0", m_strFile.c_str()));
    EXPECT_EQ(Get("third", "b"), "2");
    EXPECT_EQ(Get("third", "k", "gone"), "gone");
}

TEST_F(ProfileFileTest, WritesNeverCreateFoldersNorReplaceWhatCannotBeRead)
{
    std::string strMissing = (m_pathDir / "no folder" / "DescCnf.ini").string();
    EXPECT_FALSE(WritePrivateProfileString("desccnf", "Modif", "x", strMissing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_pathDir / "no folder"));

    // Line ends would add lines of their own (a section, another key): refused.
    std::string strIni = (m_pathDir / "line.ini").string();
    EXPECT_FALSE(WritePrivateProfileString("desccnf", "Description", "a\r\n[SYSTEM]\r\nConfigPath=x", strIni.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("desc\ncnf", "k", "v", strIni.c_str()));
    EXPECT_FALSE(std::filesystem::exists(strIni));

    // CountFiles of 1 counts only this folder, showing the failed write left no file beside it.
    std::filesystem::create_directory(m_strFile); // a folder in the way
    EXPECT_FALSE(WritePrivateProfileString("desccnf", "Modif", "x", m_strFile.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(m_strFile));
    EXPECT_EQ(CountFiles(), 1u); // no temporary file left
}

}
