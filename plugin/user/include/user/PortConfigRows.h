// CPortConfigRows: the read state of the rows of a port settings group, shared
// by the device's "Port Configuration" page and the network tree's port
// window. Nothing is known of the device before a read: a value not read
// carries the unknown flag, and the lists show it empty with NotReadReason
// in the description, never a stored value as if the device had given it; a picture beside each
// row's unit tells whether the last exchange read it.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <functional>

class CAppParam;
class CAppParamGroup;
class CAppResources;
class CListCtrlStyled;
struct ST_DLG_TEMPLATE;

// In French, the texts of a port window's template (the device page's and the network tree's) in French.
void LocalisePortTemplate(ST_DLG_TEMPLATE& tpl);

class CPortConfigRows
{
public:
    // Flags of the rows' parameters that the two lists honour.
    enum : UINT
    {
        EN_HIDDEN = 0x01,
        EN_READ_ONLY = 0x02,
        EN_NOT_EDITABLE = 0x40,
        EN_UNKNOWN = 0x4000,
    };

    // nLocked: flags that a value not yet read carries besides unknown and not editable.
    explicit CPortConfigRows(UINT nLocked = 0) : m_nLocked(nLocked) {}

    // Every value that is not kept from editing becomes unknown until a read.
    void MarkUnknown(CAppParamGroup* pGroup) const;
    // Reads the device at the address into the group; FALSE when the read failed as a whole. A value the
    // device did not give stays unknown.
    BOOL Read(CAppParamGroup* pGroup, const CByteArray& arrAddress);
    // Writes one part (CPortConfigAccess::GROUP_*), or all of them for -1; before any read it says that a
    // read comes first and sends nothing (FALSE).
    BOOL Write(CAppParamGroup* pGroup, int nPart);
    // Why a value shown empty was not read.
    CString NotReadReason() const;

    static bool IsHeading(const CString& strKey);
    // Heading rows bold on their colour, and in the unit column, beside the unit, each row's read state:
    // the image "IconOK" of pImages for a value read or written, "IconKO" for one not, none before an
    // exchange reached it. fnParam gives a row's parameter, null for none.
    void StyleRows(CListCtrlStyled* pList, const std::function<CAppParam*(int)>& fnParam,
                   CAppResources* pImages) const;

    // The keys the last exchange could not read or write, and those it could.
    CStringArray& GetKeysNotRead() { return m_arrNotRead; }
    CStringArray& GetKeysRead() { return m_arrRead; }
    BOOL IsReadPending() const { return m_bReadPending; }

private:
    UINT m_nLocked;
    CStringArray m_arrNotRead;
    CStringArray m_arrRead;
    BOOL m_bReadPending = TRUE;
    BOOL m_bReadFailed = FALSE; // the last read failed as a whole
};
