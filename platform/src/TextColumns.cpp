/*
 * Counts and pads text by columns, one per UTF-8 character, or one per byte when the text is not
 * valid UTF-8; CharacterStarts does the decoding for both TextColumns and PadColumns.
 */
#include "platform/TextColumns.h"

#include <vector>

namespace {

// The byte offset of each character; empty when the text is not valid UTF-8.
std::vector<size_t> CharacterStarts(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        const auto by = static_cast<unsigned char>(s[i]);
        size_t nLength = 1;
        // The lead byte sets the length: 0xF0–0xF4 give four, other bytes from 0xE0 up give three,
        // 0xC2–0xDF give two and ASCII gives one; 0x80–0xC1 cannot start a character.
        if (by >= 0xF0 && by <= 0xF4)
            nLength = 4;
        else if (by >= 0xE0)
            nLength = 3;
        else if (by >= 0xC2 && by <= 0xDF)
            nLength = 2;
        else if (by >= 0x80)
            return {};
        if (i + nLength > s.size())
            return {};
        for (size_t j = 1; j < nLength; ++j)
            if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80)
                return {};
        starts.push_back(i);
        i += nLength;
    }
    return starts;
}

} // namespace

int TextColumns(const CString& strText)
{
    const std::vector<size_t> starts = CharacterStarts(strText.str());
    // Empty text also gives no starts, and GetLength then returns 0 as well.
    return starts.empty() ? strText.GetLength() : static_cast<int>(starts.size());
}

CString PadColumns(const CString& strText, int nWidth)
{
    if (nWidth <= 0)
        return CString();
    const std::string& s = strText.str();
    std::vector<size_t> starts = CharacterStarts(s);
    if (starts.empty() && !s.empty()) {
        // Not UTF-8: a byte a column.
        starts.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            starts[i] = i;
    }
    // Cut at the start of character nWidth: "héllo" (starts 0,1,3,4,5) at width 3 keeps the 4
    // bytes "hél"; at width 8 it keeps all and appends 3 spaces.
    std::string out = starts.size() > static_cast<size_t>(nWidth) ? s.substr(0, starts[static_cast<size_t>(nWidth)]) : s;
    const int nColumns = starts.size() > static_cast<size_t>(nWidth) ? nWidth : static_cast<int>(starts.size());
    out.append(static_cast<size_t>(nWidth - nColumns), ' ');
    return CString(std::move(out));
}
