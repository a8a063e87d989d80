// CItemPageModel: the rows of one item definition page over a topic's area
// (a row per bit on the discrete pages, per byte on the numeric pages), what
// occupies them, and the definitions and deletions that change the topic's
// item list with their edit states. The page widget only mirrors it.
#pragma once

#include "TagTopic.h"

#include "platform/String.h"
#include "platform/Types.h"

#include <map>
#include <string>
#include <vector>

// Names of all items of the device, for the duplicate checks of the open sheet.
using CItemNameMap = std::map<std::string, CTagItem*>;

// Edit states of an item while the definition sheet is open.
enum EN_ITEM_EDIT_STATE { ITEM_COMMITTED = 0, ITEM_CREATED = 1, ITEM_DELETED = 2 };

class CItemPageModel
{
public:
    enum EN_IMAGE { IMAGE_FREE_DISCRETE = 0, IMAGE_FREE_NUMERIC = 1 };
    struct ST_ROW
    {
        int nImage = 0;
        CString strName;
        CTagItem* pItem = nullptr; // set on the head row of an item
    };

    CItemPageModel(BOOL bNumeric, int nDirection) : m_bNumeric(bNumeric), m_nDirection(nDirection) {}
    void Attach(CTagTopic* pTopic, CItemNameMap* pNames) { m_pTopic = pTopic, m_pNames = pNames; }
    // The rows of the topic's area and the items of this page placed on them.
    void Build();

    BOOL IsNumeric() const { return m_bNumeric; }
    int GetDirection() const { return m_nDirection; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const ST_ROW& Row(int nRow) const { return m_rows[static_cast<size_t>(nRow)]; }
    BOOL IsFree(int nRow) const { return Row(nRow).nImage == FreeImage(); }
    // Whether an item of the topic belongs to this page.
    BOOL Shows(const CTagItem& item) const;

    // Define when every selected row is free; Delete when a selected row starts a deletable item.
    void ButtonStates(const std::vector<int>& selected, BOOL& bDefine, BOOL& bDelete) const;

    // The items a definition makes, appended to the topic with edit state 1.
    void DefineDiscrete(const CString& strName, int nRows, int nFirst);
    void DefineNumeric(const CString& strName, int nType, int nKind, int nRows, int nFirst);
    // Deletes the items that start on selected rows; TRUE when a read-only one was refused.
    BOOL Delete(const std::vector<int>& selected);

    // Settles a topic when its sheet closes: OK keeps what was made and drops what
    // was deleted, anything else the reverse. TRUE when the topic's list changed.
    static BOOL Settle(CTagTopic& topic, BOOL bCommit);

private:
    int FreeImage() const { return m_bNumeric ? IMAGE_FREE_NUMERIC : IMAGE_FREE_DISCRETE; }
    void Place(CTagItem& item);
    // Rows the item covers; 0 when it does not fit the page.
    int RowsOf(const CTagItem& item) const;
    void Clear(int nFirst, int nCount);
    CTagItem& Append(const CString& strName, int nType, int nCategory, DWORD dwCount, DWORD dwOffset);

    BOOL m_bNumeric;
    int m_nDirection;
    CTagTopic* m_pTopic = nullptr;
    CItemNameMap* m_pNames = nullptr;
    std::vector<ST_ROW> m_rows;
};
