/*
 * Shows the items of one I/O block of a device in the document's tag database, keeping only those
 * whose direction matches the view's kind. Fill writes each item's computed address into the item
 * and stores a pointer to the item as the row's data word. Every later action reads the item back
 * through that pointer, edits it in place and marks the document modified. Menu clicks, keys and
 * the command route all end in OnCmdMsg, and item sheets open only through the one process-wide
 * function.
 */
#include "ListViewTag.h"

#include "ChildFrameChan.h"
#include "Commands.h"
#include "ConsoleApp.h"
#include "DocTag.h"
#include "FrameResources.h"
#include "Resource.h"
#include "TagDatabase.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CListViewTag, CListView)

namespace {

// A function-local static shared by every view; it stays empty until SetItemSheetFunction is
// called, and an empty function keeps both sheets closed.
CListViewTag::ItemSheetFunction& SheetHook()
{
    static CListViewTag::ItemSheetFunction s_pfn;
    return s_pfn;
}

// Byte of an item for the offset order: bits count by their byte.
long long ByteOf(const CTagItem& item)
{
    // Type 0 offsets count bits and the others count bytes: a bit at offset 19 gives byte 2, while
    // a word at offset 19 gives 19.
    return item.m_nTagType == 0 ? item.m_dwOffset / 8 : item.m_dwOffset;
}
} // namespace

void CListViewTag::SetItemSheetFunction(ItemSheetFunction pfn)
{
    SheetHook() = std::move(pfn);
}

CListViewTag::CListViewTag()
{
    m_dwListStyle = LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS;
}

CListViewTag::~CListViewTag() = default;

int CListViewTag::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CListView::OnCreate(lpcs) == -1)
        return -1;
    OnInitialUpdate();
    return 0;
}

CDocTag* CListViewTag::GetTagDocument() const
{
    return dynamic_cast<CDocTag*>(GetDocument());
}

void CListViewTag::OnInitialUpdate()
{
    CListCtrl& list = GetListCtrl();
    // Columns already present mean setup has run, so returning here keeps the call from OnCreate
    // and a later framework call from adding duplicate columns.
    if (list.GetHeaderCtrl() && list.GetHeaderCtrl()->GetItemCount() > 0)
        return;
    m_images.Create(IDB_ITEM_LIST, 16, 0, RGB(255, 255, 255));
    list.SetImageList(&m_images, LVSIL_SMALL);
    list.InsertColumn(0, LoadAppString(m_nKind == 0 ? IDS_INPUT_ITEM_NAME : IDS_OUTPUT_ITEM_NAME), LVCFMT_LEFT, 150);
    for (int c = 1; c <= 5; ++c) {
        // The headings of columns 1 to 5 come from string ids 7001 to 7005.
        list.InsertColumn(c, LoadAppString(7000 + c), LVCFMT_LEFT, -1);
        list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    }
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

void CListViewTag::SetKind(int nKind)
{
    m_nKind = nKind;
    std::string strHeading = LoadAppString(m_nKind == 0 ? IDS_INPUT_ITEM_NAME : IDS_OUTPUT_ITEM_NAME).str();
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    // The heading lives in a local string so the pointer given to SetColumn stays valid during the
    // call; the rows are not refilled.
    column.pszText = strHeading.data();
    GetListCtrl().SetColumn(0, &column);
}

void CListViewTag::ShowSelectedItem(const CTreeNode* pNode)
{
    // Only a topic node can pick a block; any other node, or none, falls through to clearing the
    // view.
    const auto* pTopicNode = pNode && pNode->GetType() == CTagTopicNode::NODE_TYPE
                                 ? static_cast<const CTagTopicNode*>(pNode)
                                 : nullptr;
    CDocTag* pDoc = GetTagDocument();
    if (pTopicNode && pDoc) {
        // The node knows its device by number and its block by position.
        for (CTagEquipment* pEquip : pDoc->GetTagDatabase()->SortedEquipments())
            for (size_t i = 0; i < pEquip->m_topics.size(); ++i)
                if (pEquip->m_topics[i].get() == pTopicNode->m_pTopic) {
                    Fill(pEquip->m_hEquip, static_cast<int>(i));
                    Invalidate();
                    return;
                }
    }
    // Reached when the node is not a topic, there is no document, or no device holds the topic;
    // the view then shows no block.
    m_pEquipment = nullptr;
    m_pTopic = nullptr;
    m_nTopicIndex = -1;
    GetListCtrl().DeleteAllItems();
    Invalidate();
}

CString CListViewTag::DataTypeText(const CTagItem& item) const
{
    int nType = std::clamp(item.m_nTagType, 0, 4);
    CString strType = LoadAppString(IDS_TYPE_BIT + static_cast<UINT>(nType));
    // Category 1, or a single element outside category 2, gets the plain text; language 0 joins
    // type and direction with a space, and other languages put the direction first with no space.
    if (item.m_enCategory == 1 || (item.m_dwNbIfArray <= 1 && item.m_enCategory != 2)) {
        CString strDir = LoadAppString(item.m_nIOType == 0 ? IDS_INPUT_WORD : IDS_OUTPUT_WORD);
        CConsoleApp* pApp = AfxGetConsoleApp();
        if (pApp && pApp->GetLanguage() == 0)
            return strType + " " + strDir;
        return strDir + strType;
    }
    // Otherwise the array string is formatted with the count and the type, plural when the count
    // exceeds 1: a count of 4 passes 4 and the type plus "s".
    if (item.m_dwNbIfArray > 1)
        strType += "s";
    return CheckedFormat(LoadAppString(item.m_nIOType == 0 ? IDS_ARRAY_INPUT : IDS_ARRAY_OUTPUT),
                         static_cast<int>(item.m_dwNbIfArray), strType);
}

CString CListViewTag::AddressText(const CString& strRoot, const CTagItem& item, DWORD dwBase, int nAlignment)
{
    // One address unit is 8 bits times the alignment, with an alignment of 0 or less taken as 1;
    // dwBase is added in bits.
    const unsigned long long nUnit = 8ULL * static_cast<unsigned>(nAlignment > 0 ? nAlignment : 1);
    CString str;
    if (item.m_nTagType == 0) {
        unsigned long long n = static_cast<unsigned long long>(dwBase) + item.m_dwOffset;
        // Example with root "%MW" and alignment 2 (unit 16): a bit item at base 0 and offset 35
        // gives "%MW2.3", and a word item at offset 6 gives 48 bits and "%MW3"; either text is cut
        // to 15 characters.
        str.Format("%s%llu.%llu", strRoot.GetString(), n / nUnit, n % nUnit);
    } else {
        unsigned long long n = static_cast<unsigned long long>(dwBase) + 8ULL * item.m_dwOffset;
        str.Format("%s%llu", strRoot.GetString(), n / nUnit);
    }
    return str.Left(15);
}

void CListViewTag::SetRowTexts(int nRow, const CTagItem& item)
{
    CListCtrl& list = GetListCtrl();
    list.SetItemText(nRow, 0, ItemName(item));
    list.SetItemText(nRow, 1, DataTypeText(item));
    CString str;
    const long long nByte = ByteOf(item);
    // Column 2 adds the block's offset within the device to the byte, and column 3 shows the byte
    // alone: a topic offset of 100 and a bit at offset 19 give 102, 2 and bit 3.
    str.Format("%lld", static_cast<long long>(m_dwTopicOffset) + nByte);
    list.SetItemText(nRow, 2, str);
    str.Format("%lld", nByte);
    list.SetItemText(nRow, 3, str);
    if (item.m_nTagType == 0)
        str.Format("%u", static_cast<unsigned>(item.m_dwOffset % 8));
    else
        str.Empty();
    list.SetItemText(nRow, 4, str);
    // The address field holds no terminator when the address fills it, so it is read bounded by
    // its size.
    list.SetItemText(nRow, 5, BoundedText(item.m_szAddress, sizeof item.m_szAddress));
    int nType = std::clamp(item.m_nTagType, 0, 4);
    LVITEM lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = nRow;
    // The icon index is a base of 32, or 37 for category 2, plus the clamped type.
    lv.iImage = (item.m_enCategory == 2 ? 37 : 32) + nType;
    list.SetItem(&lv);
}

void CListViewTag::Fill(TAG_EQUIP_HANDLE hEquip, int nTopic)
{
    CWaitCursor wait;
    // State is cleared first, so a failed lookup leaves the view with no block and an empty list.
    m_pEquipment = nullptr;
    m_pTopic = nullptr;
    m_nTopicIndex = -1;
    CListCtrl& list = GetListCtrl();
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    CDocTag* pDoc = GetTagDocument();
    CTagDatabase* pBase = pDoc ? pDoc->GetTagDatabase() : nullptr;
    CTagEquipment* pEquip = pBase ? pBase->FindEquipment(hEquip) : nullptr;
    if (!pEquip || nTopic < 0 || static_cast<size_t>(nTopic) >= pEquip->m_topics.size()) {
        list.SetRedraw(TRUE);
        ResizeColumns();
        return;
    }
    m_pEquipment = pEquip;
    m_pTopic = pEquip->m_topics[static_cast<size_t>(nTopic)].get();
    m_nTopicIndex = nTopic;
    m_dwBase = 0;
    pBase->GetItemOffset(m_dwBase, m_pTopic, m_nKind);
    m_dwTopicOffset = pBase->GetTopicOffset(m_pEquipment, m_pTopic, m_nKind);
    CConsoleApp* pApp = AfxGetConsoleApp();
    const CString strRoot = pApp ? (m_nKind == 0 ? pApp->GetTpfInParams().InputDataWordRootString
                                                 : pApp->GetTpfInParams().OutputDataWordRootString)
                                 : CString("%MW");
    const int nAlign = pApp ? pApp->GetPlcAlignment() : 2;
    for (CTagItem& item : m_pTopic->m_items) {
        // Items of the other direction and items in edit state 2 get no row.
        if (item.m_nIOType != m_nKind || item.m_nEditState == 2)
            continue;
        CString strAddress = AddressText(strRoot, item, m_dwBase, nAlign);
        // The computed address is stored back into the item itself, zeroed first and cut to the
        // field size.
        std::memset(item.m_szAddress, 0, sizeof item.m_szAddress);
        std::memcpy(item.m_szAddress, strAddress.GetString(),
                    std::min<size_t>(sizeof item.m_szAddress, static_cast<size_t>(strAddress.GetLength())));
        int nRow = list.InsertItem(list.GetItemCount(), "");
        // The row's data word points at the item in the topic's list; every later action reads the
        // item through it.
        list.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(&item));
        SetRowTexts(nRow, item);
    }
    SortRows();
    list.SetRedraw(TRUE);
    ResizeColumns();
    m_nFirstFill = 0;
}

void CListViewTag::ResizeColumns()
{
    CListCtrl& list = GetListCtrl();
    for (int c = 0; c < 6; ++c) {
        list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
        if (list.GetColumnWidth(c) < 10)
            list.SetColumnWidth(c, 10);
    }
    if (auto* pChild = dynamic_cast<CChildFrameChan*>(GetParentFrame()))
        pChild->FitItemPanes();
}

namespace {
int CompareItems(LPARAM l1, LPARAM l2, LPARAM lCode)
{
    const auto* a = reinterpret_cast<const CTagItem*>(l1);
    const auto* b = reinterpret_cast<const CTagItem*>(l2);
    int nCode = static_cast<int>(lCode);
    // Codes from 100 upward sort in descending order by swapping the operands; the code modulo 100
    // picks the key.
    if (nCode >= 100)
        std::swap(a, b);
    switch (nCode % 100) {
    case 8:
    case 9:
        return ItemName(*a).CompareNoCase(ItemName(*b));
    case 7:
        return a->m_nTagType - b->m_nTagType;
    // Offset order compares bytes first, then bit numbers only when both items are bits: a bit at
    // offset 17 and a word at offset 2 share byte 2 and compare equal.
    case 0: {
        long long na = ByteOf(*a), nb = ByteOf(*b);
        if (na != nb)
            return na < nb ? -1 : 1;
        if (a->m_nTagType == 0 && b->m_nTagType == 0)
            return static_cast<int>(a->m_dwOffset % 8) - static_cast<int>(b->m_dwOffset % 8);
        return 0;
    }
    default:
        return 0;
    }
}
} // namespace

void CListViewTag::SortRows()
{
    GetListCtrl().SortItems(CompareItems, static_cast<DWORD_PTR>(m_nSortCode));
}

void CListViewTag::SortByColumn(int nColumn)
{
    // Each header click toggles between two codes: name gives 109 (descending) first and then 8,
    // type toggles 7 and 107, and the offset columns toggle 0 and 100; column 5 keeps the code and
    // re-sorts.
    switch (nColumn) {
    case 0:
        m_nSortCode = m_nSortCode == 109 ? 8 : 109;
        break;
    case 1:
        m_nSortCode = m_nSortCode == 7 ? 107 : 7;
        break;
    case 2:
    case 3:
        m_nSortCode = m_nSortCode == 0 ? 100 : 0;
        break;
    case 4:
        return;
    default:
        break;
    }
    SortRows();
}

BOOL CListViewTag::CanAddItems() const
{
    return m_pEquipment && m_pTopic && (m_pTopic->m_nInputSize != 0 || m_pTopic->m_nOutputSize != 0);
}

BOOL CListViewTag::AnyEditableSelected() const
{
    CListCtrl& list = GetListCtrl();
    for (int r = list.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list.GetNextItem(r, LVNI_SELECTED))
        if (const auto* p = reinterpret_cast<const CTagItem*>(list.GetItemData(r)); p && !p->m_byIsReadOnly)
            return TRUE;
    return FALSE;
}

BOOL CListViewTag::RenameItem(int nRow, const CString& strNameIn)
{
    CListCtrl& list = GetListCtrl();
    auto* pItem = reinterpret_cast<CTagItem*>(list.GetItemData(nRow));
    CDocTag* pDoc = GetTagDocument();
    // An empty name, a row without an item, or a missing document or device refuses the rename
    // without a message.
    if (!pItem || !pDoc || strNameIn.IsEmpty() || !m_pEquipment)
        return FALSE;
    CString strName = strNameIn;
    if (!pDoc->GetTagDatabase()->CheckItemName(strName))
        return FALSE;
    if (pItem->m_byIsReadOnly) {
        AfxMessageBox(LoadAppString(IDS_ITEM_NOT_RENAMED));
        return FALSE;
    }
    // IsItemNameUsed is given all the topics of the device, not just this block.
    if (CTagDatabase::IsItemNameUsed(pItem, strName.GetString(), m_pEquipment->m_topics)) {
        AfxMessageBox(LoadAppString(IDS_ITEM_NAME_USED));
        return FALSE;
    }
    std::memset(pItem->m_szName, 0, sizeof pItem->m_szName);
    std::memcpy(pItem->m_szName, strName.GetString(), std::min<size_t>(32, static_cast<size_t>(strName.GetLength())));
    list.SetItemText(nRow, 0, ItemName(*pItem));
    pDoc->SetTagModified();
    ResizeColumns();
    return TRUE;
}

void CListViewTag::DeleteItems()
{
    CListCtrl& list = GetListCtrl();
    if (list.GetSelectedCount() == 0 || !m_pTopic)
        return;
    if (AfxMessageBox(LoadAppString(IDS_DELETE_ITEMS), MB_YESNO) != IDYES)
        return;
    CWaitCursor wait;
    int nKept = 0;
    int nLastDeleted = -1;
    // Walking from the last row upward keeps the indexes of the rows still to visit unchanged as
    // rows are deleted.
    for (int r = list.GetItemCount() - 1; r >= 0; --r) {
        if (!(list.GetItemState(r, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        auto* pItem = reinterpret_cast<CTagItem*>(list.GetItemData(r));
        if (pItem && pItem->m_byIsReadOnly) {
            ++nKept;
            continue;
        }
        // The row is deleted before its item is erased, since the row's data word points at that
        // item.
        list.DeleteItem(r);
        nLastDeleted = r;
        m_pTopic->m_items.remove_if([pItem](const CTagItem& i) { return &i == pItem; });
    }
    if (nKept > 0)
        AfxMessageBox(LoadAppString(IDS_ITEMS_NOT_DELETED), MB_OK | MB_ICONINFORMATION);
    if (CDocTag* pDoc = GetTagDocument())
        pDoc->SetTagModified();
    ResizeColumns();
    // The loop runs downward, so nLastDeleted is the lowest deleted row: deleting rows 3 and 5
    // selects row 2, and deleting row 0 selects the new row 0 if any rows remain.
    int nSelect = nLastDeleted > 0 ? nLastDeleted - 1 : 0;
    if (nSelect < list.GetItemCount())
        list.SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
}

void CListViewTag::ShowProperties()
{
    CListCtrl& list = GetListCtrl();
    int nRow = list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0 || !SheetHook())
        return;
    auto* pItem = reinterpret_cast<CTagItem*>(list.GetItemData(nRow));
    int nResult = SheetHook()(*this, pItem, FALSE);
    if (nResult == IDCANCEL || nResult == 2)
        return;
    if (CDocTag* pDoc = GetTagDocument())
        pDoc->SetTagModified();
    SetRowTexts(nRow, *pItem);
    ResizeColumns();
}

void CListViewTag::AddItems()
{
    if (!CanAddItems() || !SheetHook())
        return;
    // In add mode the sheet gets no item; only IDOK marks the document, but the lists are refilled
    // whatever the result.
    if (SheetHook()(*this, nullptr, TRUE) == IDOK)
        if (CDocTag* pDoc = GetTagDocument())
            pDoc->SetTagModified();
    if (!m_pEquipment)
        return;
    // The sheet defines inputs and outputs: both lists of the frame show the block again.
    const TAG_EQUIP_HANDLE hEquip = m_pEquipment->m_hEquip;
    const int nTopic = m_nTopicIndex;
    if (auto* pChild = dynamic_cast<CChildFrameChan*>(GetParentFrame()))
        for (CListViewTag* pView : {pChild->GetUpperList(), pChild->GetLowerList()})
            if (pView && pView != this)
                pView->Fill(hEquip, nTopic);
    // hEquip and nTopic are copies because Fill starts by clearing m_pEquipment and m_nTopicIndex;
    // this view is refilled last.
    Fill(hEquip, nTopic);
}

BOOL CListViewTag::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    switch (pHdr->code) {
    case LVN_COLUMNCLICK:
        SortByColumn(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return TRUE;
    case LVN_ENDLABELEDIT: {
        const auto* pInfo = reinterpret_cast<const NMLVDISPINFO*>(lParam);
        *pResult = FALSE;
        if (pInfo->item.pszText)
            RenameItem(pInfo->item.iItem, pInfo->item.pszText);
        return TRUE;
    }
    case NM_DBLCLK:
        ShowProperties();
        return TRUE;
    case NM_RCLICK: {
        CMenu menu;
        if (!menu.LoadMenu(IDR_MENU_ITEMS) || !menu.GetSubMenu(0))
            return TRUE;
        CMenu* pPopup = menu.GetSubMenu(0);
        pPopup->EnableMenuItem(ID_ITEM_PROPERTIES, GetListCtrl().GetSelectedCount() ? MF_ENABLED : MF_GRAYED);
        pPopup->EnableMenuItem(ID_ITEM_DELETE, AnyEditableSelected() ? MF_ENABLED : MF_GRAYED);
        pPopup->EnableMenuItem(ID_ITEM_RENAME, AnyEditableSelected() ? MF_ENABLED : MF_GRAYED);
        pPopup->EnableMenuItem(ID_ITEM_ADD, CanAddItems() ? MF_ENABLED : MF_GRAYED);
        CPoint pt;
        GetCursorPos(&pt);
        // With TPM_RETURNCMD the choice comes back as the return value (0 when the menu is
        // dismissed) and goes through OnCmdMsg like any other command.
        UINT nCmd = pPopup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, this);
        if (nCmd)
            OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
        return TRUE;
    }
    default:
        return CListView::OnNotify(wParam, lParam, pResult);
    }
}

BOOL CListViewTag::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    BOOL bEnabled = FALSE;
    CListCtrl& list = GetListCtrl();
    // Only these five commands are handled here; any other returns FALSE so the command route goes
    // on.
    switch (nID) {
    case ID_ITEM_PROPERTIES:
        bEnabled = list.GetSelectedCount() > 0;
        break;
    case ID_ITEM_RENAME:
    case ID_ITEM_DELETE:
        bEnabled = AnyEditableSelected();
        break;
    case ID_ITEM_ADD:
        bEnabled = CanAddItems();
        break;
    case ID_EDIT_SELECT_ALL:
        bEnabled = TRUE;
        break;
    default:
        return FALSE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        static_cast<CCmdUI*>(pExtra)->Enable(bEnabled);
        return TRUE;
    }
    // A non-null handler info is a probe for a handler and is answered TRUE without acting; a
    // disabled command is swallowed without acting.
    if (pHandlerInfo || !bEnabled)
        return TRUE;
    switch (nID) {
    case ID_ITEM_PROPERTIES:
        ShowProperties();
        break;
    case ID_ITEM_RENAME:
        if (list.GetSelectedCount() == 1)
            list.EditLabel(list.GetNextItem(-1, LVNI_SELECTED));
        break;
    case ID_ITEM_DELETE:
        DeleteItems();
        break;
    case ID_ITEM_ADD:
        AddItems();
        break;
    default:
        for (int r = 0; r < list.GetItemCount(); ++r)
            list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
        break;
    }
    return TRUE;
}

BOOL CListViewTag::PreTranslateMessage(MSG* pMsg)
{
    // Keys are taken only in the list itself and not while a label edit box is open, so typing in
    // the edit box is unaffected; a mapped key is consumed even when its command is disabled.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetListCtrl().GetSafeHwnd() && !GetListCtrl().GetEditControl()) {
        UINT nCmd = 0;
        switch (pMsg->wParam) {
        case VK_SPACE: nCmd = ID_ITEM_PROPERTIES; break;
        case VK_F2: nCmd = ID_ITEM_RENAME; break;
        case VK_DELETE: nCmd = ID_ITEM_DELETE; break;
        case VK_INSERT: nCmd = ID_ITEM_ADD; break;
        default: break;
        }
        if (nCmd) {
            OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
            return TRUE;
        }
    }
    return CListView::PreTranslateMessage(pMsg);
}
