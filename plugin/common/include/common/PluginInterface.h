// What the program and a protocol plug-in share: the 44 entry points the
// program binds by name, the channel record handed to UserConfigSetInfo, the
// callbacks the plug-in reports through and the records they carry.
// Both sides include this one header, so they cannot drift apart.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <cstddef>
#include <cstdint>

class COutputInfoInterface;
class CInterfaceTagConsole;
class CTreeCtrl;
class CComboBox;
class CFile;

// The host's values of "TPF_IN.XML", as text and in this order: the plug-in
// reads them by position.
struct ST_TPF_IN_PARAM
{
    CString ProjectUniqueID;
    CString ProjectExistanceSemaphoreName;
    CString NbMaxPacketPerSecond;
    CString OutputDataWordStartIndex;
    CString OutputDataWordRootString = "%MW";
    CString OutputDataMaxSizeinByte;
    CString InputDataWordStartIndex;
    CString InputDataWordRootString = "%MW";
    CString InputDataMaxSizeinByte;
    CString PLC_Alignment;
    CString DeviceName;
    CString ProjectFilesRelatedSaveDir;
    CString ProjectRelatedPath;
    CString PLC_PlateformFamily;
    CString ProjectOpeningMode; // "New", "Open" or "Recovery"
    CString ProjectTimeStamp;
};

// The channel status the plug-in reports: four texts and a kind word
// (1 read from its file, 2 new, 3 configuration files built).
struct CHostChannelStatus
{
    CString strIpAddress;
    CString strAddressMode;
    CString strInputSize;
    CString strOutputSize;
    DWORD dwKind = 0;
    CString strIpMask; // the module's subnet mask, dotted; the program's module sheet checks against it
};

// The channel limits the plug-in reports.
struct ST_CHANNEL_LIMITS
{
    DWORD dwOutputOffset;
    DWORD dwInputOffset;
    DWORD dwMaxConnections;
    const char* pszModuleName;
};

// Callbacks of the program, called by the plug-in on the user-interface thread.
extern "C" {
using PFN_CONFIG_SET_IP_ADDRESS = void (*)(const BYTE* pbyAddress);
using PFN_CONFIG_SET_ONLINE_STATE = void (*)(DWORD dwCommMode, DWORD dwModuleState, DWORD dwDiagFlag);
using PFN_CONFIG_SET_CHANNEL_LIMITS = void (*)(const ST_CHANNEL_LIMITS* pLimits);
using PFN_CONFIG_SET_CHANNEL_STATUS = void (*)(const CHostChannelStatus* pStatus);
}

constexpr WORD CONFIG_INFO_VERSION = 1;

// The channel record. Fields, order and 1-byte packing are fixed; the six
// address fields are pointer-sized, so on 64-bit the record is 97 bytes and
// the size field carries that real size.
#pragma pack(push, 1)
struct ST_CONFIG_INFO
{
    DWORD dwSize;
    DWORD dwBoard;
    DWORD dwBoardType;
    DWORD dwChannel;
    DWORD dwProtocol;
    DWORD dwReserved20;
    DWORD dwExpertMode;
    DWORD dwSupportMode;
    WORD wReserved32;
    DWORD dwHostVariant;
    WORD wVersion;
    DWORD dwConverted;
    std::uintptr_t pModuleIpAddress;   // const BYTE[4]
    std::uintptr_t pfnSetIpAddress;    // PFN_CONFIG_SET_IP_ADDRESS
    std::uintptr_t pfnSetOnlineState;  // PFN_CONFIG_SET_ONLINE_STATE
    std::uintptr_t pfnSetChannelLimits; // PFN_CONFIG_SET_CHANNEL_LIMITS
    BYTE byAlignment;
    DWORD dwLaunchMode;
    std::uintptr_t pfnSetChannelStatus; // PFN_CONFIG_SET_CHANNEL_STATUS
    std::uintptr_t pTpfInParam;        // ST_TPF_IN_PARAM*
};
#pragma pack(pop)

static_assert(offsetof(ST_CONFIG_INFO, wVersion) == 38);
static_assert(offsetof(ST_CONFIG_INFO, pModuleIpAddress) == 44);
static_assert(offsetof(ST_CONFIG_INFO, byAlignment) == 44 + 4 * sizeof(std::uintptr_t));
static_assert(sizeof(ST_CONFIG_INFO) == 49 + 6 * sizeof(std::uintptr_t));

// Item data of the plug-in's tree items travel as pointer-sized words.
using TREE_ITEM_DATA = DWORD_PTR;

// One item (PLC variable) of a channel, as it crosses the item database
// interface and as the item files keep it: 78 bytes, no padding.
#pragma pack(push, 1)
struct CTagItem
{
    DWORD m_dwOffset;      // in bits when handed to InsertItem; stored in bytes except for bits
    DWORD m_dwNbIfArray;   // element count of an array, 1 otherwise
    int m_enCategory;      // 1 single value, 2 array
    char m_szName[33];
    char m_szAddress[15];  // PLC address for display only
    int m_nIOType;         // 0 input, 1 output
    int m_nEditState;
    int m_nTagType;        // 0 bit, 1 byte, 2 word, 3 double word, 4 real, 6 no item
    int m_nReserved;
    BYTE m_byIsReadOnly;
    BYTE m_byOriginalType; // the type before an unaligned item became a byte array
};
#pragma pack(pop)

static_assert(sizeof(CTagItem) == 78);
static_assert(offsetof(CTagItem, m_szName) == 12);
static_assert(offsetof(CTagItem, m_szAddress) == 45);
static_assert(offsetof(CTagItem, m_nIOType) == 60);
static_assert(offsetof(CTagItem, m_nTagType) == 68);
static_assert(offsetof(CTagItem, m_byIsReadOnly) == 76);
static_assert(offsetof(CTagItem, m_byOriginalType) == 77);

// The equipment handle is the device's tree item, so it crosses pointer-sized.
using TAG_EQUIP_HANDLE = DWORD_PTR;

// The item database the program lends the plug-in for one channel. Both sides
// bind to these 13 slots by position, so their order never changes and the
// class holds nothing else: no data and no virtual destructor (the plug-in
// never deletes it).
class CInterfaceTagConsole
{
public:
    virtual void ModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage) = 0;
    virtual void AddTopic(const char* pszName, int nImage, const char* pszKey, int nInputSize, int nOutputSize) = 0;
    virtual void ModuleEnd() = 0;
    virtual int InsertItem(CTagItem* pItem, const char* pszKey) = 0;
    virtual void SetTagNameRoot(const char* pszRoot, int bRename) = 0;
    virtual BOOL SetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) = 0;
    virtual BOOL GetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) = 0;
    virtual void GetDefaultEquipmentName(CString& strName, int nEquip) = 0;
    virtual BOOL CheckEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName) = 0;
    virtual BOOL CheckItemName(CString& strName) = 0;
    virtual WORD GetAppType(int nType, int bOutput, int nMode) = 0;
    virtual BOOL GetTagNameRoot(TAG_EQUIP_HANDLE hEquip, const char* pszKey, CString& strRoot) = 0;
    virtual void RemoveAllItems() = 0;

protected:
    CInterfaceTagConsole() = default;
    CInterfaceTagConsole(const CInterfaceTagConsole&) = default;
    CInterfaceTagConsole& operator=(const CInterfaceTagConsole&) = default;
    ~CInterfaceTagConsole() = default;
};

// Result codes of InsertItem.
enum : int {
    TAG_INSERT_OK = 0, TAG_INSERT_NO_EQUIPMENT = 1, TAG_INSERT_NO_TOPIC = 2, TAG_INSERT_DOES_NOT_FIT = 4,
    TAG_INSERT_BAD_CATEGORY = 5, TAG_INSERT_BAD_NAME = 12
};

// The entry points, in the program's table order. Each has a type for its
// single-configuration form and, where the program passes (board, channel)
// first to a multi-configuration plug-in, one for that form.
extern "C" {
using PFN_EquipListInit = BOOL (*)(CTreeCtrl* pTree);
using PFN_EquipListRefresh = void (*)();
using PFN_EquipListGetFilter = void (*)(char (*pszNames)[50], int* pnNumbers, int* pnCurrent);
using PFN_EquipListSetFilter = void (*)(int nFilter);
using PFN_EquipListAddEquipment = BOOL (*)(const char* pszEdsPath);
using PFN_EquipListRemoveEquipment = void (*)();
using PFN_EquipListSupportedCommand = void (*)(BOOL* pbAvailable); // 6 flags
// The caller passes its buffer and the buffer's size in bytes; the filter is cut
// to fit, always with its terminating zero.
using PFN_EquipListGetFileFilterBoxString = void (*)(char* pszFilter, DWORD dwSize);
using PFN_UserConfigSave = BOOL (*)();
using PFN_UserConfigClose = void (*)();
using PFN_UserConfigOpen = BOOL (*)(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree,
                                    DWORD* pdwModified, CInterfaceTagConsole* pTags);
using PFN_UserConfigOnCommand = void (*)(UINT nId);
using PFN_UserConfigOnSupportedCommand = BOOL (*)(UINT nId, DWORD* pdwAvailable);
using PFN_UserConfigDropFromEquipList = void (*)(TREE_ITEM_DATA data);
using PFN_EquipListCopy = void (*)(TREE_ITEM_DATA data);
using PFN_UserConfigGetTreeImage = void (*)(TREE_ITEM_DATA data, DWORD* pdwImage);
using PFN_UserConfigGetTreeString = void (*)(TREE_ITEM_DATA data, char* pszText); // 300 bytes
using PFN_UserConfigWriteChannelLSTFile = void (*)(CFile* pFile);
using PFN_UserConfigIsModified = BOOL (*)();
using PFN_EquipListOnProperty = void (*)();
using PFN_NetConfigGetNetwork = void (*)(TREE_ITEM_DATA unused);
using PFN_NetConfigInit = BOOL (*)(CTreeCtrl* pTree);
using PFN_NetConfigRefresh = void (*)();
using PFN_NetConfigSupportedCommand = void (*)(DWORD* pdwAvailable); // 5 flags
using PFN_InitDLL = BOOL (*)(COutputInfoInterface* pOutput, UINT nSupportMode);
using PFN_NetConfigImport = void (*)();
using PFN_NetConfigOnProperty = void (*)();
using PFN_NetConfigCopy = void (*)(TREE_ITEM_DATA data);
using PFN_UserConfigDropFromOnLineList = void (*)(TREE_ITEM_DATA data);
using PFN_NetConfigOnLine = void (*)();
using PFN_UserConfigSetExpertMode = void (*)(BOOL bExpert);
using PFN_UserConfigSetTDRemoteFlag = void (*)(DWORD dwFlag);
using PFN_EquipListSetProtocol = void (*)(int nProtocol);
using PFN_EquipListCopyMulti = void (*)(TREE_ITEM_DATA data);
using PFN_UserConfigSetInfo = void (*)(ST_CONFIG_INFO* pInfo);
using PFN_DeleteChannelConfig = void (*)(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType);
using PFN_UserConfigSetInterfaceApParam = BOOL (*)(void* pParam);
// TRUE when the wizard was finished, FALSE when it was left without adding anything.
using PFN_EquipListCustomAdd = BOOL (*)();
using PFN_EquipListShowCombo = void (*)(CComboBox* pCombo);
using PFN_EquipListComboChanged = void (*)(CComboBox* pCombo);
// One module of a device's rack-optimised connection. The plug-in allocates each record with new and
// appends it to the program's list; the program deletes the records.
class CTagROModule
{
public:
    CString m_strName;
    int m_nSlotSize = 8; // bits of one slot: 8 or 16
    int m_nSlot = 0;
};
using CTagPtrList = CList<CTagROModule*, CTagROModule*>;

using PFN_UserConfigGetROModule = BOOL (*)(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnRackOptimised);
using PFN_UserConfigIsROTS = BOOL (*)();
// FALSE when the plug-in has no channel tree to poll on.
using PFN_UserConfigOnDiag = BOOL (*)(int nMode);
using PFN_UserConfigUpdateIP = void (*)(const BYTE* pbyAddress);

// Multi-configuration forms: (board, channel) first.
using PFN_UserConfigSave_Multi = BOOL (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_UserConfigClose_Multi = void (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_UserConfigIsModified_Multi = BOOL (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_UserConfigOnCommand_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, UINT nId);
using PFN_UserConfigOnSupportedCommand_Multi = BOOL (*)(DWORD dwBoard, DWORD dwChannel, UINT nId, DWORD* pdwAvailable);
using PFN_UserConfigGetTreeImage_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data, DWORD* pdwImage);
using PFN_UserConfigGetTreeString_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data, char* pszText);
using PFN_UserConfigDropFromEquipList_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data);
using PFN_UserConfigDropFromOnLineList_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data);
using PFN_UserConfigWriteChannelLSTFile_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, CFile* pFile);
using PFN_UserConfigOnDiag_Multi = BOOL (*)(DWORD dwBoard, DWORD dwChannel, int nMode);
using PFN_UserConfigUpdateIP_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, const BYTE* pbyAddress);
using PFN_EquipListCopy_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data);
using PFN_NetConfigGetNetwork_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA unused);
using PFN_NetConfigInit_Multi = BOOL (*)(DWORD dwBoard, DWORD dwChannel, CTreeCtrl* pTree);
using PFN_NetConfigRefresh_Multi = void (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_NetConfigSupportedCommand_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, DWORD* pdwAvailable);
using PFN_NetConfigImport_Multi = void (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_NetConfigOnProperty_Multi = void (*)(DWORD dwBoard, DWORD dwChannel);
using PFN_NetConfigCopy_Multi = void (*)(DWORD dwBoard, DWORD dwChannel, TREE_ITEM_DATA data);
using PFN_NetConfigOnLine_Multi = void (*)(DWORD dwBoard, DWORD dwChannel);
}

// The exported names a plug-in defines. A multi-configuration plug-in builds
// with TARVIC_PLUGIN_MULTI_CONFIG defined and gets the (board, channel) forms.
#if defined(TARVIC_PLUGIN_SIDE)
#define TARVIC_PLUGIN_API extern "C" __attribute__((visibility("default")))
TARVIC_PLUGIN_API BOOL EquipListInit(CTreeCtrl* pTree);
TARVIC_PLUGIN_API void EquipListRefresh();
TARVIC_PLUGIN_API void EquipListGetFilter(char (*pszNames)[50], int* pnNumbers, int* pnCurrent);
TARVIC_PLUGIN_API void EquipListSetFilter(int nFilter);
TARVIC_PLUGIN_API BOOL EquipListAddEquipment(const char* pszEdsPath);
TARVIC_PLUGIN_API void EquipListRemoveEquipment();
TARVIC_PLUGIN_API void EquipListSupportedCommand(BOOL* pbAvailable);
TARVIC_PLUGIN_API void EquipListGetFileFilterBoxString(char* pszFilter, DWORD dwSize);
TARVIC_PLUGIN_API BOOL UserConfigOpen(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree,
                                      DWORD* pdwModified, CInterfaceTagConsole* pTags);
TARVIC_PLUGIN_API void EquipListOnProperty();
TARVIC_PLUGIN_API BOOL InitDLL(COutputInfoInterface* pOutput, UINT nSupportMode);
TARVIC_PLUGIN_API void UserConfigSetExpertMode(BOOL bExpert);
TARVIC_PLUGIN_API void UserConfigSetTDRemoteFlag(DWORD dwFlag);
TARVIC_PLUGIN_API void EquipListSetProtocol(int nProtocol);
TARVIC_PLUGIN_API void EquipListCopyMulti(TREE_ITEM_DATA data);
TARVIC_PLUGIN_API void UserConfigSetInfo(ST_CONFIG_INFO* pInfo);
TARVIC_PLUGIN_API void DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType);
TARVIC_PLUGIN_API BOOL UserConfigSetInterfaceApParam(void* pParam);
TARVIC_PLUGIN_API BOOL EquipListCustomAdd();
TARVIC_PLUGIN_API void EquipListShowCombo(CComboBox* pCombo);
TARVIC_PLUGIN_API void EquipListComboChanged(CComboBox* pCombo);
TARVIC_PLUGIN_API BOOL UserConfigGetROModule(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnRackOptimised);
TARVIC_PLUGIN_API BOOL UserConfigIsROTS();
#if defined(TARVIC_PLUGIN_MULTI_CONFIG)
#define TARVIC_BC DWORD dwBoard, DWORD dwChannel,
#define TARVIC_BC0 DWORD dwBoard, DWORD dwChannel
#else
#define TARVIC_BC
#define TARVIC_BC0
#endif
TARVIC_PLUGIN_API BOOL UserConfigSave(TARVIC_BC0);
TARVIC_PLUGIN_API void UserConfigClose(TARVIC_BC0);
TARVIC_PLUGIN_API BOOL UserConfigIsModified(TARVIC_BC0);
TARVIC_PLUGIN_API void UserConfigOnCommand(TARVIC_BC UINT nId);
TARVIC_PLUGIN_API BOOL UserConfigOnSupportedCommand(TARVIC_BC UINT nId, DWORD* pdwAvailable);
TARVIC_PLUGIN_API void UserConfigGetTreeImage(TARVIC_BC TREE_ITEM_DATA data, DWORD* pdwImage);
TARVIC_PLUGIN_API void UserConfigGetTreeString(TARVIC_BC TREE_ITEM_DATA data, char* pszText);
TARVIC_PLUGIN_API void UserConfigDropFromEquipList(TARVIC_BC TREE_ITEM_DATA data);
TARVIC_PLUGIN_API void UserConfigDropFromOnLineList(TARVIC_BC TREE_ITEM_DATA data);
TARVIC_PLUGIN_API void UserConfigWriteChannelLSTFile(TARVIC_BC CFile* pFile);
TARVIC_PLUGIN_API BOOL UserConfigOnDiag(TARVIC_BC int nMode);
TARVIC_PLUGIN_API void UserConfigUpdateIP(TARVIC_BC const BYTE* pbyAddress);
TARVIC_PLUGIN_API void EquipListCopy(TARVIC_BC TREE_ITEM_DATA data);
TARVIC_PLUGIN_API void NetConfigGetNetwork(TARVIC_BC TREE_ITEM_DATA unused);
TARVIC_PLUGIN_API BOOL NetConfigInit(TARVIC_BC CTreeCtrl* pTree);
TARVIC_PLUGIN_API void NetConfigRefresh(TARVIC_BC0);
TARVIC_PLUGIN_API void NetConfigSupportedCommand(TARVIC_BC DWORD* pdwAvailable);
TARVIC_PLUGIN_API void NetConfigImport(TARVIC_BC0);
TARVIC_PLUGIN_API void NetConfigOnProperty(TARVIC_BC0);
TARVIC_PLUGIN_API void NetConfigCopy(TARVIC_BC TREE_ITEM_DATA data);
TARVIC_PLUGIN_API void NetConfigOnLine(TARVIC_BC0);
#undef TARVIC_BC
#undef TARVIC_BC0
#endif
