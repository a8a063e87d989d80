/*
 * Tests the path helpers of platform/Path.h: Windows-style wildcard matching, resolving a path
 * against the folders on disk without regard to case, and converting a stored path with
 * backslashes.
 */
#include "platform/Path.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

TEST(PathTest, WildcardsFollowWindowsRules)
{
    struct Case
    {
        const char* pszPattern;
        const char* pszName;
        bool bMatch;
    };
    const Case cases[] = {
        {"*.eds", "DEVICE.EDS", true}, {"*.eds", "device.ed", false}, {"*.*", "noext", true},
        {"conf*.*", "config", true}, {"C?C?.xml", "c1c0.XML", true}, {"C?C?.xml", "c10c0.xml", false},
        {"*", "", true}, {"", "a", false}, {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    // Matching ignores case, "*.*" also takes a name with no dot, an empty pattern matches
    // nothing, and forty a's with no b must fail.
    for (const Case& c : cases)
        EXPECT_EQ(AfxMatchWildcard(c.pszPattern, c.pszName), c.bMatch ? TRUE : FALSE) << c.pszPattern << " " << c.pszName;
    EXPECT_FALSE(AfxMatchWildcard(nullptr, "a"));
}

TEST(PathTest, ResolvesComposedNamesWithoutRegardToCase)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.File("Config/config01"));
    CTempDir::WriteText(dir.File("Config/config01/DescCnf.ini"), "x");
    // Each component is matched without case against what exists, giving back the names as they
    // are written on disk.
    EXPECT_EQ(AfxResolvePathNoCase(CString(dir.File("config/CONFIG01/desccnf.INI"))),
        CString(dir.File("Config/config01/DescCnf.ini")));
    const CString missing(dir.File("config/none.ini"));
    // A path with a component that matches nothing comes back unchanged.
    EXPECT_EQ(AfxResolvePathNoCase(missing), missing);
    // Backslashes become slashes, the trailing one included.
    EXPECT_EQ(AfxFromStoredPath("config\\config01\\"), "config/config01/");
}
