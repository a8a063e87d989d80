/*
 * Shows where one item lies and lets its name be edited. OnInitDialog copies the item's address,
 * name and offsets into the page's fields before the base initialisation, then writes them into
 * the controls and hides the bit position for items that are not bits. OnKillActive checks the
 * typed name against the database's rules and against the names used in the given topics. It keeps
 * the page open on a refusal and otherwise writes the name into the item's fixed buffer.
 */
#include "PageTagGen.h"

#include "ItemDialogResources.h"
#include "ItemPageModel.h"
#include "TagDatabase.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CPageTagGen, CObject)

CPageTagGen::CPageTagGen() : CPropertyPage(IDD_ITEM_IDENTIFICATION) {}

BOOL CPageTagGen::OnInitDialog()
{
    if (m_pItem) {
        // The address is a fixed char array, and strnlen keeps the copy within the array even when
        // no terminator is present.
        m_strAddress = CString(std::string(m_pItem->m_szAddress, strnlen(m_pItem->m_szAddress, sizeof m_pItem->m_szAddress)).c_str());
        m_strName = ItemName(*m_pItem);
        // A type-0 item's offset counts bits: an offset of 19 gives item offset 2 and bit 3. For
        // other types the offset is used as it is, and the bit position keeps whatever the caller
        // set.
        if (m_pItem->m_nTagType == 0) {
            m_nItemOffset = m_pItem->m_dwOffset / 8;
            m_nBitPosition = m_pItem->m_dwOffset % 8;
        } else {
            m_nItemOffset = m_pItem->m_dwOffset;
        }
    }
    // The fields are filled before the base initialisation runs, and the controls are set from
    // them afterwards.
    CPropertyPage::OnInitDialog();
    m_editBitPosition.SubclassDlgItem(IDC_TAG_BIT_POSITION, this);
    m_labelBitPosition.SubclassDlgItem(IDC_TAG_BIT_LABEL, this);
    if (CWnd* pName = GetDlgItem(IDC_TAG_NAME)) {
        // The edit takes at most MAX_ITEM_NAME characters, and it becomes read-only when the
        // item's read-only byte is 1.
        pName->SendMessage(EM_LIMITTEXT, CTagDatabase::MAX_ITEM_NAME);
        pName->SendMessage(EM_SETREADONLY, m_pItem && m_pItem->m_byIsReadOnly == 1);
    }
    SetDlgItemText(IDC_TAG_NAME, m_strName);
    SetDlgItemText(IDC_TAG_ADDRESS, m_strAddress);
    SetDlgItemText(IDC_TAG_DATA_TYPE, m_strDataType);
    auto number = [this](int nId, UINT n) {
        CString str;
        str.Format("%u", n);
        SetDlgItemText(nId, str);
    };
    number(IDC_TAG_BLOCK_OFFSET, m_nBlockOffset);
    number(IDC_TAG_BLOCK_OFFSET_ITEM, m_nItemOffset);
    number(IDC_TAG_BIT_POSITION, m_nBitPosition);
    // The bit controls are hidden only for an existing item of a type other than 0; without an
    // item they stay visible.
    if (m_pItem && m_pItem->m_nTagType != 0) {
        m_editBitPosition.ShowWindow(SW_HIDE);
        m_labelBitPosition.ShowWindow(SW_HIDE);
        if (CWnd* pUnit = GetDlgItem(IDC_TAG_BIT_UNIT)) pUnit->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

BOOL CPageTagGen::OnKillActive()
{
    CString strName;
    GetDlgItemText(IDC_TAG_NAME, strName);
    // A refused name returns FALSE, which keeps the page, and the sheet with it, open.
    if (m_pDb && !m_pDb->CheckItemName(strName)) return FALSE;
    if (m_pTopics && CTagDatabase::IsItemNameUsed(m_pItem, strName.GetString(), *m_pTopics)) {
        AfxMessageBox(LoadItemDialogString(IDS_NAME_IN_DEVICE), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_strName = strName.Left(CTagDatabase::MAX_ITEM_NAME);
    if (m_pItem) {
        // The whole buffer is zeroed first, so the copied bytes are followed by zeros whatever
        // name was stored before.
        std::memset(m_pItem->m_szName, 0, sizeof m_pItem->m_szName);
        std::memcpy(m_pItem->m_szName, m_strName.GetString(), static_cast<size_t>(m_strName.GetLength()));
    }
    return CPropertyPage::OnKillActive();
}
