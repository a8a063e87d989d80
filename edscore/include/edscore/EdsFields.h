// Reading the fields of an EDS statement as the analyser delivers it: index 0
// the keyword, 1 its number, 2 the equals sign, field n at index n + 2. A
// field past the end of the statement reads as an empty text, so no reader
// ever looks past the list, whatever an entry leaves out.
#pragma once

#include "edscore/NumberParser.h"

#include "platform/Collections.h"
#include "platform/String.h"

#include <string_view>

inline CString EdsField(const CStringArray& astrFields, INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= astrFields.GetSize())
        return CString();
    return astrFields[nIndex];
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
