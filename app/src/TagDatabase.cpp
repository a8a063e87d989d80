/*
 * Keeps the item database of one board and channel. Equipments are held in a string-keyed map by
 * handle; each owns ordered topics, and each topic owns items with offsets. A declaration pass
 * (ModuleBegin, AddTopic per topic, InsertItem per item, then ModuleEnd) builds or updates an
 * equipment and its tree nodes, trims surplus topics, copies items between equipments and shifts
 * items when rack modules move. SaveConfTag writes the pair through m_writer to temporary names
 * before moving it in place; LoadConfTag reads it back through m_reader. Host values come from
 * m_links callbacks when set, otherwise from the console application.
 */
#include "TagDatabase.h"

#include "ConsoleResources.h"
#include "ExportResources.h"
#include "Resource.h"
#include "XsyExport.h"
#include "platform/DiskFull.h"
#include "platform/File.h"
#include "platform/SaveTransaction.h"
#include <ctime>

#include "AccessDLL.h"
#include "ConsoleApp.h"
#include "TagResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/TreeCtrl.h"
#include "vantor/OutputInfoInterface.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

// Message sink used by Warn, which checks it for null.
extern COutputInfoInterface* g_pOutputInfo;

namespace {

// Base of the item file names: "<folder>ConfTag<board>_<channel>.Bin" and ".Def".
const char kBase[] = "ConfTag";
// Highest board number IsDeviceNameUsed looks at.
constexpr int MAX_BOARDS = 8;
// Channel count used when no callback gives a board's channel count.
constexpr int MAX_CHANNELS = 10;
// A name or root read from the item files must fit the item record's name field.
constexpr size_t NAME_FIELD = sizeof(CTagItem::m_szName);

// ASCII ranges only, so the result does not depend on the locale as isalpha's can.
bool IsAsciiLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool IsAsciiDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool IsNameChar(char ch)
{
    return IsAsciiLetter(ch) || IsAsciiDigit(ch) || ch == '_';
}

// Upper-case copy used as a case-insensitive key in name sets; a null pointer gives "".
std::string Upper(const char* psz)
{
    std::string str(psz ? psz : "");
    for (char& ch : str) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return str;
}

// Keeps at most 32 characters and zero-fills the rest, so the field is always terminated. A
// 40-character name keeps its first 32.
void CopyName(char (&szDest)[33], const CString& strName)
{
    size_t nLength = std::min<size_t>(static_cast<size_t>(strName.GetLength()), sizeof szDest - 1);
    std::memcpy(szDest, strName.GetString(), nLength);
    std::memset(szDest + nLength, 0, sizeof szDest - nLength);
}

// Header bits before the first slot of a rack-optimised connection.
long long RackHeader(BOOL bOutput, int nSlotSize)
{
    // Header bits are 64 for 8-bit slots, 32 for 16-bit slots on input, and 0 otherwise.
    if (nSlotSize == 8) return 64;
    if (nSlotSize == 16 && !bOutput) return 32;
    return 0;
}

long long RackSlot(const CTagROModule& module)
{
    // Slots of size 16 count from 1, so their index is one less.
    return module.m_nSlotSize == 16 ? module.m_nSlot - 1 : module.m_nSlot;
}

long long RackStart(BOOL bOutput, const CTagROModule& module)
{
    // Bit where a module's slot area begins. For input with slot size 16 and slot 3: 32 + 2 × 16 =
    // 64. For output with slot size 8 and slot 2: 64 + 2 × 8 = 80.
    return RackHeader(bOutput, module.m_nSlotSize) + RackSlot(module) * module.m_nSlotSize;
}

unsigned long long ItemStart(const CTagItem& item)
{
    // Type 0 offsets are already in bits; other types are in bytes. A type 2 item at offset 4
    // starts at bit 32.
    return item.m_nTagType == 0 ? item.m_dwOffset : static_cast<unsigned long long>(item.m_dwOffset) * 8;
}

} // namespace

CTagDatabase::CTagDatabase() = default;

CTagDatabase::~CTagDatabase()
{
    // Deletes every equipment in the current map, including a map supplied through
    // SetEquipmentMap.
    RemoveAllEquipments();
}

void CTagDatabase::SetEquipmentMap(CMapStringToPtr* pMap)
{
    // Null returns to the database's own map; equipments already in another map stay there.
    m_pMap = pMap ? pMap : &m_ownMap;
}

CString CTagDatabase::EquipmentKey(TAG_EQUIP_HANDLE hEquip)
{
    // The handle is pointer-sized: every digit is kept.
    return CString("hEquip " + std::to_string(static_cast<unsigned long long>(hEquip)));
}

CTagEquipment* CTagDatabase::FindEquipment(TAG_EQUIP_HANDLE hEquip) const
{
    void* p = nullptr;
    return m_pMap->Lookup(EquipmentKey(hEquip), p) ? static_cast<CTagEquipment*>(p) : nullptr;
}

// Device-number order. stable_sort keeps the map's own iteration order among equal numbers.
std::vector<CTagEquipment*> CTagDatabase::SortedEquipments() const
{
    std::vector<CTagEquipment*> list;
    list.reserve(static_cast<size_t>(m_pMap->GetCount()));
    for (POSITION pos = m_pMap->GetStartPosition(); pos;) {
        CString strKey;
        void* p = nullptr;
        m_pMap->GetNextAssoc(pos, strKey, p);
        list.push_back(static_cast<CTagEquipment*>(p));
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const CTagEquipment* a, const CTagEquipment* b) { return a->m_nEquip < b->m_nEquip; });
    return list;
}

void CTagDatabase::Warn(const CString& strText, int nLevel)
{
    // Without a sink the message is dropped.
    if (g_pOutputInfo) g_pOutputInfo->WriteMessage(strText, nLevel);
}

void CTagDatabase::Box(const CString& strText)
{
    AfxMessageBox(strText, MB_OK);
}

WORD CTagDatabase::Protocol() const
{
    // A callback wins, then the application; with neither the protocol is 0.
    if (m_links.getProtocol) return m_links.getProtocol();
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp ? pApp->GetCurrentProtocol() : 0;
}

CString CTagDatabase::ConfigFolder() const
{
    // Callback text is used as given. The application's folder gets a "/" added, and the fallback
    // is "./".
    if (m_links.getConfigFolder) return m_links.getConfigFolder();
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (pApp && pApp->GetConfigDirectory()[0]) return CString(pApp->GetConfigDirectory()) + "/";
    return CString("./");
}

BYTE CTagDatabase::Alignment() const
{
    DWORD dwOut = 0, dwIn = 0, dwMax = 0;
    BYTE byAlign = 2;
    if (m_links.getLimits) {
        m_links.getLimits(dwOut, dwIn, dwMax, byAlign);
    } else if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        pApp->GetChannelLimits(dwOut, dwIn, byAlign);
    }
    // Alignment in bytes; 0 becomes 1 so rounding by it stays defined. Without a source it stays
    // 2.
    return byAlign ? byAlign : 1;
}

// ---------------------------------------------------------------- tree nodes

BOOL CTagDatabase::IsOwnNode(DWORD_PTR dwItemData) const
{
    // Only nodes this database inserted are dereferenced. Item data that other code put in the
    // tree is never treated as a node.
    return m_ownNodes.count(reinterpret_cast<const CTreeNode*>(dwItemData)) != 0;
}

// Text for items inserted with LPSTR_TEXTCALLBACK. An equipment node shows the folder text plus
// the device name; a topic at position 7 shows "Position: 007  " plus its name.
CString CTagDatabase::GetNodeText(DWORD_PTR dwItemData) const
{
    if (!IsOwnNode(dwItemData)) return CString();
    const CTreeNode* pNode = reinterpret_cast<const CTreeNode*>(dwItemData);
    if (pNode->GetType() == CTagEquipmentNode::NODE_TYPE) {
        const CTagEquipment* pEquipment = static_cast<const CTagEquipmentNode*>(pNode)->GetEquipment();
        return LoadTagString(IDS_TAG_FOLDER_TEXT) + (pEquipment ? pEquipment->m_strName : CString());
    }
    const CTagTopicNode* pTopicNode = static_cast<const CTagTopicNode*>(pNode);
    return CheckedFormat("Position: %03d  ", pTopicNode->m_nPosition) +
           (pTopicNode->m_pTopic ? pTopicNode->m_pTopic->m_strName : CString());
}

HTREEITEM CTagDatabase::InsertNode(CTreeNode* pNode, HTREEITEM hParent, int nImage)
{
    // With no tree or parent nothing is inserted, and the node is not registered.
    if (!m_pTree || !hParent) return nullptr;
    HTREEITEM hItem = m_pTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                                          nImage, nImage, 0, 0, reinterpret_cast<LPARAM>(pNode), hParent, TVI_SORT);
    // Registered only when the tree accepted the item, so IsOwnNode never vouches for a node
    // without one.
    if (hItem) m_ownNodes.insert(pNode);
    return hItem;
}

void CTagDatabase::DeleteOwnBranch(HTREEITEM hItem)
{
    // Children first, so a parent still knows them while they go.
    for (HTREEITEM hChild = m_pTree->GetChildItem(hItem); hChild;) {
        HTREEITEM hNext = m_pTree->GetNextSiblingItem(hChild);
        DeleteOwnBranch(hChild);
        hChild = hNext;
    }
    // Only own topic and equipment items are deleted; any other item stays, after its children
    // were visited.
    DWORD_PTR dwData = m_pTree->GetItemData(hItem);
    if (IsOwnNode(dwData)) {
        WORD wType = reinterpret_cast<const CTreeNode*>(dwData)->GetType();
        if (wType == CTagTopicNode::NODE_TYPE || wType == CTagEquipmentNode::NODE_TYPE) m_pTree->DeleteItem(hItem);
    }
}

// ---------------------------------------------------------------- declarations

void CTagDatabase::ModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage)
{
    // Per-pass state that AddTopic, InsertItem and ModuleEnd rely on; each pass starts at topic
    // position 0.
    m_hCurEquip = hEquip;
    m_nCurEquip = nEquip;
    m_nCopyFrom = nCopyFrom;
    m_nTopicCount = 0;
    m_wRootCounter = 0;
    m_pFirstTopic = nullptr;
    m_pCurTopic = nullptr;
    const CString strKey = EquipmentKey(hEquip);
    HTREEITEM hHandle = reinterpret_cast<HTREEITEM>(hEquip);

    // A device number of -1 means the equipment is removed: first its tree branch under the
    // handle, then its map entry and object.
    if (nEquip == -1) {
        if (m_pTree && m_pTree->IsItem(hHandle)) {
            if (HTREEITEM hFirst = m_pTree->GetChildItem(hHandle)) DeleteOwnBranch(hFirst);
        }
        void* p = nullptr;
        if (m_pMap->Lookup(strKey, p) && p == m_pCurEquip) m_pCurEquip = nullptr;
        RemoveEquipment(strKey);
        m_hEquipFolder = nullptr;
        return;
    }

    CTagEquipment* pEquipment = FindEquipment(hEquip);
    // A known handle only gets its number and active flag updated; topics and name stay.
    if (pEquipment) {
        pEquipment->m_nEquip = nEquip;
        pEquipment->m_bActif = bActif;
    } else {
        auto pNew = std::make_unique<CTagEquipment>();
        pNew->m_hEquip = hEquip;
        pNew->m_nEquip = nEquip;
        pNew->m_bActif = bActif;
        pNew->m_strKey = strKey;
        // A new equipment takes the name of any equipment with the same device number, otherwise a
        // default name.
        for (POSITION pos = m_pMap->GetStartPosition(); pos;) {
            CString strOther;
            void* p = nullptr;
            m_pMap->GetNextAssoc(pos, strOther, p);
            if (static_cast<CTagEquipment*>(p)->m_nEquip == nEquip) {
                pNew->m_strName = static_cast<CTagEquipment*>(p)->m_strName;
                break;
            }
        }
        if (pNew->m_strName.IsEmpty()) GetDefaultEquipmentName(pNew->m_strName, nEquip);
        pEquipment = pNew.release();
        // The map holds the raw pointer; RemoveEquipment deletes it.
        m_pMap->SetAt(strKey, pEquipment);
    }
    m_pCurEquip = pEquipment;

    m_hEquipFolder = nullptr;
    // An own equipment node already first under the handle is reused. Otherwise the equipment's
    // node is created once and inserted.
    if (m_pTree && m_pTree->IsItem(hHandle)) {
        HTREEITEM hChild = m_pTree->GetChildItem(hHandle);
        DWORD_PTR dwData = hChild ? m_pTree->GetItemData(hChild) : 0;
        if (hChild && IsOwnNode(dwData) &&
            reinterpret_cast<const CTreeNode*>(dwData)->GetType() == CTagEquipmentNode::NODE_TYPE) {
            m_hEquipFolder = hChild;
        } else {
            if (!pEquipment->m_pNode) pEquipment->m_pNode = std::make_unique<CTagEquipmentNode>(pEquipment);
            m_hEquipFolder = InsertNode(pEquipment->m_pNode.get(), hHandle, nImage);
        }
    }
}

// Tries the base plus LetterSuffix(counter), skipping roots already used by the current
// equipment's topics. The counter carries on across calls in a pass, so successive new topics get
// "A", "B" and so on; ModuleBegin and ModuleEnd reset it to 0.
CString CTagDatabase::DefaultRoot()
{
    const CString strBase = LoadTagString(IDS_TAG_ROOT_BASE);
    CString strCandidate;
    while (m_wRootCounter < NAME_CANDIDATES) {
        strCandidate = strBase + LetterSuffix(m_wRootCounter++);
        bool bUsed = false;
        if (m_pCurEquip) {
            for (const auto& pTopic : m_pCurEquip->m_topics) {
                if (pTopic->m_strRoot == strCandidate) {
                    bUsed = true;
                    break;
                }
            }
        }
        if (!bUsed) return strCandidate;
    }
    // Every candidate taken: the last one is used as it is.
    return strCandidate.IsEmpty() ? strBase + LetterSuffix(NAME_CANDIDATES - 1) : strCandidate;
}

// m_nTopicCount is the position this call's topic must take. The topic is found by key or created,
// then put at that index, and whatever was there moves to the end. Topics past the last declared
// position are removed by ModuleEnd.
void CTagDatabase::AddTopic(const char* pszName, int nImage, const char* pszKey, int nInputSize, int nOutputSize)
{
    if (m_nCurEquip == -1 || !m_pCurEquip) return;
    CTagEquipment& equipment = *m_pCurEquip;
    auto& topics = equipment.m_topics;
    const size_t nAt = static_cast<size_t>(m_nTopicCount);
    int nFound = -1;
    CTagTopic* pTopic = equipment.FindTopic(pszKey ? pszKey : "", &nFound);

    if (!pTopic) {
        auto pNew = std::make_unique<CTagTopic>();
        pNew->m_strRoot = DefaultRoot();
        pNew->m_strName = pszName;
        pNew->m_strKey = pszKey;
        // Negative sizes are stored as 0.
        pNew->m_nInputSize = std::max(nInputSize, 0);
        pNew->m_nOutputSize = std::max(nOutputSize, 0);
        pNew->m_nImage = nImage;
        if (m_pTree) {
            pNew->m_pNode = std::make_unique<CTagTopicNode>();
            pNew->m_pNode->m_nEquip = m_nCurEquip;
            pNew->m_pNode->m_nPosition = m_nTopicCount;
            pNew->m_pNode->m_pTopic = pNew.get();
            pNew->m_hItem = InsertNode(pNew->m_pNode.get(), m_hEquipFolder, nImage);
            if (!pNew->m_hItem) {
                // No tree item for it: the position is used up, the topic is not kept.
                ++m_nTopicCount;
                m_pCurTopic = nullptr;
                return;
            }
        }
        pTopic = pNew.get();
        // With topics [T0, T1, T2] and position 1, a new N gives [T0, N, T2, T1].
        if (nAt < topics.size()) {
            std::unique_ptr<CTagTopic> pMoved = std::move(topics[nAt]);
            topics[nAt] = std::move(pNew);
            topics.push_back(std::move(pMoved));
        } else {
            topics.push_back(std::move(pNew));
        }
    } else {
        if (pTopic->m_pNode) pTopic->m_pNode->m_nEquip = m_nCurEquip;
        // Compared with the given sizes before they are clamped at 0.
        BOOL bSmaller = nInputSize < pTopic->m_nInputSize || nOutputSize < pTopic->m_nOutputSize;
        pTopic->m_nInputSize = std::max(nInputSize, 0);
        pTopic->m_nOutputSize = std::max(nOutputSize, 0);
        if (bSmaller) {
            // Under PROTOCOL_ETHERNET_IP a rack-optimised answer keeps the items. The callback
            // decides when set; otherwise the access DLL decides. Any other case prunes items that
            // no longer fit the smaller sizes.
            BOOL bKeep = Protocol() == PROTOCOL_ETHERNET_IP && m_links.isRackOptimisedTopicSize &&
                         m_links.isRackOptimisedTopicSize();
            if (!bKeep && !m_links.isRackOptimisedTopicSize && Protocol() == PROTOCOL_ETHERNET_IP) {
                CConsoleApp* pApp = AfxGetConsoleApp();
                CAccessDLL* pDll = pApp ? pApp->GetAccessDLL() : nullptr;
                bKeep = pDll && pDll->UserConfigIsROTS();
            }
            if (!bKeep) PruneTopic(*pTopic);
        }
        // Moves the found topic to the position. With [A, B, C], C found at 2 and position 0: the
        // erase gives [A, B], C takes index 0, and A goes to the end: [C, B, A].
        if (nFound != m_nTopicCount) {
            std::unique_ptr<CTagTopic> pOwn = std::move(topics[static_cast<size_t>(nFound)]);
            topics.erase(topics.begin() + nFound);
            if (nAt < topics.size()) {
                std::unique_ptr<CTagTopic> pMoved = std::move(topics[nAt]);
                topics[nAt] = std::move(pOwn);
                topics.push_back(std::move(pMoved));
            } else {
                topics.push_back(std::move(pOwn));
            }
        }
        if (pTopic->m_pNode) pTopic->m_pNode->m_nPosition = m_nTopicCount;
        // The name is replaced only when the given name is not already contained in the current
        // one.
        if (pszName && !std::strstr(pTopic->m_strName.GetString(), pszName)) pTopic->m_strName = pszName;
    }
    m_pCurTopic = pTopic;
    ++m_nTopicCount;
    // The first topic of the pass is the one UpdateRackModules adjusts.
    if (!m_pFirstTopic) m_pFirstTopic = pTopic;
}

void CTagDatabase::RemoveTopicAt(CTagEquipment& equipment, size_t nIndex)
{
    // Pointers to the topic are cleared, and its tree item and node registration removed, before
    // the erase destroys it.
    CTagTopic* pTopic = equipment.m_topics[nIndex].get();
    if (pTopic == m_pCurTopic) m_pCurTopic = nullptr;
    if (pTopic == m_pFirstTopic) m_pFirstTopic = nullptr;
    if (m_pTree && pTopic->m_hItem && m_pTree->IsItem(pTopic->m_hItem)) m_pTree->DeleteItem(pTopic->m_hItem);
    if (pTopic->m_pNode) m_ownNodes.erase(pTopic->m_pNode.get());
    equipment.m_topics.erase(equipment.m_topics.begin() + static_cast<long>(nIndex));
}

void CTagDatabase::ModuleEnd()
{
    m_wRootCounter = 0;
    if (m_nCurEquip == -1 || !m_pCurEquip) {
        m_pFirstTopic = nullptr;
        return;
    }
    m_hCurEquip = 0;
    CTagEquipment& equipment = *m_pCurEquip;
    // Topics beyond those declared in this pass are removed from the end.
    while (equipment.m_topics.size() > static_cast<size_t>(m_nTopicCount))
        RemoveTopicAt(equipment, equipment.m_topics.size() - 1);

    // The source is another equipment (a different key) whose device number is m_nCopyFrom. Its
    // items go into this equipment's topics with the same key and are then cut to their sizes.
    if (m_nCopyFrom != -1) {
        CTagEquipment* pSource = nullptr;
        for (POSITION pos = m_pMap->GetStartPosition(); pos && !pSource;) {
            CString strKey;
            void* p = nullptr;
            m_pMap->GetNextAssoc(pos, strKey, p);
            auto* pOther = static_cast<CTagEquipment*>(p);
            if (pOther->m_strKey != equipment.m_strKey && pOther->m_nEquip == m_nCopyFrom) pSource = pOther;
        }
        if (pSource) {
            for (const auto& pFrom : pSource->m_topics) {
                for (const auto& pTo : equipment.m_topics) {
                    if (pTo->m_strKey != pFrom->m_strKey) continue;
                    for (const CTagItem& item : pFrom->m_items) InsertByType(*pTo, item);
                    PruneTopic(*pTo);
                }
            }
        }
    }
    UpdateRackModules();
    m_pFirstTopic = nullptr;
}

// ---------------------------------------------------------------- items

unsigned long long CTagDatabase::ItemBits(const CTagItem& item)
{
    // Bits for types 0 to 4; any other type has 0. Any category but 1 multiplies by the array
    // count, so a type 2 array of 5 takes 80 bits.
    static const unsigned kBits[] = {1, 8, 16, 32, 32};
    if (item.m_nTagType < 0 || item.m_nTagType > 4) return 0;
    unsigned long long nBits = kBits[item.m_nTagType];
    if (item.m_enCategory != 1) nBits *= item.m_dwNbIfArray;
    return nBits;
}

void CTagDatabase::InsertByType(CTagTopic& topic, const CTagItem& item)
{
    // The item goes right after the first item whose type is at least its own, or at the front
    // when there is none.
    auto it = std::find_if(topic.m_items.begin(), topic.m_items.end(),
                           [&](const CTagItem& other) { return other.m_nTagType >= item.m_nTagType; });
    if (it == topic.m_items.end()) {
        topic.m_items.push_front(item);
    } else {
        topic.m_items.insert(std::next(it), item);
    }
}

int CTagDatabase::InsertItem(CTagItem* pItem, const char* pszKey)
{
    // While items are disabled, or during a copy pass, every item is accepted and not stored.
    if (!m_bItemsEnabled || m_nCopyFrom != -1) return TAG_INSERT_OK;
    if (m_nCurEquip == -1 || !m_pCurEquip) return TAG_INSERT_NO_EQUIPMENT;
    CTagTopic* pTopic = pszKey ? m_pCurEquip->FindTopic(pszKey) : m_pCurTopic;
    if (!pTopic) return TAG_INSERT_NO_TOPIC;
    if (!pItem) return TAG_INSERT_BAD_CATEGORY;
    // Type 6 is accepted and not stored.
    if (pItem->m_nTagType == 6) return TAG_INSERT_OK;
    // An unknown type code has no size: it cannot fit anywhere.
    if (pItem->m_nTagType < 0 || pItem->m_nTagType > 4) return TAG_INSERT_DOES_NOT_FIT;
    unsigned long long nBits = ItemBits(*pItem);
    unsigned long long nSize = static_cast<unsigned long long>(std::max(pTopic->GetSize(pItem->m_nIOType != 0), 0));
    // The fit is checked in bits while the offset is still in bits. A 32-bit item at bit 40 in a
    // 64-bit topic ends at 72 and does not fit.
    if (pItem->m_dwOffset + nBits > nSize) return TAG_INSERT_DOES_NOT_FIT;
    // Non-bit items keep a byte offset from here on: bit 32 becomes byte 4.
    if (pItem->m_nTagType != 0) pItem->m_dwOffset /= 8;
    if (pItem->m_enCategory != 1 && pItem->m_enCategory != 2) return TAG_INSERT_BAD_CATEGORY;
    // An array without elements is no item either.
    if (pItem->m_enCategory == 2 && pItem->m_dwNbIfArray == 0) return TAG_INSERT_BAD_CATEGORY;

    // The name is normalised and refused if it holds "Padding". It is then made unique over the
    // whole equipment, not only this topic.
    const CString strGiven = ItemName(*pItem);
    CString strName = strGiven;
    if (!NormalizeItemName(strName, TRUE)) {
        Warn(CheckedFormat(LoadTagString(IDS_TAG_INVALID_ITEM_NAME), strGiven), 1);
        return TAG_INSERT_BAD_NAME;
    }
    strName = MakeItemNameUnique(*m_pCurEquip, strName);
    CopyName(pItem->m_szName, strName);
    // The stored copy starts with edit state 0; the caller's item keeps its own state but gets the
    // new name and byte offset.
    CTagItem stored = *pItem;
    stored.m_nEditState = 0;
    InsertByType(*pTopic, stored);
    return TAG_INSERT_OK;
}

CString CTagDatabase::LetterSuffix(unsigned nIndex)
{
    // The last letter counts from "A", and the letters before it count from 1. 0 gives "A", 25
    // "Z", 26 "AA", 51 "AZ" and 52 "BA".
    unsigned d1 = nIndex / 676, d2 = (nIndex / 26) % 26, d3 = nIndex % 26;
    CString str;
    if (d1 > 0) str += static_cast<char>('A' + d1 - 1);
    if (d2 > 0) str += static_cast<char>('A' + d2 - 1);
    str += static_cast<char>('A' + d3);
    return str;
}

// Worked example: "1 Temp--val_" becomes "1_Temp__val_", loses its trailing "_", has its runs of
// "_" collapsed to "1_Temp_val", and a leading digit becomes "A": "A_Temp_val". A result that ends
// up empty is refused.
BOOL CTagDatabase::NormalizeItemName(CString& strName, BOOL bRefusePadding)
{
    if (bRefusePadding && strName.Find("Padding") >= 0) return FALSE;
    std::string str(strName.GetString());
    for (char& ch : str) {
        if (!IsAsciiLetter(ch) && !IsAsciiDigit(ch)) ch = '_';
    }
    // The cut happens before trailing underscores are trimmed, so the result can be shorter than
    // MAX_ITEM_NAME.
    if (str.size() > static_cast<size_t>(MAX_ITEM_NAME)) str.resize(MAX_ITEM_NAME);
    while (!str.empty() && str.back() == '_') str.pop_back();
    std::string out;
    for (char ch : str) {
        if (ch == '_' && !out.empty() && out.back() == '_') continue;
        out += ch;
    }
    if (out.empty()) return FALSE;
    if (IsAsciiDigit(out[0])) out[0] = 'A';
    strName = CString(out);
    return TRUE;
}

BOOL CTagDatabase::IsItemNameUsed(const CTagItem* pExcluded, const char* pszName,
                                  const std::vector<std::unique_ptr<CTagTopic>>& topics)
{
    CString strName(pszName);
    for (const auto& pTopic : topics) {
        for (const CTagItem& item : pTopic->m_items) {
            // Case-insensitive; the excluded item is skipped by address, not by name.
            if (&item != pExcluded && strName.CompareNoCase(ItemName(item)) == 0) return TRUE;
        }
    }
    return FALSE;
}

CString CTagDatabase::MakeItemNameUnique(const CTagEquipment& equipment, const CString& strName,
                                         const CTagItem* pExcluded)
{
    return MakeItemNameUnique(UsedItemNames(equipment, pExcluded), strName);
}

std::unordered_set<std::string> CTagDatabase::UsedItemNames(const CTagEquipment& equipment, const CTagItem* pExcluded)
{
    // One pass over the equipment's names, then each candidate is a set look-up.
    std::unordered_set<std::string> used;
    for (const auto& pTopic : equipment.m_topics) {
        for (const CTagItem& item : pTopic->m_items) {
            // Names are stored upper-cased so look-ups ignore case.
            if (&item != pExcluded) used.insert(Upper(ItemName(item)));
        }
    }
    return used;
}

CString CTagDatabase::MakeItemNameUnique(const std::unordered_set<std::string>& used, const CString& strName)
{
    // Tries the name, then suffixes "A", "B" and so on, cutting the name so name and suffix stay
    // within MAX_ITEM_NAME. With "Temp" taken, the result is "TempA". When every candidate is
    // taken, the name comes back unchanged.
    if (!used.count(Upper(strName))) return strName;
    for (unsigned n = 0; n < static_cast<unsigned>(NAME_CANDIDATES); ++n) {
        CString strSuffix = LetterSuffix(n);
        CString strCandidate = strName.Left(MAX_ITEM_NAME - strSuffix.GetLength()) + strSuffix;
        if (!used.count(Upper(strCandidate))) return strCandidate;
    }
    return strName;
}

void CTagDatabase::SetTagNameRoot(const char* pszRoot, int bRename)
{
    // Only the current topic, and only when it already has a root.
    if (!m_pCurTopic || m_pCurTopic->m_strRoot.IsEmpty() || !pszRoot) return;
    const CString strOld = m_pCurTopic->m_strRoot;
    m_pCurTopic->m_strRoot = pszRoot;
    if (!bRename) return;
    // Items whose names start with the old root, case-sensitively, get the new root instead. With
    // old "Root" and new "Pump", "RootA_1" becomes "PumpA_1", cut to MAX_ITEM_NAME.
    for (CTagItem& item : m_pCurTopic->m_items) {
        CString strName = ItemName(item);
        if (std::strncmp(strName.GetString(), strOld.GetString(), static_cast<size_t>(strOld.GetLength())) != 0)
            continue;
        CString strNew = CString(pszRoot) + strName.Mid(strOld.GetLength());
        CopyName(item.m_szName, strNew.Left(MAX_ITEM_NAME));
    }
}

void CTagDatabase::RemoveAllItems()
{
    // Only the current topic's items are cleared.
    if (m_pCurTopic) m_pCurTopic->m_items.clear();
}

void CTagDatabase::PruneTopic(CTagTopic& topic)
{
    for (auto it = topic.m_items.begin(); it != topic.m_items.end();) {
        // End bit compared with the item's direction size. In a 16-bit topic, a bit item at offset
        // 15 ends at 16 and stays, while one at offset 16 ends at 17 and is dropped with a
        // warning.
        unsigned long long nEnd = ItemStart(*it) + ItemBits(*it);
        if (nEnd > static_cast<unsigned long long>(std::max(topic.GetSize(it->m_nIOType != 0), 0))) {
            Warn(CheckedFormat(LoadTagString(IDS_TAG_OUT_OF_MAPPING), ItemName(*it)), 1);
            it = topic.m_items.erase(it);
        } else {
            ++it;
        }
    }
}

void CTagDatabase::UpdateRackModules()
{
    // Only under PROTOCOL_ETHERNET_IP, and only for the equipment of the current pass.
    if (Protocol() != PROTOCOL_ETHERNET_IP || !m_pCurEquip) return;
    CTagEquipment& equipment = *m_pCurEquip;
    std::vector<CTagROModule> newModules;
    int nFlag = 0;
    BOOL bGot = FALSE;
    if (m_links.getRackModules) {
        bGot = m_links.getRackModules(equipment.m_strKey, newModules, nFlag);
    } else {
        CConsoleApp* pApp = AfxGetConsoleApp();
        CAccessDLL* pDll = pApp ? pApp->GetAccessDLL() : nullptr;
        if (!pDll) return;
        // The plug-in allocates the records; they are ours to delete.
        CTagPtrList modules;
        bGot = pDll->UserConfigGetROModule(equipment.m_strKey, &modules, &nFlag);
        for (POSITION pos = modules.GetHeadPosition(); pos;) {
            CTagROModule* pModule = modules.GetNext(pos);
            if (pModule) newModules.push_back(*pModule);
            delete pModule;
        }
    }
    // Without topics, a result, the flag or a first topic, the new module list is only stored.
    if (m_nTopicCount == 0 || !bGot || !nFlag || !m_pFirstTopic) {
        equipment.m_roModules = std::move(newModules);
        return;
    }
    CTagTopic& topic = *m_pFirstTopic;
    // Each item of the first topic is matched to the old module whose slot area wholly holds it.
    // Items outside every area stay as they are.
    for (auto it = topic.m_items.begin(); it != topic.m_items.end();) {
        const BOOL bOutput = it->m_nIOType != 0;
        const long long nStart = static_cast<long long>(ItemStart(*it));
        const long long nBits = static_cast<long long>(ItemBits(*it));
        const CTagROModule* pOld = nullptr;
        for (const CTagROModule& module : equipment.m_roModules) {
            long long nArea = RackStart(bOutput, module);
            if (nStart >= nArea && nStart + nBits <= nArea + module.m_nSlotSize) {
                pOld = &module;
                break;
            }
        }
        if (!pOld) {
            ++it;
            continue;
        }
        const CTagROModule* pNew = nullptr;
        for (const CTagROModule& module : newModules) {
            if (module.m_strName == pOld->m_strName) {
                pNew = &module;
                break;
            }
        }
        // The module's name is gone from the new list, so its items go, with a warning.
        if (!pNew) {
            Warn(CheckedFormat(LoadTagString(IDS_TAG_RO_DELETED), ItemName(*it)), 1);
            it = topic.m_items.erase(it);
            continue;
        }
        // Example: an output module of slot size 8 moves from slot 2 (start 80) to slot 4 (start
        // 96). The delta is 16 bits: a bit item at 82 goes to 98 and a byte item at 10 to 12. A
        // negative result is clamped at 0.
        long long nDelta = RackStart(bOutput, *pNew) - RackStart(bOutput, *pOld);
        long long nOffset = static_cast<long long>(it->m_dwOffset) + (it->m_nTagType == 0 ? nDelta : nDelta / 8);
        it->m_dwOffset = static_cast<DWORD>(std::max<long long>(nOffset, 0));
        long long nSlot = RackSlot(*pNew);
        // Names starting "Slot" with at least two more characters get the new slot index in those
        // two characters: with index 4, "Slot02_In" becomes "Slot04_In".
        if (std::strncmp(it->m_szName, "Slot", 4) == 0 && std::strlen(it->m_szName) >= 6 && nSlot >= 0 && nSlot <= 99) {
            it->m_szName[4] = static_cast<char>('0' + nSlot / 10);
            it->m_szName[5] = static_cast<char>('0' + nSlot % 10);
        }
        ++it;
    }
    equipment.m_roModules = std::move(newModules);
    PruneTopic(topic);
}

// ---------------------------------------------------------------- names

BOOL CTagDatabase::SetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName)
{
    // Validity and uniqueness are checked, with their own messages, before anything is stored.
    if (!CheckEquipmentName(hEquip, strName)) return FALSE;
    CTagEquipment* pEquipment = FindEquipment(hEquip);
    if (!pEquipment) {
        Box(LoadTagString(IDS_TAG_DEVICE_NOT_IN_MAP));
        return FALSE;
    }
    pEquipment->m_strName = strName;
    return TRUE;
}

BOOL CTagDatabase::GetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName)
{
    CTagEquipment* pEquipment = FindEquipment(hEquip);
    // An empty name counts as no name.
    if (!pEquipment || pEquipment->m_strName.IsEmpty()) return FALSE;
    strName = pEquipment->m_strName;
    return TRUE;
}

void CTagDatabase::GetDefaultEquipmentName(CString& strName, int nEquip)
{
    const CString strBase = LoadTagString(IDS_TAG_DEVICE_BASE);
    CString strCandidate;
    // Candidates are the base plus an optional letter, then "_" and a letter: c = 0 gives base
    // "_A", and c = 27 gives base "A_B".
    for (unsigned c = 0; c < 256; ++c) {
        strCandidate = strBase;
        if (c / 26 > 0) strCandidate += static_cast<char>('A' + c / 26 - 1);
        strCandidate += '_';
        strCandidate += static_cast<char>('A' + c % 26);
        if (!IsDeviceNameUsed(nEquip, strCandidate)) break;
    }
    // All 256 taken: the last candidate is used as it is.
    strName = strCandidate;
}

BOOL CTagDatabase::DeviceNameInFiles(int nBoard, int nChannel, const CString& strName)
{
    // Opens another channel's pair with the shared reader, which is reset afterwards so no state
    // of that pair is left behind.
    m_reader.SetChannelNames(ConfigFolder(), kBase, nBoard, nChannel);
    BOOL bFound = FALSE;
    if (m_reader.Open()) {
        for (BOOL b = m_reader.First(); b && !bFound; b = m_reader.Next()) {
            if (m_reader.GetSectionName() != "TOPIC") continue;
            DWORD dwActif = 0;
            CString strDevice;
            // A read failure ends the search. A section without m_bActif leaves the value 0 and
            // never matches.
            if (!m_reader.ReadValue("m_bActif", &dwActif, 4) || !m_reader.ReadString("m_szName", strDevice)) break;
            // Only an active device with the same name, ignoring case, counts.
            bFound = dwActif == 1 && strDevice.CompareNoCase(strName) == 0;
        }
    }
    m_reader.Reset();
    return bFound;
}

BOOL CTagDatabase::IsDeviceNameUsed(int nEquip, const CString& strName)
{
    // First the map: equipments of another device number whose name matches exactly, with case.
    for (POSITION pos = m_pMap->GetStartPosition(); pos;) {
        CString strKey;
        void* p = nullptr;
        m_pMap->GetNextAssoc(pos, strKey, p);
        const auto* pEquipment = static_cast<const CTagEquipment*>(p);
        if (pEquipment->m_nEquip != nEquip && pEquipment->m_strName == strName) return TRUE;
    }
    for (int nBoard = 1; nBoard <= MAX_BOARDS; ++nBoard) {
        // The board loop stops at the first absent board; without a callback only board 1 is
        // looked at.
        BOOL bHas = m_links.hasBoard ? m_links.hasBoard(nBoard) : nBoard == 1;
        if (!bHas) break;
        // Until the configuration tree tells, every channel a board may have is looked at; a
        // channel without a protocol has no item files.
        int nChannels = m_links.getChannelCount ? m_links.getChannelCount(nBoard) : MAX_CHANNELS;
        for (int nChannel = 0; nChannel < nChannels; ++nChannel) {
            // The channel being edited is skipped; the map above already covers it.
            if (nBoard == m_nBoard && nChannel == m_nChannel) continue;
            if (m_links.channelHasProtocol && !m_links.channelHasProtocol(nBoard, nChannel)) continue;
            if (DeviceNameInFiles(nBoard, nChannel, strName)) return TRUE;
        }
    }
    return FALSE;
}

BOOL CTagDatabase::IsValidDeviceName(const CString& strName)
{
    const char* psz = strName.GetString();
    const int nLength = strName.GetLength();
    UINT nFailed = 0;
    // The first rule that fails decides the message. For example, "9Pump" fails on its digit,
    // "Pump_" on the trailing "_", "A__B" on the double "_", and "status" as a reserved name in
    // any case.
    if (!std::all_of(psz, psz + nLength, IsNameChar)) {
        nFailed = IDS_TAG_DEVICE_CHARS;
    } else if (nLength > MAX_DEVICE_NAME) {
        nFailed = IDS_TAG_DEVICE_TOO_LONG;
    } else if (nLength == 0) {
        nFailed = IDS_TAG_DEVICE_EMPTY;
    } else if (IsAsciiDigit(psz[0])) {
        nFailed = IDS_TAG_DEVICE_DIGIT;
    } else if (psz[nLength - 1] == '_') {
        nFailed = IDS_TAG_DEVICE_TRAILING;
    } else if (std::strstr(psz, "__")) {
        nFailed = IDS_TAG_DEVICE_DOUBLE;
    } else if (strName.CompareNoCase("STATUS") == 0) {
        nFailed = IDS_TAG_DEVICE_STATUS;
    }
    if (!nFailed) return TRUE;
    // Only the too-long message takes the limit as its argument.
    Box(nFailed == IDS_TAG_DEVICE_TOO_LONG ? CheckedFormat(LoadTagString(nFailed), static_cast<unsigned long>(MAX_DEVICE_NAME))
                                           : LoadTagString(nFailed));
    return FALSE;
}

BOOL CTagDatabase::CheckEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName)
{
    if (!IsValidDeviceName(strName)) return FALSE;
    CTagEquipment* pEquipment = FindEquipment(hEquip);
    // An unknown handle compares against every device number except 65535.
    if (IsDeviceNameUsed(pEquipment ? pEquipment->m_nEquip : 65535, strName)) {
        Box(LoadTagString(IDS_TAG_DEVICE_EXISTS));
        return FALSE;
    }
    return TRUE;
}

BOOL CTagDatabase::CheckItemName(CString& strName)
{
    const char* psz = strName.GetString();
    const int nLength = strName.GetLength();
    UINT nFailed = 0;
    // Item rules run in their own order: "Padding" comes first and a leading digit last.
    if (strName.Find("Padding") >= 0) {
        nFailed = IDS_TAG_ITEM_PADDING;
    } else if (!std::all_of(psz, psz + nLength, IsNameChar)) {
        nFailed = IDS_TAG_ITEM_CHARS;
    } else if (nLength > MAX_ITEM_NAME) {
        nFailed = IDS_TAG_ITEM_TOO_LONG;
    } else if (nLength == 0) {
        nFailed = IDS_TAG_ITEM_EMPTY;
    } else if (psz[nLength - 1] == '_') {
        nFailed = IDS_TAG_ITEM_TRAILING;
    } else if (std::strstr(psz, "__")) {
        nFailed = IDS_TAG_ITEM_DOUBLE;
    } else if (IsAsciiDigit(psz[0])) {
        nFailed = IDS_TAG_ITEM_DIGIT;
    }
    if (!nFailed) return TRUE;
    Box(nFailed == IDS_TAG_ITEM_TOO_LONG ? CheckedFormat(LoadTagString(nFailed), static_cast<unsigned long>(MAX_ITEM_NAME))
                                         : LoadTagString(nFailed));
    return FALSE;
}

BOOL CTagDatabase::CheckTagNameRoot(const CString& strName)
{
    // An empty root is accepted.
    if (!strName.IsEmpty() && IsAsciiDigit(strName[0])) {
        Box(LoadTagString(IDS_TAG_ROOT_DIGIT));
        return FALSE;
    }
    return TRUE;
}

WORD CTagDatabase::GetAppType(int nType, int bOutput, int nMode)
{
    static const WORD kMode1[5][2] = {{4100, 4186}, {4200, 4202}, {4102, 4197}, {4400, 4401}, {4402, 4403}};
    static const WORD kOther[5][2] = {{8, 9}, {10, 11}, {12, 13}, {14, 15}, {16, 17}};
    if (nType < 0 || nType > 4) {
        Warn(LoadTagString(IDS_TAG_BAD_APP_TYPE), 0);
        return 9999;
    }
    // The row is nType and the column the direction; mode 1 has its own table. Type 2 as output in
    // mode 0 gives 13. Types outside 0 to 4 give 9999 with a warning.
    return (nMode == 1 ? kMode1 : kOther)[nType][bOutput ? 1 : 0];
}

BOOL CTagDatabase::GetTagNameRoot(TAG_EQUIP_HANDLE hEquip, const char* pszKey, CString& strRoot)
{
    CTagEquipment* pEquipment = FindEquipment(hEquip);
    CTagTopic* pTopic = pEquipment ? pEquipment->FindTopic(pszKey) : nullptr;
    // FALSE when either the handle or the key is unknown.
    if (!pTopic) return FALSE;
    strRoot = pTopic->m_strRoot;
    return TRUE;
}

// ---------------------------------------------------------------- equipments, offsets

void CTagDatabase::RemoveEquipment(const char* pszKey)
{
    void* p = nullptr;
    if (!pszKey || !m_pMap->Lookup(CString(pszKey), p)) return;
    m_pMap->RemoveKey(CString(pszKey));
    // The object is deleted when this pointer goes out of scope, after the pointers to it and its
    // node registrations are cleared. Tree items are not touched here.
    std::unique_ptr<CTagEquipment> pEquipment(static_cast<CTagEquipment*>(p));
    if (pEquipment.get() == m_pCurEquip) {
        m_pCurEquip = nullptr;
        m_pCurTopic = nullptr;
        m_pFirstTopic = nullptr;
    }
    for (const auto& pTopic : pEquipment->m_topics) {
        if (pTopic.get() == m_pCurTopic) m_pCurTopic = nullptr;
        if (pTopic->m_pNode) m_ownNodes.erase(pTopic->m_pNode.get());
    }
    if (pEquipment->m_pNode) m_ownNodes.erase(pEquipment->m_pNode.get());
}

void CTagDatabase::RemoveAllEquipments()
{
    // Keys are collected first so the map is not changed while it is iterated.
    std::vector<CString> keys;
    for (POSITION pos = m_pMap->GetStartPosition(); pos;) {
        CString strKey;
        void* p = nullptr;
        m_pMap->GetNextAssoc(pos, strKey, p);
        keys.push_back(strKey);
    }
    for (const CString& strKey : keys) RemoveEquipment(strKey);
}

BOOL CTagDatabase::GetItemOffset(DWORD& dwBits, const CTagTopic* pTopic, BOOL bOutput)
{
    DWORD dwOut = 0, dwIn = 0, dwMax = 0;
    BYTE byAlign = 2;
    if (m_links.getLimits) {
        m_links.getLimits(dwOut, dwIn, dwMax, byAlign);
    } else if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        pApp->GetChannelLimits(dwOut, dwIn, byAlign);
        dwMax = pApp->GetMaxConnections();
    }
    // Bit offset of a topic in the channel image, counted in units of the alignment. Output starts
    // after dwOut units. Input starts after dwIn units plus one unit per 16 connections, rounded
    // up. Active equipments are walked in device order, each topic's size added and rounded up to
    // a unit.
    const unsigned long long nUnit = static_cast<unsigned long long>(byAlign ? byAlign : 1) * 8;
    // Inputs begin after the connections' status bits.
    unsigned long long nWords = bOutput ? dwOut : dwIn + (static_cast<unsigned long long>(dwMax) + 15) / 16;
    // Example: input, dwIn 10, dwMax 20, alignment 2. The unit is 16 bits and there are 10 + 2 =
    // 12 words, so the start is 192. A 20-bit topic then brings it to 212, rounded to 224.
    unsigned long long nBits = nWords * nUnit;
    for (const CTagEquipment* pEquipment : SortedEquipments()) {
        if (pEquipment->m_bActif != 1) continue;
        for (const auto& p : pEquipment->m_topics) {
            if (p.get() == pTopic) {
                dwBits = static_cast<DWORD>(nBits);
                return TRUE;
            }
            nBits += static_cast<unsigned long long>(std::max(p->GetSize(bOutput), 0));
            nBits = (nBits + nUnit - 1) / nUnit * nUnit;
        }
    }
    // Not found: FALSE, with the bit count past every active topic.
    dwBits = static_cast<DWORD>(nBits);
    return FALSE;
}

DWORD CTagDatabase::GetTopicOffset(const CTagEquipment* pEquipment, const CTagTopic* pTopic, BOOL bOutput)
{
    if (!pEquipment) return 0;
    unsigned long long nBits = 0;
    for (const auto& p : pEquipment->m_topics) {
        if (p.get() == pTopic) break;
        // Sums the sizes of the topics before pTopic in this equipment, or of all of them when
        // pTopic is not there.
        nBits += static_cast<unsigned long long>(std::max(p->GetSize(bOutput), 0));
    }
    const unsigned long long nAlign = Alignment();
    // Bits become bytes by truncating, then round up to the alignment: 36 bits gives 4 bytes (4 at
    // alignment 2), and 44 bits gives 5, rounded to 6.
    return static_cast<DWORD>((nBits / 8 + nAlign - 1) / nAlign * nAlign);
}

// ---------------------------------------------------------------- item files

BOOL CTagDatabase::WriteFiles(const CString& strBin, const CString& strDef)
{
    m_writer.SetFileNames(strBin, strDef);
    if (!m_writer.Open()) return FALSE;
    CString strVersion = "1.0";
    DWORD dwServicePack = 0;
    if (m_links.getVersion) {
        m_links.getVersion(strVersion, dwServicePack);
    } else if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        strVersion = pApp->GetSettings().GetStoredVersion();
        dwServicePack = pApp->GetSettings().GetStoredServicePack();
    }
    // The file holds a HEADER section, then a TOPIC per equipment, a BLOCK per topic whose parent
    // is its TOPIC, and a TAG per item whose parent is its BLOCK. Ids rise from 1 in writing
    // order.
    BOOL bOk = m_writer.AddString("m_szVersion", strVersion) && m_writer.AddValue("m_dwServicePack", dwServicePack) &&
               m_writer.AddValue("m_bIsIOFile", DWORD{1}) && m_writer.WriteSection("HEADER", 0, 0);
    DWORD dwId = 0;
    // The total output size of active equipments is gathered as the file is written.
    m_dwTotalOutputSize = 0;
    for (const CTagEquipment* pEquipment : SortedEquipments()) {
        if (!bOk) break;
        const DWORD dwTopicId = ++dwId;
        bOk = m_writer.AddString("m_szName", pEquipment->m_strName) &&
              m_writer.AddValue("m_nEquip", static_cast<DWORD>(pEquipment->m_nEquip)) &&
              m_writer.AddValue("m_bActif", static_cast<DWORD>(pEquipment->m_bActif)) &&
              m_writer.WriteSection("TOPIC", dwTopicId, 0);
        for (const auto& pTopic : pEquipment->m_topics) {
            if (!bOk) break;
            if (pEquipment->m_bActif == 1) m_dwTotalOutputSize += static_cast<DWORD>(std::max(pTopic->m_nOutputSize, 0));
            const DWORD dwBlockId = ++dwId;
            bOk = m_writer.AddString("m_szTagNameRoot", pTopic->m_strRoot) &&
                  m_writer.AddString("m_szIDModule", pTopic->m_strKey) &&
                  m_writer.AddValue("m_nInputSize", static_cast<DWORD>(pTopic->m_nInputSize)) &&
                  m_writer.AddValue("m_nOutputSize", static_cast<DWORD>(pTopic->m_nOutputSize)) &&
                  m_writer.WriteSection("BLOCK", dwBlockId, dwTopicId);
            for (const CTagItem& item : pTopic->m_items) {
                if (!bOk) break;
                bOk = m_writer.AddString("m_szName", ItemName(item)) &&
                      m_writer.AddValue("m_dwOffset", item.m_dwOffset) &&
                      m_writer.AddValue("m_dwNbIfArray", item.m_dwNbIfArray) &&
                      m_writer.AddValue("m_nIOType", static_cast<DWORD>(item.m_nIOType)) &&
                      m_writer.AddValue("m_nTagType", static_cast<DWORD>(item.m_nTagType)) &&
                      m_writer.AddValue("m_enCategory", static_cast<DWORD>(item.m_enCategory)) &&
                      m_writer.AddValue("m_byIsReadOnly", DWORD{item.m_byIsReadOnly}) &&
                      m_writer.AddValue("m_byOriginalType", DWORD{item.m_byOriginalType}) &&
                      m_writer.WriteSection("TAG", ++dwId, dwBlockId);
            }
        }
    }
    if (!bOk) {
        m_writer.Reset();
        return FALSE;
    }
    return m_writer.CloseFiles();
}

BOOL CTagDatabase::SaveConfTag()
{
    CStructFile names;
    names.SetChannelNames(ConfigFolder(), kBase, m_nBoard, m_nChannel);
    // Both files are written beside the old pair and only then put in its place.
    const CString strBinNew = names.GetBinName() + TEMP_FILE_MARK;
    const CString strDefNew = names.GetDefName() + TEMP_FILE_MARK;
    CDiskFullWatch diskFull;
    BOOL bOk = WriteFiles(strBinNew, strDefNew);
    if (bOk) {
        // The .Def is moved into place before the .Bin.
        bOk = tarvic::PutTempInPlace(strDefNew.str(), names.GetDefName().str()) &&
              tarvic::PutTempInPlace(strBinNew.str(), names.GetBinName().str());
    }
    if (!bOk) {
        // On any failure both temporary files are removed. A disk-full event during the write
        // picks the disk-full message.
        std::remove(strBinNew);
        std::remove(strDefNew);
        if (diskFull.IsDiskFull())
            Box(CheckedFormat(LoadTagString(IDS_TAG_FILES_DISK_FULL), names.GetBinName(), diskFull.GetPlace().c_str()));
        else
            Box(CheckedFormat(LoadTagString(IDS_TAG_FILES_NOT_WRITTEN), names.GetBinName()));
        return FALSE;
    }
    // A callback replaces both exports.
    if (m_links.writeExports) {
        m_links.writeExports(*this);
    } else {
        // The item files are saved: the exports' own failures do not change that.
        CXsyExport().Write(*this);
        WriteItemListing();
    }
    return TRUE;
}

CString CTagDatabase::GetModuleName() const
{
    if (m_links.getModuleName) return m_links.getModuleName();
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp ? pApp->GetModuleName() : CString();
}

void CTagDatabase::GetExportLimits(DWORD& dwOutput, DWORD& dwInput, DWORD& dwMaxConnections, BYTE& byAlignment) const
{
    // With no source: zeros and an alignment of 2.
    dwOutput = dwInput = dwMaxConnections = 0;
    byAlignment = 2;
    if (m_links.getLimits) {
        m_links.getLimits(dwOutput, dwInput, dwMaxConnections, byAlignment);
    } else if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        pApp->GetChannelLimits(dwOutput, dwInput, byAlignment);
        dwMaxConnections = pApp->GetMaxConnections();
    }
}

namespace {

// The fixed 24-character local date of the listing: "Fri Dec 11 15:40:19 2026".
CString ListingDate()
{
    // The modulo keeps the day and month indices inside their tables.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    CString str;
    str.Format("%s %s %2d %02d:%02d:%02d %4d", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour,
               tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return str;
}

CString ListingTopicLine(const CString& strName, int nOffset, int nSize)
{
    // Produces "\r\n", 7 spaces and at most 43 name characters, padded with at least one space to
    // 53 characters, then offset and size each 3 wide. A 43-character name takes exactly one
    // space.
    CString str = "\r\n       " + strName.Left(43);
    do {
        str += ' ';
    } while (str.GetLength() < 9 + 44);
    str.AppendFormat("%3d    %3d", nOffset, nSize);
    return str;
}

} // namespace

// A boxed header, then per-equipment byte tables when a tree exists, then each item's offset and
// type. Output is gathered and written in 64 KiB pieces. A write error aborts the file, leaving
// the old listing, and shows a message.
void CTagDatabase::WriteItemListing()
{
    const CString strPath = ConfigFolder() + "item configuration.lst";
    CFile file;
    // Written beside the old listing and renamed over it at Close.
    if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic))
        return;
    CString strVersion = "1.0";
    DWORD dwServicePack = 0;
    if (m_links.getVersion) {
        m_links.getVersion(strVersion, dwServicePack);
    } else if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        strVersion = pApp->GetSettings().GetStoredVersion();
        dwServicePack = pApp->GetSettings().GetStoredServicePack();
    }
    BOOL bFrench = FALSE;
    // French text puts the type before the direction.
    if (m_links.isFrench)
        bFrench = m_links.isFrench();
    else if (CConsoleApp* pApp = AfxGetConsoleApp())
        bFrench = pApp->GetLanguage() == 0;
    // Written in large pieces rather than a system call per line.
    std::string strBuffer;
    auto flush = [&file, &strBuffer] {
        if (!strBuffer.empty()) file.Write(strBuffer.data(), static_cast<UINT>(strBuffer.size()));
        strBuffer.clear();
    };
    auto put = [&strBuffer, &flush](const CString& str) {
        strBuffer.append(str.GetString(), static_cast<size_t>(str.GetLength()));
        if (strBuffer.size() >= 64 * 1024) flush();
    };
    const char* const kRule = "+---------------------------------------------------------------+\r\n";
    const char* const kBlank = "|                                                               |\r\n";
    const char* const kDash = "\r\n       ---------------------------------------------------------";
    // Only device numbers 0 to 255 are listed.
    std::vector<CTagEquipment*> equipments;
    for (CTagEquipment* p : SortedEquipments())
        if (p->m_nEquip >= 0 && p->m_nEquip <= 255) equipments.push_back(p);
    try {
        put(kRule);
        put(kBlank);
        put("| Item configuration listing                                    |\r\n");
        put(kBlank);
        put(kRule);
        put("| DATE    = " + ListingDate() + "\r\n");
        CString str;
        str.Format("| VERSION = %s SERVICE PACK = %d\r\n", strVersion.GetString(), static_cast<int>(dwServicePack));
        put(str);
        put(kRule);
        if (m_pTree) {
            long long nTotalIn = 0, nTotalOut = 0;
            for (const CTagEquipment* pEquipment : equipments) {
                put("\r\n----------------------------------------------------------------\r\n");
                // The equipment heading is the tree item's text for its handle.
                put(m_pTree->GetItemText(reinterpret_cast<HTREEITEM>(pEquipment->m_hEquip)));
                CString strLines[2];
                int nBytes[2] = {0, 0};
                for (const auto& pTopic : pEquipment->m_topics) {
                    for (int nDir = 0; nDir < 2; ++nDir) {
                        // Direction 0 is input and 1 is output. Topic bits round up to bytes, so
                        // 12 bits gives 2. Offsets are running byte sums per direction, without
                        // alignment.
                        const int nSize = (std::max(pTopic->GetSize(nDir), 0) + 7) / 8;
                        if (nSize == 0) continue;
                        strLines[nDir] += ListingTopicLine(pTopic->m_strName, nBytes[nDir], nSize);
                        nBytes[nDir] += nSize;
                    }
                }
                put(CString(kDash) + "\r\n");
                if (nBytes[0] != 0) {
                    str.Format("       Input  =  %3d byte(s)                      Offset  Size", nBytes[0]);
                    put(str + kDash + strLines[0]);
                }
                put(CString(kDash) + "\r\n");
                if (nBytes[1] != 0) {
                    str.Format("\r\n       Output =  %3d byte(s)                      Offset  Size", nBytes[1]);
                    put(str + kDash + strLines[1]);
                }
                put("\r\n");
                nTotalIn += nBytes[0];
                nTotalOut += nBytes[1];
            }
            put("\r\n----------------------------------------------------------------\r\n\r\n");
            put("=================================================================\r\n");
            str.Format("Total Input         = %lld  Byte(s)\r\n", nTotalIn);
            put(str);
            str.Format("Total Output        = %lld  Byte(s)\r\n", nTotalOut);
            put(str);
            put("=================================================================\r\n");
        }
        for (const CTagEquipment* pEquipment : equipments) {
            str.Format("\r\n  <Equipment %d >\r\n", pEquipment->m_nEquip);
            put(str);
            put("    DEVICE NAME    = " + pEquipment->m_strName + "\r\n");
            for (const auto& pTopic : pEquipment->m_topics) {
                for (const CTagItem& item : pTopic->m_items) {
                    const unsigned nType = static_cast<unsigned>(item.m_nTagType);
                    if (nType > 4) continue; // a damaged record has no type to show
                    put("\r\n    <ITEM NAME = " + ItemName(item) + " >\r\n");
                    if (nType == 0) {
                        // Bit items show byte and bit: offset 19 gives byte 2, bit 3.
                        str.Format("      OFFSET / MODULE = %u\r\n      BIT IN THE BYTE = %u\r\n",
                                   static_cast<unsigned>(item.m_dwOffset / 8), static_cast<unsigned>(item.m_dwOffset % 8));
                    } else {
                        str.Format("      OFFSET / MODULE = %u\r\n", static_cast<unsigned>(item.m_dwOffset));
                    }
                    put(str);
                    CString strType = LoadExportString(IDS_EXPORT_TYPE_BASE + nType);
                    const BOOL bOutput = item.m_nIOType != 0;
                    CString strText;
                    if (item.m_enCategory == 2) {
                        // The plural "s" is added only for arrays of more than one element.
                        if (item.m_dwNbIfArray > 1) strType += "s";
                        strText = CheckedFormat(LoadExportString(bOutput ? IDS_EXPORT_ARRAY_OUTPUT : IDS_EXPORT_ARRAY_INPUT),
                                                static_cast<int>(item.m_dwNbIfArray), strType);
                    } else {
                        const CString strDir = LoadExportString(IDS_EXPORT_DIRECTION_BASE + (bOutput ? 1 : 0));
                        strText = bFrench ? strType + " " + strDir : strDir + strType;
                    }
                    put("      DATA TYPE       = " + strText + "\r\n");
                }
            }
        }
        flush();
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        AfxMessageBox(LoadConsoleString(IDS_LISTING_FILE_ERROR));
    }
}

BOOL CTagDatabase::LoadConfTag()
{
    // Missing files are not an error, and the result is always TRUE; a broken pair is only
    // reported.
    m_bItemsEnabled = TRUE;
    m_reader.SetChannelNames(ConfigFolder(), kBase, m_nBoard, m_nChannel);
    const CString strBin = m_reader.GetBinName();
    if (!m_reader.Open()) {
        if (m_reader.IsBroken()) Warn(CheckedFormat(LoadTagString(IDS_TAG_FILES_DAMAGED), strBin), 1);
        m_reader.Reset();
        return TRUE;
    }
    BOOL bDropped = FALSE;
    CTagEquipment* pEquipment = nullptr;
    CTagTopic* pTopic = nullptr;
    // Sections set the context: TOPIC selects the equipment by device number, BLOCK selects its
    // topic by key, and TAG appends to the selected topic. A read failure ends the loop.
    for (BOOL b = m_reader.First(); b; b = m_reader.Next()) {
        const CString strSection = m_reader.GetSectionName();
        if (strSection == "TOPIC") {
            DWORD dwEquip = 0xFFFFFFFF;
            char szName[NAME_FIELD] = {};
            if (!m_reader.ReadValue("m_nEquip", &dwEquip, 4) || !m_reader.ReadString("m_szName", szName, sizeof szName))
                break;
            // A device no longer declared keeps its sections to itself: they are skipped, the rest is read.
            pEquipment = nullptr;
            pTopic = nullptr;
            for (CTagEquipment* p : SortedEquipments()) {
                if (p->m_nEquip == static_cast<int>(dwEquip)) {
                    pEquipment = p;
                    break;
                }
            }
            // A non-empty stored name that differs replaces the declared one.
            if (pEquipment && szName[0] && pEquipment->m_strName != szName) pEquipment->m_strName = szName;
        } else if (strSection == "BLOCK") {
            CString strKey;
            char szRoot[NAME_FIELD] = {};
            if (!m_reader.ReadString("m_szIDModule", strKey) || !m_reader.ReadString("m_szTagNameRoot", szRoot, sizeof szRoot))
                break;
            // Without a matching equipment or key, the block's tags have no topic and are skipped.
            pTopic = pEquipment ? pEquipment->FindTopic(strKey) : nullptr;
            if (pTopic) pTopic->m_strRoot = szRoot;
        } else if (strSection == "TAG") {
            CTagItem item{};
            DWORD dwIOType = 0, dwType = 0, dwCategory = 0, dwReadOnly = 0, dwOriginal = 0;
            if (!m_reader.ReadString("m_szName", item.m_szName, sizeof item.m_szName) ||
                !m_reader.ReadValue("m_dwOffset", &item.m_dwOffset, 4) ||
                !m_reader.ReadValue("m_dwNbIfArray", &item.m_dwNbIfArray, 4) ||
                !m_reader.ReadValue("m_nIOType", &dwIOType, 4) || !m_reader.ReadValue("m_nTagType", &dwType, 4) ||
                !m_reader.ReadValue("m_enCategory", &dwCategory, 4) ||
                !m_reader.ReadValue("m_byIsReadOnly", &dwReadOnly, 4) ||
                !m_reader.ReadValue("m_byOriginalType", &dwOriginal, 4))
                break;
            // Unknown types or categories, and empty arrays, are dropped, and the pair is reported
            // as damaged at the end.
            if (dwType > 4 || (dwCategory != 1 && dwCategory != 2) || (dwCategory == 2 && item.m_dwNbIfArray == 0)) {
                bDropped = TRUE;
                continue;
            }
            item.m_nIOType = static_cast<int>(dwIOType);
            item.m_nTagType = static_cast<int>(dwType);
            item.m_enCategory = static_cast<int>(dwCategory);
            item.m_byIsReadOnly = static_cast<BYTE>(dwReadOnly);
            item.m_byOriginalType = static_cast<BYTE>(dwOriginal);
            // The file's order is kept: the insertion rule would reorder items of one type at every load.
            if (pTopic) pTopic->m_items.push_back(item);
        }
    }
    // One warning covers both a broken pair and dropped items.
    if (m_reader.IsBroken() || bDropped) Warn(CheckedFormat(LoadTagString(IDS_TAG_FILES_DAMAGED), strBin), 1);
    m_reader.Reset();
    return TRUE;
}
