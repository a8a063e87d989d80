// Fixed text columns count characters: UTF-8 text with accents lines up, a cut never splits a character,
// and bytes that are not UTF-8 count one column each.
#include "platform/TextColumns.h"

#include <gtest/gtest.h>

namespace {

struct ST_CASE
{
    const char* pszName;
    std::string strText;
    int nColumns;
    int nWidth;
    std::string strPadded;
};

const ST_CASE kCases[] = {
    {"ascii", "Mode", 4, 6, "Mode  "},
    {"accents", "Numéro", 6, 8, "Numéro  "},
    {"cut after an accent", "Réseau", 6, 2, "Ré"},
    {"cut before a three-byte character", "ab\xE2\x82\xAC", 3, 2, "ab"},
    {"four-byte character", "\xF0\x9F\x98\x80x", 2, 3, "\xF0\x9F\x98\x80x "},
    {"empty", "", 0, 3, "   "},
    {"no width", "abc", 3, 0, ""},
    // Single-byte text of a stored file: a byte a column.
    {"latin-1", "Num\xE9ro", 6, 7, "Num\xE9ro "},
    {"lone continuation byte", "a\x80" "b", 3, 2, "a\x80"},
    {"truncated sequence", "ab\xC3", 3, 4, "ab\xC3 "},
    {"overlong lead byte", "\xC0\xA9", 2, 2, "\xC0\xA9"},
};

TEST(TextColumnsTest, CountsAndPadsByCharacters)
{
    for (const ST_CASE& c : kCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(TextColumns(CString(c.strText)), c.nColumns);
        EXPECT_EQ(PadColumns(CString(c.strText), c.nWidth).str(), c.strPadded);
    }
}

} // namespace
