// CItemDefineRules: the rules of the item definition pages and their name
// dialogs, kept apart from the widgets: the selection block, the name
// proposal, the numeric dialog's choices, the acceptance of a name and the
// items a definition makes.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

// Replaces the first "*" of the name by the number, the rest following; FALSE
// and no change without "*". The result is cut to the buffer (nSize with its end).
BOOL ExpandItemNumber(char* pszName, size_t nSize, int nNumber);
BOOL ExpandItemNumber(CString& strName, int nNumber);

class CItemDefineRules
{
public:
    enum EN_NUMERIC_TYPE { TYPE_BYTE = 0, TYPE_WORD = 1, TYPE_DWORD = 2, TYPE_REAL = 3 };
    enum EN_KIND { KIND_SINGLE = 0, KIND_ARRAY = 1 };

    // The rows a click keeps: from the first selected row, those that follow without a gap.
    static std::vector<int> CutToBlock(std::vector<int> rows);

    // Element size in bytes of a numeric type index.
    static int ElementSize(int nType);
    // TRUE when n selected bytes make one element of the type.
    static BOOL IsOneElement(int nType, int nRows);

    static CString ProposeDiscrete(const CString& strRoot, int nDirection, int nRows, int nFirst);
    static CString ProposeNumeric(const CString& strRoot, int nDirection, int nType, int nKind, int nRows, int nFirst);

    // The numeric dialog's choices for n bytes from byte o of the block with PLC alignment A.
    struct ST_CHOICES
    {
        BOOL bType[4] = {TRUE, TRUE, TRUE, TRUE};
        BOOL bArray = TRUE;
        int nType = TYPE_BYTE;
        int nKind = KIND_SINGLE;
    };
    // Rule for the array choice (at opening and at a type change).
    static void ApplyArrayRule(ST_CHOICES& choices, int nRows);
    // Rules for the type choices and the alignment (at opening and at a kind change).
    static void ApplyTypeRules(ST_CHOICES& choices, int nRows, int nOffset, int nAlignment);
    static ST_CHOICES OpeningChoices(int nRows, int nOffset, int nAlignment);

    // 0 when the name is accepted, else the id of the message that refuses it;
    // checkItemName shows its own message and gives FALSE (answered here as -1).
    static int AcceptName(const CString& strName, BOOL bOneElement, int nRows, int nFirst,
                          const std::function<BOOL(CString&)>& checkItemName,
                          const std::function<BOOL(const CString&)>& nameExists);

    // One item a definition makes: offset (row), element count, name, and array or not.
    struct ST_PLANNED
    {
        DWORD dwOffset;
        DWORD dwCount;
        CString strName;
        BOOL bArray;
    };
    static std::vector<ST_PLANNED> PlanDiscrete(const CString& strName, int nRows, int nFirst);
    static std::vector<ST_PLANNED> PlanNumeric(const CString& strName, int nType, int nKind, int nRows, int nFirst);

    static constexpr int MAX_NAME = 32;
    static constexpr UINT IDS_NO_ASTERISK = 33661;
    static constexpr UINT IDS_NAME_EXISTS = 33662;
    static constexpr UINT IDS_NEED_ASTERISK = 33663;
};
