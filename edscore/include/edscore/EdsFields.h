// Reading the fields of an EDS statement as the analyser delivers it: index 0
// the keyword, 1 its number, 2 the equals sign, field n at index n + 2. A
// field past the end of the statement reads as an empty text, so no reader
// ever looks past the list, whatever an entry leaves out.
#pragma once

#include "edscore/NumberParser.h"

#include "platform/Collections.h"
#include "platform/String.h"

#include <algorithm>
#include <cctype>
#include <string_view>

inline CString EdsField(const CStringArray& astrFields, INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= astrFields.GetSize())
        return CString();
    return astrFields[nIndex];
}

// The texts equal, ASCII letters in any case (as CString::CompareNoCase folds them),
// compared where they lie.
inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return CString::UpperChar(x) == CString::UpperChar(y); });
}

// The text begins with the word, in any case.
inline bool StartsNoCase(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && EqualNoCase(text.substr(0, word.size()), word);
}

// A blank as Trim takes it away (isspace). A printable ASCII character, of which
// nearly every field is made, is told without the library's call.
inline bool IsTrimSpace(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u <= ' ' || u >= 0x7F) && std::isspace(u) != 0;
}

// The field as Trim leaves it, read where it lies (empty past the end).
inline std::string_view EdsFieldTrimmed(const CStringArray& astrFields, INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= astrFields.GetSize())
        return {};
    std::string_view text = astrFields[nIndex].str();
    while (!text.empty() && IsTrimSpace(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && IsTrimSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// The field parsed by the number parser, read where it lies; *pErrorId as ParseNumber leaves it.
inline DWORD EdsFieldNumber(const CStringArray& astrFields, INT_PTR nIndex, UINT* pErrorId, BOOL bSigned = FALSE)
{
    const bool bInside = nIndex >= 0 && nIndex < astrFields.GetSize();
    return ParseNumber(bInside ? std::string_view(astrFields[nIndex].str()) : std::string_view(), pErrorId, bSigned);
}

// The entry's name in messages: keyword and number joined.
inline CString EdsEntryName(const CStringArray& astrFields)
{
    // Joined in one text: every entry's key is made here.
    CString strName = EdsField(astrFields, 0);
    if (astrFields.GetSize() > 1)
        strName.str() += astrFields[1].str();
    return strName;
}
