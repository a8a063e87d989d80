/*
 * Tests the file-backed registry. RegistryStorePath picks the store file from TARVIC_REGISTRY, or
 * else from XDG_CONFIG_HOME, and the Reg* calls keep keys as sections and values as quoted lines
 * in that text file. The fixture points TARVIC_REGISTRY at a file that does not exist yet in a
 * subfolder of the test folder, so every test starts from an empty store. The cases cover
 * case-insensitive names, value types and sizes, escaping, file permissions and handle rights.
 * They also check that hostile names and damaged store text never corrupt the file or break later
 * reads.
 */
#include "platform/Registry.h"

#include "PlatformTempDir.h"

#include <cstring>

namespace {

class RegistryTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The 'sub' folder is not made here; the tests expect the first registry write to create
        // it.
        m_pathStore = m_pathDir / "sub" / "registry.ini";
        ::setenv("TARVIC_REGISTRY", m_pathStore.c_str(), 1);
    }
    // The variable is cleared before the base TearDown, so no later test inherits a store path
    // inside a removed folder.
    void TearDown() override
    {
        ::unsetenv("TARVIC_REGISTRY");
        TempDirTest::TearDown();
    }
    // A failed create is recorded as a test failure without ending the test; callers that need the
    // handle check it with ASSERT_NE.
    static HKEY Create(const char* pszKey, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, sam, nullptr, &h, nullptr), ERROR_SUCCESS);
        return h;
    }
    static LONG SetText(HKEY h, const char* pszName, const char* pszText)
    {
        // The size counts the terminating zero, which is why a query later reports 11 bytes for
        // the 10-character '/opt/Other'.
        return RegSetValueEx(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                             static_cast<DWORD>(std::strlen(pszText) + 1));
    }
    std::filesystem::path m_pathStore;
};

TEST_F(RegistryTest, StorePathFromTheEnvironment)
{
    EXPECT_EQ(RegistryStorePath(), m_pathStore.string());
    ::unsetenv("TARVIC_REGISTRY");
    // The caller's XDG_CONFIG_HOME is saved and put back at the end, so the process environment is
    // left as it was found.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string strOld = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(RegistryStorePath(), "/cfg/tarvic/registry.ini");
    if (old)
        ::setenv("XDG_CONFIG_HOME", strOld.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheFileWithoutRegardToCase)
{
    HKEY h = Create("SOFTWARE\\Tarvic\\1.0\\SYSTEM");
    ASSERT_NE(h, nullptr);
    // Quotes and a backslash exercise the store's escaping. The value is then overwritten below
    // under the spelling 'path', so the file shows the first spelling 'Path' with the last text.
    EXPECT_EQ(SetText(h, "Path", "/opt/Tarvic \"x\"\\y"), ERROR_SUCCESS);
    DWORD dw = 300;
    // 300 is stored as four bytes of REG_DWORD and written as eight hex digits, 0000012c.
    EXPECT_EQ(RegSetValueEx(h, "MAJOR VERSION", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4), ERROR_SUCCESS);
    EXPECT_EQ(SetText(h, "path", "/opt/Other"), ERROR_SUCCESS); // same value, another spelling
    RegCloseKey(h);

    // The store opens with a comment and a blank line and uses LF endings. Each section names the
    // root and the full key path, and values stay in the order they were first written.
    EXPECT_EQ(ReadFile(m_pathStore), "; Tarvic registry store\n\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\SYSTEM]\n"
                                     "\"Path\"=\"/opt/Other\"\n"
                                     "\"MAJOR VERSION\"=dword:0000012c\n");

    HKEY r = nullptr;
    // Every part of the path is matched without regard to case, so this spelling opens the key
    // made above.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\TARVIC\\1.0\\system", 0, KEY_READ, &r), ERROR_SUCCESS);
    BYTE buf[64];
    DWORD cb = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueEx(r, "PATH", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(cb, 11u); // counts the terminator
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "/opt/Other");
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(r, "major version", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    DWORD got = 0;
    std::memcpy(&got, buf, 4);
    EXPECT_EQ(got, 300u);
    // Writes through a read-only handle are refused.
    EXPECT_EQ(SetText(r, "Path", "x"), ERROR_ACCESS_DENIED);
    RegCloseKey(r);
}

TEST_F(RegistryTest, TheStoreIsReadableByItsOwnerOnly)
{
    // It holds the driver's FTP account, so even a store that was open to others is closed on the next write.
    HKEY h = Create("SOFTWARE\\Tarvic\\1.0\\Nethra");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SetText(h, "FtpUser", "user"), ERROR_SUCCESS);
    // A new store file is created with mode 0600, readable and writable by its owner only.
    auto perms = std::filesystem::status(m_pathStore).permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // perms::all is 0777; the next write must narrow the file back to 0600.
    std::filesystem::permissions(m_pathStore, std::filesystem::perms::all);
    EXPECT_EQ(SetText(h, "FtpPassword", "secret"), ERROR_SUCCESS);
    RegCloseKey(h);
    perms = std::filesystem::status(m_pathStore).permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(RegistryTest, HandWrittenStoreWithEscapesAndComments)
{
    std::filesystem::create_directories(m_pathStore.parent_path());
    // The hand-made store has CRLF endings, spaces around '=' and a line that is no value. It also
    // has an escaped quote, backslash and newline in one text, and a dword of nine hex digits, one
    // more than 32 bits hold.
    WriteFile(m_pathStore, "; kept\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic]\r\n"
                           "\"LastInstalledVersion\" = \"1.0\"\r\n"
                           "garbage line\r\n"
                           "\"Text\"=\"a\\\"b\\\\c\\nd\"\r\n"
                           "\"Bad\"=dword:123456789\r\n");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    char buf[32];
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(h, "LastInstalledVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "1.0");
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(h, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "a\"b\\c\nd");
    cb = sizeof buf;
    // The over-long dword is not read as a number at all; the value counts as missing.
    EXPECT_EQ(RegQueryValueEx(h, "Bad", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), ERROR_FILE_NOT_FOUND);
    // A write keeps the lines it does not understand.
    EXPECT_EQ(SetText(h, "New", "v"), ERROR_SUCCESS);
    RegCloseKey(h);
    std::string text = ReadFile(m_pathStore);
    // After the rewrite, every line ends in LF, and the unknown lines and the original escapes are
    // still in the file.
    EXPECT_NE(text.find("; kept\n"), std::string::npos);
    EXPECT_NE(text.find("garbage line\n"), std::string::npos);
    EXPECT_NE(text.find("\"Text\"=\"a\\\"b\\\\c\\nd\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"New\"=\"v\"\n"), std::string::npos);
}

TEST_F(RegistryTest, QuerySizesAndMissingThings)
{
    HKEY h = Create("SOFTWARE\\Tarvic");
    SetText(h, "LastInstalledVersion", "1234567890");
    DWORD cb = 0;
    // A null data pointer asks only for the size: the 10 characters plus the terminator make 11.
    EXPECT_EQ(RegQueryValueEx(h, "LastInstalledVersion", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 11u);
    BYTE small[10];
    cb = sizeof small;
    // The 10-byte buffer is one byte short, so the call returns ERROR_MORE_DATA and still reports
    // the 11 bytes it needs.
    EXPECT_EQ(RegQueryValueEx(h, "LastInstalledVersion", nullptr, nullptr, small, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 11u);
    EXPECT_EQ(RegQueryValueEx(h, "Nothing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE); // closed twice

    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the output handle null.
    EXPECT_EQ(k, nullptr);
    HKEY deep = Create("SOFTWARE\\A\\B\\C");
    RegCloseKey(deep);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\a", 0, KEY_READ, &k), ERROR_SUCCESS); // a key above one
    RegCloseKey(k);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B"), ERROR_ACCESS_DENIED); // has a subkey
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B\\C"), ERROR_SUCCESS);
    // A and B existed only as the path to C: once C is deleted, A can no longer be opened.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // The two roots are apart.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tarvic", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverReplaced)
{
    // A folder at the store's path makes the store unreadable; creating a key must fail and leave
    // the folder in place.
    std::filesystem::create_directories(m_pathStore); // a folder where the file should be
    HKEY h = nullptr;
    EXPECT_NE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(m_pathStore));
    // And a good write leaves no temporary file behind.
    std::filesystem::remove(m_pathStore);
    h = Create("SOFTWARE\\T");
    EXPECT_EQ(SetText(h, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(h);
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_pathStore.parent_path()))
        ++n;
    EXPECT_EQ(n, 2u); // the store and its lock file
}

}

namespace {

// Whatever the file holds, reads answer cleanly and a write keeps a readable store.
TEST_F(RegistryTest, DamagedStoresAreReadSafely)
{
    std::filesystem::create_directories(m_pathStore.parent_path());
    const std::string valid = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"A\"=\"x\\\"y\"\n\"B\"=dword:0000002a\n";
    // A fixed linear congruential generator makes the 300 damaged inputs the same on every run.
    unsigned seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string data = valid;
        for (int k = 0; k < 3; ++k) {
            // Three bytes change in each round: the state's bits from 8 up pick the position, and
            // its top byte gives the new value.
            seed = seed * 1103515245u + 12345u;
            size_t pos = (seed >> 8) % data.size();
            data[pos] = static_cast<char>(seed >> 24);
        }
        // The text is then cut to a length from 0 to its full size, so empty and truncated stores
        // are tried too.
        data.resize((seed >> 4) % (data.size() + 1));
        WriteFile(m_pathStore, data);
        HKEY h = nullptr;
        // On damaged text the open may fail, and that is allowed. The result of querying A is
        // ignored because the damage may have removed or changed A. A write of C must still work
        // and read back as 'after', which fits in the 8-byte buffer with its terminator.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
            BYTE buf[8];
            DWORD cb = sizeof buf;
            RegQueryValueEx(h, "A", nullptr, nullptr, buf, &cb);
            EXPECT_EQ(SetText(h, "C", "after"), ERROR_SUCCESS);
            cb = sizeof buf;
            ASSERT_EQ(RegQueryValueEx(h, "C", nullptr, nullptr, buf, &cb), ERROR_SUCCESS) << data;
            EXPECT_STREQ(reinterpret_cast<char*>(buf), "after");
            RegCloseKey(h);
        }
    }
}

}

// A name that would rewrite the store's lines is refused and nothing is written:
// the text of the store and every other key stay as they were.
TEST_F(RegistryTest, NamesThatWouldRestructureTheStoreAreRefused)
{
    HKEY h = Create("SOFTWARE\\Tarvic\\1.0\\SYSTEM");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SetText(h, "Path", "/opt/tarvic"), ERROR_SUCCESS);
    // This is the store's text after one good write; every refused call below must leave it
    // unchanged byte for byte.
    const std::string before = ReadFile(m_pathStore);

    // The key paths hold a line break, a carriage return, ']', a tab or a DEL character, and each
    // one must be refused.
    const char* const badKeys[] = {
        "SOFTWARE\\Tarvic\\1.0\\X]\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\Nethra]\n\"FtpPass\"=\"x\"",
        "SOFTWARE\\Tarvic\\1.0\\Line\nBreak",
        "SOFTWARE\\Tarvic\\1.0\\Carriage\rReturn",
        "SOFTWARE\\Tarvic\\1.0\\Closing]Bracket",
        "SOFTWARE\\Tarvic\\1.0\\Tab\tName",
        "SOFTWARE\\Tarvic\\1.0\\Delete\x7f",
    };
    for (const char* pszKey : badKeys) {
        SCOPED_TRACE(pszKey);
        // The handle starts non-null so that the check below proves a refused create resets it to
        // null.
        HKEY k = reinterpret_cast<HKEY>(1);
        DWORD dwDisposition = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                      &dwDisposition),
            ERROR_INVALID_PARAMETER);
        EXPECT_EQ(k, nullptr);
        // A bad relative subkey under an open handle is refused in the same way as a bad full
        // path.
        EXPECT_EQ(RegCreateKeyEx(h, "Sub]\n", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &k), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, pszKey), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ReadFile(m_pathStore), before);
    }

    // Value names holding a line end, ESC or DEL are refused for text and dword values alike.
    const char* const badValues[] = {
        "Name\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\Nethra]",
        "Line\nBreak",
        "Carriage\rReturn",
        "Escape\x1b",
        "Delete\x7f",
    };
    for (const char* pszName : badValues) {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(SetText(h, pszName, "planted"), ERROR_INVALID_PARAMETER);
        const DWORD dw = 1;
        EXPECT_EQ(RegSetValueEx(h, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4),
            ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ReadFile(m_pathStore), before);
    }
    HKEY n = nullptr;
    // The section that the bad names tried to plant was never created.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\1.0\\Nethra", 0, KEY_READ, &n), ERROR_FILE_NOT_FOUND);

    // A "]" in a value name and line breaks in a text are escaped, not refused.
    EXPECT_EQ(SetText(h, "Odd]Name", "two\nlines\r"), ERROR_SUCCESS);
    BYTE buf[64];
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(h, "Odd]Name", nullptr, nullptr, buf, &cb), ERROR_SUCCESS);
    // The text reads back with its line breaks intact, so they were stored escaped and the file
    // still parses.
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "two\nlines\r");
    RegCloseKey(h);
}
