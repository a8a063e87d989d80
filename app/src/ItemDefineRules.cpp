/*
 * Holds the rules for defining items over a block of rows. From the row count, offset and
 * alignment, they choose which element types and array kinds may be offered. They then propose a
 * default name, validate a name, and expand it into the planned items. In a name, a '*' stands for
 * each item's number; a name without one is used as it stands for a single element or array.
 */
#include "ItemDefineRules.h"

#include <algorithm>
#include <cstring>
#include <string>

// Only the first '*' is replaced by the decimal number, so "IX*" with 5 becomes "IX5". Without a
// '*', the function returns FALSE and leaves the name unchanged.
BOOL ExpandItemNumber(CString& strName, int nNumber)
{
    const int nStar = strName.Find('*');
    if (nStar < 0) return FALSE;
    CString strNumber;
    strNumber.Format("%d", nNumber);
    strName = strName.Left(nStar) + strNumber + strName.Mid(nStar + 1);
    return TRUE;
}

BOOL ExpandItemNumber(char* pszName, size_t nSize, int nNumber)
{
    if (!pszName || nSize == 0) return FALSE;
    // strnlen keeps the read inside nSize, even when the buffer has no terminator.
    CString str(std::string(pszName, strnlen(pszName, nSize)).c_str());
    if (!ExpandItemNumber(str, nNumber)) return FALSE;
    // The result is cut to fit with its terminator: with nSize 4, "IX12" is stored as "IX1".
    const size_t n = std::min(static_cast<size_t>(str.GetLength()), nSize - 1);
    std::memcpy(pszName, str.GetString(), n);
    pszName[n] = '\0';
    return TRUE;
}

// The rows are sorted, duplicates are removed, and only the leading run of consecutive rows is
// kept. For example, {7,3,4,4,5} becomes {3,4,5}. Empty input stays empty.
std::vector<int> CItemDefineRules::CutToBlock(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    size_t n = 1;
    while (n < rows.size() && rows[n] == rows[n - 1] + 1) ++n;
    rows.resize(std::min(n, rows.size()));
    return rows;
}

int CItemDefineRules::ElementSize(int nType)
{
    static const int kSizes[] = {1, 2, 4, 4};
    // Any type outside 0..3 counts as a one-byte element.
    return nType >= 0 && nType <= 3 ? kSizes[nType] : 1;
}

BOOL CItemDefineRules::IsOneElement(int nType, int nRows)
{
    // This is true when the rows fit in one element: a 2-byte type over 2 rows is one element, but
    // over 3 rows it is not.
    return nRows < ElementSize(nType) + 1;
}

namespace {

CString Separator(const CString& strRoot)
{
    // An underscore is added only after a non-empty root that does not already end with one.
    return !strRoot.IsEmpty() && strRoot[strRoot.GetLength() - 1] != '_' ? CString("_") : CString();
}

} // namespace

CString CItemDefineRules::ProposeDiscrete(const CString& strRoot, int nDirection, int nRows, int nFirst)
{
    CString str;
    // For example, root "PUMP" on outputs gives "PUMP_QX3" for a single row starting at 3, or
    // "PUMP_QX*" when there are several rows.
    if (nRows == 1)
        str.Format("%s%s%sX%d", strRoot.GetString(), Separator(strRoot).GetString(), nDirection ? "Q" : "I", nFirst);
    else
        str.Format("%s%s%sX*", strRoot.GetString(), Separator(strRoot).GetString(), nDirection ? "Q" : "I");
    return str;
}

CString CItemDefineRules::ProposeNumeric(const CString& strRoot, int nDirection, int nType, int nKind, int nRows,
                                         int nFirst)
{
    static const char* const kLetters[] = {"B", "W", "DW", "F"};
    const char* pszType = kLetters[nType >= 0 && nType <= 3 ? nType : 0];
    const CString strHead = strRoot + Separator(strRoot) + (nDirection ? "Q" : "I") + pszType;
    CString str;
    // An array's name carries its first index and element count: root "A", inputs, type 1, 8 rows
    // and first 0 give "A_IW0_4".
    if (nKind == KIND_ARRAY)
        str.Format("%s%d_%d", strHead.GetString(), nFirst, nRows / ElementSize(nType));
    else if (IsOneElement(nType, nRows))
        str.Format("%s%d", strHead.GetString(), nFirst);
    else
        str = strHead + "*";
    return str;
}

void CItemDefineRules::ApplyArrayRule(ST_CHOICES& c, int nRows)
{
    static const int kMinimum[] = {2, 4, 8, 8};
    // Arrays are offered only from 2, 4, 8 or 8 rows for types 0 to 3; below that minimum, the
    // kind is forced to single.
    c.bArray = nRows >= kMinimum[c.nType >= 0 && c.nType <= 3 ? c.nType : 0];
    if (!c.bArray) c.nKind = KIND_SINGLE;
}

void CItemDefineRules::ApplyTypeRules(ST_CHOICES& c, int nRows, int nOffset, int nAlignment)
{
    // Every type starts out allowed and is then narrowed down.
    c.bType[TYPE_BYTE] = TRUE;
    c.bType[TYPE_WORD] = c.bType[TYPE_DWORD] = c.bType[TYPE_REAL] = TRUE;
    BOOL bOnlyByte, bNoDouble;
    // For a single item, type 1 needs an even row count and types 2 and 3 need a multiple of 4;
    // arrays also need at least 4 and 8 rows respectively.
    if (c.nKind == KIND_SINGLE) {
        bOnlyByte = nRows % 2 != 0;
        bNoDouble = nRows % 4 != 0;
    } else {
        bOnlyByte = nRows < 4 || nRows % 2 != 0;
        bNoDouble = nRows < 8 || nRows % 4 != 0;
    }
    if (bOnlyByte) c.bType[TYPE_WORD] = FALSE;
    if (bOnlyByte || bNoDouble) c.bType[TYPE_DWORD] = c.bType[TYPE_REAL] = FALSE;
    const int nA = nAlignment > 0 ? nAlignment : 1;
    // A misaligned offset rules out types 2 and 3. Type 1 then survives only with alignment 4, an
    // even row count above 1 and an even offset, for example offset 2 with 4 rows.
    if (nOffset % nA != 0) {
        c.bType[TYPE_DWORD] = c.bType[TYPE_REAL] = FALSE;
        c.bType[TYPE_WORD] = nA == 4 && nRows > 1 && nRows % 2 == 0 && nOffset % 2 == 0;
    }
    // If the current type is no longer allowed, it falls back to byte.
    if (!c.bType[c.nType]) c.nType = TYPE_BYTE;
}

CItemDefineRules::ST_CHOICES CItemDefineRules::OpeningChoices(int nRows, int nOffset, int nAlignment)
{
    ST_CHOICES c;
    // The array rule runs first because the type rules depend on the kind it may reset.
    ApplyArrayRule(c, nRows);
    ApplyTypeRules(c, nRows, nOffset, nAlignment);
    return c;
}

// The result is 0 when the name is accepted, the ID of a message string when it is refused, or -1
// when checkItemName rejects it. An empty callback is skipped.
int CItemDefineRules::AcceptName(const CString& strName, BOOL bOneElement, int nRows, int nFirst,
                                 const std::function<BOOL(CString&)>& checkItemName,
                                 const std::function<BOOL(const CString&)>& nameExists)
{
    if (bOneElement) {
        if (strName.Find('*') >= 0) return IDS_NO_ASTERISK;
        CString str = strName;
        // checkItemName works on a copy, so nameExists still sees the name as typed.
        if (checkItemName && !checkItemName(str)) return -1;
        if (nameExists && nameExists(strName)) return IDS_NAME_EXISTS;
        return 0;
    }
    if (strName.Find('*') < 0) return IDS_NEED_ASTERISK;
    for (int i = 0; i < nRows; ++i) {
        CString str = strName;
        // Each expanded name, numbered from nFirst upwards, must pass both checks.
        ExpandItemNumber(str, nFirst + i);
        if (checkItemName && !checkItemName(str)) return -1;
        if (nameExists && nameExists(str)) return IDS_NAME_EXISTS;
    }
    return 0;
}

std::vector<CItemDefineRules::ST_PLANNED> CItemDefineRules::PlanDiscrete(const CString& strName, int nRows, int nFirst)
{
    std::vector<ST_PLANNED> items;
    for (int i = 0; i < nRows; ++i) {
        CString str = strName;
        ExpandItemNumber(str, nFirst + i);
        // There is one item per row, at address nFirst + i and with count 1; its name is cut to
        // MAX_NAME.
        items.push_back({static_cast<DWORD>(nFirst + i), 1, str.Left(MAX_NAME), FALSE});
    }
    return items;
}

std::vector<CItemDefineRules::ST_PLANNED> CItemDefineRules::PlanNumeric(const CString& strName, int nType, int nKind,
                                                                         int nRows, int nFirst)
{
    const int s = ElementSize(nType);
    std::vector<ST_PLANNED> items;
    if (nKind == KIND_ARRAY) {
        // An array becomes a single item at nFirst, counting whole elements; there is no item when
        // the rows do not fill one element.
        if (nRows / s > 0) items.push_back({static_cast<DWORD>(nFirst), static_cast<DWORD>(nRows / s), strName.Left(MAX_NAME), TRUE});
        return items;
    }
    // Each whole element becomes one item, and a partial tail is dropped. Addresses advance by
    // element size while numbers advance by one: type 2 over 10 rows from 0 gives addresses 0 and
    // 4, numbered 0 and 1.
    for (int b = 0; b + s <= nRows; b += s) {
        CString str = strName;
        ExpandItemNumber(str, nFirst + b / s);
        items.push_back({static_cast<DWORD>(nFirst + b), 1, str.Left(MAX_NAME), FALSE});
    }
    return items;
}
