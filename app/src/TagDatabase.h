// CTagDatabase: a channel's item database. The plug-in declares devices and
// their I/O blocks and inserts the items it makes through the 13 operations of
// CInterfaceTagConsole; the program names them, lays them out in the PLC
// exchange area, shows them in the channel tree and keeps them in the item
// files "ConfTag<board>_<channel>".
#pragma once

#include "StructFileReader.h"
#include "StructFileWriter.h"
#include "TagEquipment.h"
#include "TagEquipmentNode.h"
#include "TagTopicNode.h"

#include "common/PluginInterface.h"
#include "platform/Collections.h"

#include <functional>
#include <unordered_set>
#include <vector>

class CTreeCtrl;

// What the database asks of the rest of the program. Each function may stay
// empty; the defaults read the application object (see the .cpp).
struct ST_TAG_DATABASE_LINKS
{
    // Word offsets of the output and input areas, the maximum connections and the PLC alignment in bytes.
    std::function<void(DWORD& dwOutput, DWORD& dwInput, DWORD& dwMaxConnections, BYTE& byAlignment)> getLimits;
    std::function<WORD()> getProtocol;
    std::function<BOOL()> isRackOptimisedTopicSize;
    // The rack-optimised modules of a device (key "hEquip ..."); FALSE when the plug-in gives none.
    std::function<BOOL(const char* pszKey, std::vector<CTagROModule>& modules, int& nFlag)> getRackModules;
    // The configuration folder with its trailing separator.
    std::function<CString()> getConfigFolder;
    std::function<void(CString& strVersion, DWORD& dwServicePack)> getVersion;
    // Boards of the configuration (1..8, up to the first missing), their channels and whether one has a protocol.
    std::function<BOOL(int nBoard)> hasBoard;
    std::function<int(int nBoard)> getChannelCount;
    std::function<BOOL(int nBoard, int nChannel)> channelHasProtocol;
    // The exports written after the item files; by default the variables exchange file, then the item listing.
    std::function<void(class CTagDatabase& db)> writeExports;
    // The module name the plug-in gave with the channel limits.
    std::function<CString()> getModuleName;
    // TRUE when the item listing speaks French.
    std::function<BOOL()> isFrench;
};

class CTagDatabase : public CInterfaceTagConsole
{
public:
    static constexpr int MAX_ITEM_NAME = 32;
    static constexpr int MAX_DEVICE_NAME = 14;
    static constexpr int NAME_CANDIDATES = 17576;
    static constexpr WORD PROTOCOL_ETHERNET_IP = 156;

    CTagDatabase();
    virtual ~CTagDatabase();
    CTagDatabase(const CTagDatabase&) = delete;
    CTagDatabase& operator=(const CTagDatabase&) = delete;

    // The 13 operations, in their slot order.
    void ModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage) override;
    void AddTopic(const char* pszName, int nImage, const char* pszKey, int nInputSize, int nOutputSize) override;
    void ModuleEnd() override;
    int InsertItem(CTagItem* pItem, const char* pszKey) override;
    void SetTagNameRoot(const char* pszRoot, int bRename) override;
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) override;
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) override;
    void GetDefaultEquipmentName(CString& strName, int nEquip) override;
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) override;
    BOOL CheckItemName(CString& strName) override;
    WORD GetAppType(int nType, int bOutput, int nMode) override;
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE hEquip, const char* pszKey, CString& strRoot) override;
    void RemoveAllItems() override;

    void SetTreeCtrl(CTreeCtrl* pTree) { m_pTree = pTree; }
    // The document's map; without one the database keeps its own.
    void SetEquipmentMap(CMapStringToPtr* pMap);
    void SetBoard(int nBoard) { m_nBoard = nBoard; }
    void SetChannel(int nChannel) { m_nChannel = nChannel; }
    void SetLinks(ST_TAG_DATABASE_LINKS links) { m_links = std::move(links); }
    void EnableItems() { m_bItemsEnabled = TRUE; }
    BOOL AreItemsEnabled() const { return m_bItemsEnabled; }

    BOOL LoadConfTag();
    BOOL SaveConfTag();
    // "item configuration.lst" in the configuration folder; a failure keeps the previous file.
    void WriteItemListing();
    CString GetConfigFolder() const { return ConfigFolder(); }
    CString GetModuleName() const;
    void GetExportLimits(DWORD& dwOutput, DWORD& dwInput, DWORD& dwMaxConnections, BYTE& byAlignment) const;
    void RemoveEquipment(const char* pszKey);
    void RemoveAllEquipments();
    BOOL GetItemOffset(DWORD& dwBits, const CTagTopic* pTopic, BOOL bOutput);
    DWORD GetTopicOffset(const CTagEquipment* pEquipment, const CTagTopic* pTopic, BOOL bOutput);
    static BOOL IsItemNameUsed(const CTagItem* pExcluded, const char* pszName,
                               const std::vector<std::unique_ptr<CTagTopic>>& topics);
    BOOL IsValidDeviceName(const CString& strName);
    BOOL IsDeviceNameUsed(int nEquip, const CString& strName);
    BOOL CheckTagNameRoot(const CString& strName);
    static BOOL NormalizeItemName(CString& strName, BOOL bRefusePadding);
    static CString MakeItemNameUnique(const CTagEquipment& equipment, const CString& strName,
                                      const CTagItem* pExcluded = nullptr);
    // The device's item names in upper case, for many look-ups in a row.
    static std::unordered_set<std::string> UsedItemNames(const CTagEquipment& equipment,
                                                         const CTagItem* pExcluded = nullptr);
    static CString MakeItemNameUnique(const std::unordered_set<std::string>& used, const CString& strName);
    static CString LetterSuffix(unsigned nIndex);
    static CString EquipmentKey(TAG_EQUIP_HANDLE hEquip);
    // Size in bits of an item (element size × count for arrays); 0 for an unknown type code.
    static unsigned long long ItemBits(const CTagItem& item);
    // The text the channel tree shows for one of our nodes; empty for any other data.
    CString GetNodeText(DWORD_PTR dwItemData) const;
    BOOL IsOwnNode(DWORD_PTR dwItemData) const;

    CTagEquipment* FindEquipment(TAG_EQUIP_HANDLE hEquip) const;
    // Equipments in ascending device number (equal numbers in map order).
    std::vector<CTagEquipment*> SortedEquipments() const;
    DWORD GetTotalOutputSize() const { return m_dwTotalOutputSize; }
    CMapStringToPtr& GetEquipmentMap() { return *m_pMap; }

private:
    CString DefaultRoot();
    void PruneTopic(CTagTopic& topic);
    void UpdateRackModules();
    void InsertByType(CTagTopic& topic, const CTagItem& item);
    void RemoveTopicAt(CTagEquipment& equipment, size_t nIndex);
    void DeleteOwnBranch(HTREEITEM hItem);
    HTREEITEM InsertNode(CTreeNode* pNode, HTREEITEM hParent, int nImage);
    void Warn(const CString& strText, int nLevel = 1);
    void Box(const CString& strText);
    BOOL WriteFiles(const CString& strBin, const CString& strDef);
    BOOL DeviceNameInFiles(int nBoard, int nChannel, const CString& strName);
    CString ConfigFolder() const;
    WORD Protocol() const;
    BYTE Alignment() const;

    CTreeCtrl* m_pTree = nullptr;
    int m_nCurEquip = -1;
    int m_nCopyFrom = -1;
    TAG_EQUIP_HANDLE m_hCurEquip = 0;
    HTREEITEM m_hEquipFolder = nullptr;
    int m_nTopicCount = 0;
    CTagEquipment* m_pCurEquip = nullptr;
    CTagTopic* m_pCurTopic = nullptr;
    BOOL m_bItemsEnabled = FALSE;
    WORD m_wRootCounter = 0;
    CMapStringToPtr m_ownMap;
    CMapStringToPtr* m_pMap = &m_ownMap;
    CTagTopic* m_pFirstTopic = nullptr;
    DWORD m_dwTotalOutputSize = 0;
    int m_nBoard = 1;
    int m_nChannel = 0;
    CStructFileWriter m_writer;
    CStructFileReader m_reader;
    ST_TAG_DATABASE_LINKS m_links;
    std::unordered_set<const CTreeNode*> m_ownNodes;
};
