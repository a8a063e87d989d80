/*
 * Tests the resource chain. A CResourceBundle makes its string tables and data findable by id and
 * by bundle name for as long as it lives. A load picks the table of the current language and falls
 * back to English. The language is set back to English before the data checks, so later tests see
 * the default.
 */
#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {
const ST_STRING_RESOURCE kEnglish[] = {{100, "Open"}, {101, "Close"}};
const ST_STRING_RESOURCE kFrench[] = {{100, "Ouvrir"}};
const ST_STRING_RESOURCE kEdition[] = {{200, "Edition text"}};
// The block holds an inner zero, and sizeof counts all 12 bytes, so the size check proves the
// whole block was registered and not just the text before the zero.
const char kHtml[] = "<xml/>\0tail";
const ST_DATA_RESOURCE kData[] = {{300, RT_HTML, kHtml, sizeof kHtml}};
}

TEST(ResourceTest, LanguagePicksTheTableWithEnglishAsFallback)
{
    auto bundle = std::make_unique<CResourceBundle>("TestBundle", kEnglish, kFrench);
    CResourceBundle edition("TestEdition");
    edition.AddStringTable(LANGUAGE_NEUTRAL, kEdition, std::size(kEdition));
    edition.AddData(kData, std::size(kData));

    CString s;
    EXPECT_TRUE(s.LoadString(100));
    EXPECT_EQ(s, "Open");
    SetResourceLanguage(LANGUAGE_FRENCH);
    EXPECT_TRUE(AfxLoadString(100, s));
    EXPECT_EQ(s, "Ouvrir");
    EXPECT_TRUE(AfxLoadString(101, s)); // not translated: English
    EXPECT_EQ(s, "Close");
    EXPECT_TRUE(AfxLoadString(200, s));
    EXPECT_EQ(s, "Edition text");
    SetResourceLanguage(LANGUAGE_ENGLISH);

    const void* p = nullptr;
    UINT n = 0;
    EXPECT_TRUE(AfxFindResourceData(300, RT_HTML, p, n));
    EXPECT_EQ(n, sizeof kHtml);
    // The same id with another resource type is not found.
    EXPECT_FALSE(AfxFindResourceData(300, 6, p, n));
    EXPECT_EQ(AfxFindResourceBundle("TestEdition"), &edition);

    // A module that unloads leaves the chain.
    bundle.reset();
    EXPECT_FALSE(AfxLoadString(100, s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(AfxFindResourceBundle("TestBundle"), nullptr);
}
