// A channel driven through the entry points over the installed data only (the
// shipped descriptions and EDS files), with the property sheets and boxes
// answered as a user would.
#define TARVIC_PLUGIN_SIDE
#include "PluginInstall.h"

#include "PluginModule.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"
#include "common/PluginInterface.h"

#include "pages/PluginImages.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsCatalog.h"
#include "user/EdsLibrary.h"
#include "user/EdsLibraryImport.h"
#include "user/OnlineLinks.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"

#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

#include "tarvic/TempDir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class CRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { lines.emplace_back(std::to_string(nLevel) + " " + strText.GetString()); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::string> lines;
};

// The channel's item database as the program hands it over: the devices and I/O blocks declared.
class CRecordingTags : public CInterfaceTagConsole
{
public:
    void ModuleBegin(TAG_EQUIP_HANDLE, int nEquip, int, int, int) override { m_nEquip = nEquip; }
    void AddTopic(const char* pszName, int, const char*, int nInputSize, int nOutputSize) override
    {
        topics.push_back(std::to_string(m_nEquip) + " " + pszName + " " + std::to_string(nInputSize) + "/" +
                         std::to_string(nOutputSize));
    }
    void ModuleEnd() override {}
    int InsertItem(CTagItem*, const char*) override { return 0; }
    void SetTagNameRoot(const char*, int) override {}
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return FALSE; }
    void GetDefaultEquipmentName(CString& strName, int) override { strName = "DEVICE_A"; }
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return FALSE; }
    void RemoveAllItems() override {}
    std::vector<std::string> topics;

private:
    int m_nEquip = -1;
};

void EnsureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "shipped_channel_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// The bytes of a file; empty when it cannot be read.
std::string Bytes(const std::filesystem::path& path)
{
    return CTempDir::ReadText(path);
}

unsigned U8(const std::string& s, size_t n) { return static_cast<unsigned char>(s.at(n)); }
unsigned U16(const std::string& s, size_t n) { return U8(s, n) | U8(s, n + 1) << 8; }
uint32_t U32(const std::string& s, size_t n) { return U16(s, n) | static_cast<uint32_t>(U16(s, n + 2)) << 16; }

// The common CRC-32 (reflected 0xEDB88320), written here so that the check
// does not rest on the code it checks.
uint32_t Crc32(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : s) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A sectioned block file's header: magic, version, at most 15 blocks, the
// channel's 42-byte file-info area, and the file ending where its item store does.
void ExpectBlockFile(const std::filesystem::path& path)
{
    SCOPED_TRACE(path.filename().string());
    const std::string s = Bytes(path);
    ASSERT_GE(s.size(), 16u);
    EXPECT_EQ(s.substr(0, 6), std::string("APPBF\0", 6));
    EXPECT_EQ(U32(s, 6), 0x19980601u);
    const unsigned nBlocks = U8(s, 10);
    EXPECT_GE(nBlocks, 1u);
    EXPECT_LE(nBlocks, 15u);
    EXPECT_EQ(U16(s, 11), 42u);
    const size_t nStore = 16 + 16 * nBlocks;
    ASSERT_GE(s.size(), nStore + 16);
    EXPECT_EQ(U8(s, nStore), 2u);
    EXPECT_EQ(s.size(), U32(s, nStore + 1) + U16(s, nStore + 5));
}

const BYTE kAdapterAddresses[2][4] = {{192, 168, 1, 21}, {192, 168, 1, 22}};

} // namespace

class ShippedChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid());
        ASSERT_TRUE(m_install.Register());
        ReadPluginFolderSettings();
        // The installation step puts the shipped EDS files into the library folder.
        const std::filesystem::path library = m_install.ConfigFolder().parent_path().parent_path() / "Device Library" /
                                              "ETHERNET_IP_EDS";
        std::filesystem::create_directories(library);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TARVIC_SOURCE_DIR) + "/data/eds"))
            std::filesystem::copy_file(entry.path(), library / entry.path().filename());
        EnsureApplication();
        SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_boxes.emplace_back(strText.GetString());
            return DefaultMessageBoxAnswer(nType);
        });
        CNodeProperties::ST_HANDLERS handlers;
        handlers.showNodeSheet = [this](CNodeProperties&, CAppParamGroup** ppNode, CAppResources*, int nMode,
                                        HTREEITEM*, HTREEITEM*) -> UINT {
            m_sheets.push_back(std::string((*ppNode)->GetName(nullptr).GetString()) + " mode " + std::to_string(nMode));
            return 1;
        };
        handlers.showChassisSheet = [this](CNodeProperties&, CAppParamGroup* pDevice, CAppResources*) -> UINT {
            m_sheets.push_back(std::string("chassis ") + pDevice->GetName(nullptr).GetString());
            return 1;
        };
        CNodeProperties::SetHandlers(handlers);
        ASSERT_TRUE(m_config.Create(0, CRect(0, 0, 300, 400), nullptr, 1));
        ASSERT_TRUE(m_library.Create(0, CRect(0, 0, 300, 400), nullptr, 2));
    }
    void TearDown() override
    {
        // The process keeps the plug-in's state; its trees die with the case.
        for (CBaseLnkConfig* pLink : {GetUserConfigLink(), GetEquipListLink(), GetNetConfigLink()})
            pLink->GetTreeNode()->Detach();
        ResetGlobals();
        SetEdsServices(ST_EDS_SERVICES());
        // The catalogue in memory belongs to the case's library folder.
        GetLibraryCatalog().Clear();
        CNodeProperties::SetHandlers({});
        SetMessageBoxHandler(nullptr);
        CPluginInstall::Unregister();
    }
    void Open()
    {
        ASSERT_TRUE(InitDLL(&m_output, 0));
        ST_CONFIG_INFO info{};
        info.dwSize = sizeof(ST_CONFIG_INFO);
        info.dwBoard = 1;
        info.dwProtocol = 156;
        info.wVersion = 1;
        info.byAlignment = 2;
        UserConfigSetInfo(&info);
        ASSERT_TRUE(EquipListInit(&m_library));
        m_tags.topics.clear();
        ASSERT_TRUE(UserConfigOpen(1, 0, 0, &m_config, nullptr, &m_tags));
    }

    // The device library as the add-EDS wizard leaves it: the project's fixture
    // files imported by the library's own import and listed in its catalogue.
    void ImportFixtureEds()
    {
        CAnalyzeEDS analyzer;
        ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FAST));
        CEdsLibraryImport import;
        import.SetSilent();
        CEdsCatalog catalog;
        catalog.Create();
        for (const char* pszFile : {"plain_adapter.eds", "modular_adapter.eds", "io_module_1.eds", "io_module_2.eds"}) {
            SCOPED_TRACE(pszFile);
            CString strError;
            BYTE byStatus = 0;
            CAppParamGroup* pNode = nullptr;
            const std::string strPath = std::string(TARVIC_SOURCE_DIR) + "/plugin/common/tests/shipped_eds/" + pszFile;
            ASSERT_EQ(import.ImportEdsFile(nullptr, strPath.c_str(), &analyzer, strError, byStatus, pNode), 1);
            std::unique_ptr<CAppParamGroup> pHold(pNode);
            ASSERT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED) << strError.GetString();
            ST_CATALOG_ENTRY entry;
            ASSERT_TRUE(MakeCatalogEntry(pNode, entry));
            ASSERT_TRUE(catalog.AddEntry(entry));
        }
        ASSERT_TRUE(catalog.Save((GetEdsLibraryPath() + "edslist.xml").GetString(), 0));
        // The library view opens again on the new catalogue, as at the next start.
        GetEquipListLink()->GetTreeNode()->Detach();
        GetEquipListLink()->Reset();
        ASSERT_TRUE(EquipListInit(&m_library));
        EquipListRefresh();
    }
    // The library item of that label, searched below the top-level groups.
    HTREEITEM LibraryItem(const char* pszLabel)
    {
        for (HTREEITEM hGroup = m_library.GetRootItem(); hGroup != nullptr; hGroup = m_library.GetNextSiblingItem(hGroup))
            for (HTREEITEM h = m_library.GetChildItem(hGroup); h != nullptr; h = m_library.GetNextSiblingItem(h))
                if (m_library.GetItemText(h) == pszLabel)
                    return h;
        return nullptr;
    }
    // The library's two adapters dropped on the channel, the module at 192.168.1.10 and the adapters
    // at kAdapterAddresses.
    void DropTwoAdapters(std::vector<CAppParamGroup*>& devices)
    {
        for (const char* pszLabel : {"Plain Adapter", "Modular Adapter"}) {
            HTREEITEM hItem = LibraryItem(pszLabel);
            ASSERT_NE(hItem, nullptr) << pszLabel;
            m_library.SelectItem(hItem);
            UserConfigDropFromEquipList(0);
        }
        devices = Devices();
        ASSERT_EQ(devices.size(), 2u);
        const BYTE abyModule[] = {192, 168, 1, 10};
        UserConfigUpdateIP(abyModule);
        for (size_t i = 0; i < 2; ++i) {
            CAppParamAddress* pAddress = nullptr;
            ASSERT_TRUE(devices[i]->GetAt("NET_IPADDR", pAddress));
            pAddress->SetData(kAdapterAddresses[i], 4);
        }
    }
    // The channel's device nodes, in tree order.
    static std::vector<CAppParamGroup*> Devices()
    {
        std::vector<CAppParamGroup*> devices;
        CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
        for (POSITION pos = pRoot != nullptr ? pRoot->GetStartPosition() : nullptr; pos != nullptr;) {
            CAppParamGroup* pGroup = pRoot->GetNextPtr(pos)->GetGroup();
            if (pGroup != nullptr && pGroup->GetAlias() == "EQUIPMENT_PROFILE_EIP")
                devices.push_back(pGroup);
        }
        return devices;
    }
    // The first connection display group of a device or module.
    static CAppParamGroup* FirstConnection(CAppParamGroup* pNode)
    {
        CAppParam* pDisplay = pNode->_GetAt("DISPLAYGRP_CONN");
        CAppParamGroup* pGroup = pDisplay != nullptr ? pDisplay->GetGroup() : nullptr;
        POSITION pos = pGroup != nullptr ? pGroup->GetStartPosition() : nullptr;
        return pos != nullptr ? pGroup->GetNextPtr(pos)->GetGroup() : nullptr;
    }
    static DWORD Number(CAppParamGroup* pNode, const char* pszKey)
    {
        DWORD dw = 0xFFFFFFFFu;
        if (pNode != nullptr)
            pNode->GetValue(pszKey, dw);
        return dw;
    }
    static std::vector<BYTE> Address(CAppParamGroup* pNode, const char* pszKey)
    {
        CByteArray arr;
        if (CAppParam* p = pNode->_GetAt(pszKey))
            p->GetData(arr);
        return std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize());
    }

    CPluginInstall m_install;
    CRecordingOutput m_output;
    CRecordingTags m_tags;
    CTreeCtrl m_config;
    CTreeCtrl m_library;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_sheets;
};

// A new channel opens over the installed descriptions alone, with no message.
TEST_F(ShippedChannelTest, ANewChannelOpensOverTheInstalledData)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    EXPECT_TRUE(m_boxes.empty());
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetName(nullptr), "EtherNet/IP Configuration");
    ASSERT_NE(GetDisplayOptions(), nullptr);
    UserConfigClose();
}

// The scanner module's identity for each PLC family comes with the installed data: the diagnostic
// polling compares the module it reaches with it (vendor 0 and product 0 matched no module).
TEST_F(ShippedChannelTest, TheModuleIdentityOfEachFamilyIsInstalled)
{
    ST_TPF_IN_PARAM host;
    for (DWORD dwBoardType : {1u, 2u}) {
        SCOPED_TRACE(dwBoardType);
        ASSERT_TRUE(InitDLL(&m_output, 0));
        ST_CONFIG_INFO info{};
        info.dwSize = sizeof(ST_CONFIG_INFO);
        info.dwBoard = 1;
        info.dwBoardType = dwBoardType;
        info.dwProtocol = 156;
        info.wVersion = 1;
        info.byAlignment = 2;
        info.pTpfInParam = reinterpret_cast<std::uintptr_t>(&host);
        UserConfigSetInfo(&info);
        ASSERT_TRUE(EquipListInit(&m_library));
        ASSERT_TRUE(UserConfigOpen(1, 0, 0, &m_config, nullptr, nullptr));
        CString strFamily;
        GetPlcFamilyName(strFamily);
        EXPECT_EQ(strFamily, dwBoardType == 1 ? "Brisant" : "Corvel");
        EXPECT_EQ(GetModuleVendorId(), 243);
        EXPECT_EQ(GetModuleDeviceType(), 12);
        EXPECT_EQ(GetModuleProductCode(), 1025);
        UserConfigClose();
        ResetGlobals();
    }
}

// An empty channel saves its block files, its image and its listing; opened
// again from what it saved, it saves the same bytes.
TEST_F(ShippedChannelTest, AnEmptyChannelSavesItsFilesAndTheSameBytesAfterAReload)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The module's own address, as the program's TCP/IP window sets it.
    const BYTE abyModule[] = {10, 20, 30, 40};
    UserConfigUpdateIP(abyModule);
    ASSERT_TRUE(UserConfigSave());
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    const std::filesystem::path folder = m_install.ConfigFolder();
    const char* const kBlockFiles[] = {"CNFMAST.001", "CNFSERV.101", "CNFADMIO.101", "CNFEIPIO.101"};
    for (const char* pszFile : kBlockFiles)
        ExpectBlockFile(folder / pszFile);

    // The image: its length at 4, at 8 the CRC-32 of itself with bytes 4 to 11
    // zero, at 0 the word of bytes 32 and 33 of the master file's file-info area.
    std::string image = Bytes(folder / "Dravo.BIN");
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(U32(image, 4), image.size());
    const uint32_t dwCrc = U32(image, 8);
    image.replace(4, 8, 8, '\0');
    EXPECT_EQ(Crc32(image), dwCrc);
    const std::string master = Bytes(folder / "CNFMAST.001");
    const size_t nInfo = 16 + 16 * (U8(master, 10) + 1);
    EXPECT_EQ(U16(image, 0), U8(master, nInfo + 32) * 256 + U8(master, nInfo + 33));

    {
        CFile file;
        const std::string strPath = (folder / "channel.lst").string();
        ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
        UserConfigWriteChannelLSTFile(&file);
        file.Close();
        const std::string strText = Bytes(strPath);
        const std::string strDashes(65, '-');
        for (const char* pszTitle : {"Module Communication", "Channel Information", "TCP/IP Information"})
            EXPECT_NE(strText.find(strDashes + "\r\n" + pszTitle + "\r\n" + strDashes + "\r\n"), std::string::npos)
                << pszTitle;
        EXPECT_NE(strText.find("Address Mode                       = Static"), std::string::npos) << strText;
    }

    std::vector<std::string> first;
    for (const char* pszFile : kBlockFiles)
        first.push_back(Bytes(folder / pszFile));
    first.push_back(Bytes(folder / "Dravo.BIN"));
    UserConfigClose();

    ASSERT_NO_FATAL_FAILURE(Open());
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_NE(pRoot->_GetAt("CHANNEL\\GEN_GROUP_GENERAL\\GEN_MODULE_NAME"), nullptr);
    CByteArray arrAddress;
    ASSERT_NE(pRoot->_GetAt("TCPIP\\GEN_IPADDR"), nullptr);
    pRoot->_GetAt("TCPIP\\GEN_IPADDR")->GetData(arrAddress);
    ASSERT_EQ(arrAddress.GetSize(), 4);
    EXPECT_EQ(std::vector<BYTE>(arrAddress.GetData(), arrAddress.GetData() + 4), std::vector<BYTE>(abyModule, abyModule + 4));
    ASSERT_TRUE(UserConfigSave());
    std::vector<std::string> second;
    for (const char* pszFile : kBlockFiles)
        second.push_back(Bytes(folder / pszFile));
    second.push_back(Bytes(folder / "Dravo.BIN"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

// A plain adapter inserted from the device library, at its address, is saved
// into all five block files and the image; opened again it is the same device
// and the next save writes the same bytes.
TEST_F(ShippedChannelTest, ALibraryAdapterIsSavedIntoEveryBlockFileAndReloaded)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    HTREEITEM hAdapter = LibraryItem("Plain Adapter");
    ASSERT_NE(hAdapter, nullptr);
    EXPECT_NE(LibraryItem("Modular Adapter"), nullptr);
    EXPECT_NE(LibraryItem("I/O Module 1"), nullptr);
    m_library.SelectItem(hAdapter);
    UserConfigDropFromEquipList(0);
    EXPECT_EQ(m_sheets, std::vector<std::string>{"Plain Adapter mode 1"});
    std::vector<CAppParamGroup*> devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    // The address as the device's property sheet stores it.
    const BYTE abyAdapter[] = {192, 168, 1, 21};
    CAppParamAddress* pAddress = nullptr;
    ASSERT_TRUE(devices[0]->GetAt("NET_IPADDR", pAddress));
    pAddress->SetData(abyAdapter, 4);
    ASSERT_TRUE(UserConfigSave());
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    EXPECT_TRUE(m_boxes.empty());

    const std::filesystem::path folder = m_install.ConfigFolder();
    const char* const kFiles[] = {"CNFMAST.001", "CNFSERV.101", "CNFADMIO.101", "CNFEIPEM.101", "CNFEIPIO.101"};
    std::vector<std::string> first;
    for (const char* pszFile : kFiles) {
        ExpectBlockFile(folder / pszFile);
        first.push_back(Bytes(folder / pszFile));
    }
    std::string image = Bytes(folder / "Dravo.BIN");
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(U32(image, 4), image.size());
    first.push_back(image);
    const uint32_t dwCrc = U32(image, 8);
    image.replace(4, 8, 8, '\0');
    EXPECT_EQ(Crc32(image), dwCrc);
    // The used EDS file is kept with the configuration.
    EXPECT_TRUE(std::filesystem::exists(folder / "EDS" / "00F3000C00510101.eds"));
    UserConfigClose();

    ASSERT_NO_FATAL_FAILURE(Open());
    devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->GetName(nullptr), "Plain Adapter");
    EXPECT_EQ(Address(devices[0], "NET_IPADDR"), std::vector<BYTE>(abyAdapter, abyAdapter + 4));
    ASSERT_TRUE(UserConfigSave());
    std::vector<std::string> second;
    for (const char* pszFile : kFiles)
        second.push_back(Bytes(folder / pszFile));
    second.push_back(Bytes(folder / "Dravo.BIN"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

// A device's DHCP switch and identification read as their choices in the lists, and they and the
// channel's speed are saved as the same codes a plain number of that value gives (what a configuration
// saved before holds).
TEST_F(ShippedChannelTest, TheDhcpChoicesShowTheirTextsAndSaveTheirCodes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    CAppParamGroup* pDevice = devices[0];
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    auto Shown = [&](const char* pszKey) {
        CString strText;
        pDevice->FindFmtValue(pszKey, strText, pResources);
        return std::string(strText.GetString());
    };
    EXPECT_EQ(Shown("NET_ENABLE_DHCP"), "No");
    EXPECT_EQ(Shown("NET_DHCP_TYPE"), "MAC Address");
    ASSERT_TRUE(pDevice->SetValue("NET_ENABLE_DHCP", static_cast<ULONG>(1)));
    ASSERT_TRUE(pDevice->SetValue("NET_DHCP_TYPE", static_cast<ULONG>(1)));
    ASSERT_TRUE(pDevice->SetValue("NET_HOST", CString("adapter_1")));
    EXPECT_EQ(Shown("NET_ENABLE_DHCP"), "Yes");
    EXPECT_EQ(Shown("NET_DHCP_TYPE"), "Host Name");

    const std::filesystem::path folder = m_install.ConfigFolder();
    const char* const kFiles[] = {"CNFMAST.001", "CNFEIPIO.101", "Dravo.BIN"};
    auto Save = [&] {
        std::vector<std::string> files;
        EXPECT_TRUE(UserConfigSave());
        for (const char* pszFile : kFiles)
            files.push_back(Bytes(folder / pszFile));
        return files;
    };
    const std::vector<std::string> chosen = Save();
    // The same values as plain numbers, the channel's speed at its default code 5 among them.
    CAppParamGroup* pEthernet = GetUserConfigLink()->GetConfigRoot()->_GetAt("CHANNEL\\GEN_GROUP_ETHERNET")->GetGroup();
    for (auto [pGroup, pszKey, nValue] : {std::tuple{pDevice, "NET_ENABLE_DHCP", 1ul}, std::tuple{pDevice, "NET_DHCP_TYPE", 1ul},
                                          std::tuple{pEthernet, "ETH_BAUD_RATE", 5ul}}) {
        pGroup->RemoveParam(pszKey);
        pGroup->SetAt(pszKey, new CAppParamNumeric(pszKey))->SetValue(nValue);
    }
    EXPECT_EQ(Save(), chosen);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

// The channel's, the module's, a connection's, a port's and the display options' switches read as words,
// a value without a meaning as its number; each is saved as the same bytes a plain number gives (what a
// configuration saved before holds).
TEST_F(ShippedChannelTest, SwitchesReadAsWordsAndSaveTheirCodes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    CAppParamGroup* pEip = pRoot->_GetAt("CHANNEL\\GEN_GROUP_ETHERNET_IP")->GetGroup();
    CAppParamGroup* pTcpip = pRoot->_GetAt("TCPIP")->GetGroup();
    CAppParamGroup* pConnection = FirstConnection(devices[0]);
    CAppParamGroup* pPort = AddOnlineAddressGroup(devices[0]);
    CAppParamGroup* pOptions = GetDisplayOptions();
    ASSERT_TRUE(pEip != nullptr && pTcpip != nullptr && pConnection != nullptr && pPort != nullptr && pOptions);
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    auto Shown = [&](CAppParamGroup* pGroup, const char* pszKey) {
        CString strText;
        pGroup->FindFmtValue(pszKey, strText, pResources);
        return std::string(strText.GetString());
    };
    const struct
    {
        CAppParamGroup* pGroup;
        const char* pszKey;
        ULONG nValue;
        const char* pszShown;
    } kCases[] = {
        {pEip, "ALLOW_EXP_MESS", 1, "Allowed"},     {pEip, "ALLOW_EXP_MESS", 0, "Refused"},
        {pTcpip, "ADDR_MODE", 1, "Flash Memory"},   {pTcpip, "SNMP_MANAGE", 1, "Yes"},
        {pConnection, "CONNTYPE", 2, "Input Only"}, {pConnection, "CONNTYPE", 3, "3"},
        {pConnection, "CONNTYPE", 63, "Rack Optimization (Module)"},
        {pConnection, "CONNTYPE", 4, "Exclusive Owner"},
        {pPort, "ENABLE_ADDRESS_TYPE", 0, "DHCP"},  {pPort, "ENABLE_ADDRESS_TYPE", 1, "BOOTP"},
        {pPort, "ENABLE_ADDRESS_TYPE", 2, "Static"}, {pPort, "ENABLE_DNS", 1, "Yes"},
        {pPort, "AUTO_PORT_DUPLEX", 0, "No"},       {pPort, "DUPLEX", 1, "Full Duplex"},
        {pOptions, "DISPLAY_KESTRANE NUMBER", 0, "No"}, {pOptions, "DISPLAY_ADDRESS", 1, "Yes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszKey);
        ASSERT_TRUE(c.pGroup->SetValue(c.pszKey, c.nValue));
        EXPECT_EQ(Shown(c.pGroup, c.pszKey), c.pszShown);
        EXPECT_EQ(Number(c.pGroup, c.pszKey), c.nValue);
    }

    const std::filesystem::path folder = m_install.ConfigFolder();
    const char* const kFiles[] = {"CNFMAST.001", "CNFEIPIO.101", "Dravo.BIN", "appcnfg.ini"};
    auto Save = [&] {
        std::vector<std::string> files;
        EXPECT_TRUE(UserConfigSave());
        for (const char* pszFile : kFiles)
            files.push_back(Bytes(folder / pszFile));
        return files;
    };
    const std::vector<std::string> chosen = Save();
    // The same values as the numbers of a configuration saved before (its connection type a plain value).
    for (auto [pGroup, pszKey, nValue] : {std::tuple{pEip, "ALLOW_EXP_MESS", 0ul}, std::tuple{pTcpip, "SNMP_MANAGE", 1ul},
                                          std::tuple{pOptions, "DISPLAY_KESTRANE NUMBER", 0ul}}) {
        pGroup->RemoveParam(pszKey);
        pGroup->SetAt(pszKey, new CAppParamNumeric(pszKey))->SetValue(nValue);
    }
    pConnection->RemoveParam("CONNTYPE");
    pConnection->SetAt("CONNTYPE", new CAppParamValue("CONNTYPE"))->SetValue(4l);
    pPort->RemoveParam("ENABLE_ADDRESS_TYPE");
    pPort->SetAt("ENABLE_ADDRESS_TYPE", new CAppParamNumeric("ENABLE_ADDRESS_TYPE"))->SetValue(1ul);
    // A member's place: the key of the one before it.
    auto Place = [](CAppParamGroup* pGroup, const char* pszKey) {
        std::string strBefore;
        for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;) {
            const CString strKey = pGroup->GetNextPtr(pos)->GetKey();
            if (strKey == pszKey)
                break;
            strBefore = strKey.GetString();
        }
        return strBefore;
    };
    const std::string astrPlaces[] = {Place(pEip, "ALLOW_EXP_MESS"), Place(pTcpip, "SNMP_MANAGE"), Place(pConnection, "CONNTYPE"),
                            Place(pPort, "ENABLE_ADDRESS_TYPE")};
    EXPECT_EQ(Save(), chosen);
    UserConfigClose();

    // Opened again, such a configuration shows the choices in their places, and saves the same bytes.
    ASSERT_NO_FATAL_FAILURE(Open());
    devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    pRoot = GetUserConfigLink()->GetConfigRoot();
    pEip = pRoot->_GetAt("CHANNEL\\GEN_GROUP_ETHERNET_IP")->GetGroup();
    pTcpip = pRoot->_GetAt("TCPIP")->GetGroup();
    pConnection = FirstConnection(devices[0]);
    pPort = devices[0]->_GetAt("ONLINE_ADDRESS")->GetGroup();
    pResources = GetUserConfigLink()->GetResources();
    for (auto [pGroup, pszKey, pszShown, nPlace] :
         {std::tuple{pEip, "ALLOW_EXP_MESS", "Refused", astrPlaces[0]}, std::tuple{pTcpip, "SNMP_MANAGE", "Yes", astrPlaces[1]},
          std::tuple{pConnection, "CONNTYPE", "Exclusive Owner", astrPlaces[2]},
          std::tuple{pPort, "ENABLE_ADDRESS_TYPE", "BOOTP", astrPlaces[3]}}) {
        SCOPED_TRACE(pszKey);
        EXPECT_NE(dynamic_cast<CAppParamEnumSingle*>(pGroup->_GetAt(pszKey)), nullptr);
        EXPECT_EQ(Shown(pGroup, pszKey), pszShown);
        EXPECT_EQ(Place(pGroup, pszKey), nPlace);
    }
    EXPECT_EQ(Save(), chosen);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

// A custom key whose vendor, product code and major revision are compatible reads so in the lists and
// the listing, whether it was just chosen or the configuration was opened again; the second save writes
// the same bytes.
TEST_F(ShippedChannelTest, ACustomKeyReadsTheSameWhenOpenedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    CAppParamGroup* pConnection = FirstConnection(devices[0]);
    ASSERT_NE(pConnection, nullptr);
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    // Each choice through its check rule first, as the connection page stores it.
    auto Choose = [&](const char* pszKey, ULONG nValue, bool bRule) {
        CAppParam* pParam = pConnection->_GetAt(pszKey);
        ASSERT_NE(pParam, nullptr) << pszKey;
        CAppRuleCheckParam* pCheck = nullptr;
        try {
            pResources->LoadRule(pCheck, "SYS_VALID", pResources->FindProfile(pParam));
        } catch (const CAppException&) {
            pCheck = nullptr; // no profile: no rule
        }
        std::unique_ptr<CAppRuleCheckParam> pHold(pCheck);
        if (bRule)
            ASSERT_NE(pCheck, nullptr) << pszKey;
        if (pCheck != nullptr) {
            pCheck->SetParam(pParam);
            CAppVariant v;
            v = nValue;
            ASSERT_TRUE(pCheck->IsValueValid(v)) << pszKey;
        }
        ASSERT_TRUE(pConnection->SetValue(pszKey, nValue)) << pszKey;
    };
    Choose("KEYING", 3, true);
    Choose("KEYING_CUSTOM", 1, true);
    for (const char* pszKey : {"KEYING_VENDOR", "KEYING_PRODUCT_CODE", "KEYING_MAJOR_VERSION"})
        Choose(pszKey, 0, false);

    const char* const kKeys[] = {"KEYING_VENDOR", "KEYING_PRODUCT_TYPE", "KEYING_PRODUCT_CODE", "KEYING_MAJOR_VERSION",
                                 "KEYING_MINOR_VERSION"};
    const std::vector<std::string> expected = {"Compatible", "Not Checked", "Compatible", "Compatible", "Not Checked"};
    auto Shown = [&] {
        std::vector<std::string> shown;
        for (const char* pszKey : kKeys) {
            CString strText;
            pConnection->FindFmtValue(pszKey, strText, pResources);
            shown.emplace_back(strText.GetString());
        }
        return shown;
    };
    const std::filesystem::path folder = m_install.ConfigFolder();
    // The listing's keying lines (the listing keeps its texts in the tree, so it is written before each
    // save), and the saved files.
    auto Save = [&](std::vector<std::string>& lines) {
        CFile file;
        const std::string strPath = (folder / "channel.lst").string();
        EXPECT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
        UserConfigWriteChannelLSTFile(&file);
        file.Close();
        std::istringstream in(Bytes(strPath));
        lines.clear();
        for (std::string strLine; std::getline(in, strLine);)
            for (const char* pszName : {"Vendor ", "Product Type ", "Product Code ", "Major Revision ", "Minor Revision "})
                if (strLine.find(pszName) != std::string::npos && strLine.find(" = ") != std::string::npos)
                    lines.push_back(strLine);
        std::vector<std::string> files;
        EXPECT_TRUE(UserConfigSave());
        for (const char* pszFile : {"CNFEIPIO.101", "Dravo.BIN"})
            files.push_back(Bytes(folder / pszFile));
        return files;
    };
    EXPECT_EQ(Shown(), expected);
    std::vector<std::string> firstLines;
    const std::vector<std::string> first = Save(firstLines);
    ASSERT_EQ(firstLines.size(), 5u);
    for (const std::string& strLine : firstLines)
        EXPECT_TRUE(strLine.find("= Compatible") != std::string::npos || strLine.find("= Not Checked") != std::string::npos)
            << strLine;
    EXPECT_EQ(std::count_if(firstLines.begin(), firstLines.end(),
                            [](const std::string& s) { return s.find("= Compatible") != std::string::npos; }),
              3);
    UserConfigClose();

    ASSERT_NO_FATAL_FAILURE(Open());
    devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    pConnection = FirstConnection(devices[0]);
    ASSERT_NE(pConnection, nullptr);
    pResources = GetUserConfigLink()->GetResources();
    EXPECT_EQ(Shown(), expected);
    std::vector<std::string> secondLines;
    EXPECT_EQ(Save(secondLines), first);
    EXPECT_EQ(secondLines, firstLines);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

// In French the installed choices read as French words.
TEST_F(ShippedChannelTest, InFrenchTheChoicesReadAsFrenchWords)
{
    const EN_LANGUAGE enBefore = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    Open();
    SetResourceLanguage(enBefore);
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    ASSERT_NE(pRoot, nullptr);
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    for (auto [pGroup, pszPath, pszShown] :
         {std::tuple{pRoot, "CHANNEL\\GEN_GROUP_ETHERNET_IP\\ALLOW_EXP_MESS", "Autorisés"},
          std::tuple{pRoot, "TCPIP\\ADDR_MODE", "Statique"}, std::tuple{pRoot, "TCPIP\\SNMP_MANAGE", "Non"},
          std::tuple{GetDisplayOptions(), "DISPLAY_KESTRANE NUMBER", "Oui"}}) {
        CString strText;
        ASSERT_NE(pGroup, nullptr);
        pGroup->FindFmtValue(pszPath, strText, pResources);
        EXPECT_EQ(strText, pszShown) << pszPath;
    }
    UserConfigClose();
}

// The chassis its page chose is listed under the captions of its file and catalogue number, never
// their keys.
TEST_F(ShippedChannelTest, TheChosenChassisIsListedUnderCaptions)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    ASSERT_EQ(LoadEquipmentEds(devices[1]), 1);
    CAppParamGroup* pRack = GetRackGroup(devices[1]);
    ASSERT_NE(pRack, nullptr);
    SetRackText(pRack, "INF_FILE_NAME", "00F3000C00520101.eds");
    SetRackText(pRack, "INF_CATALOG", "RK-4");
    EXPECT_EQ(pRack->_GetAt("INF_FILE_NAME")->GetName(nullptr), "EDS File");
    EXPECT_EQ(pRack->_GetAt("INF_CATALOG")->GetName(nullptr), "Catalog Number");
    CFile file;
    const std::string strPath = (m_install.ConfigFolder() / "channel.lst").string();
    ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    UserConfigWriteChannelLSTFile(&file);
    file.Close();
    const std::string strText = Bytes(strPath);
    const size_t nChassis = strText.find("  Chassis\r\n");
    ASSERT_NE(nChassis, std::string::npos);
    EXPECT_NE(strText.find("     Catalog Number                     = RK-4\r\n", nChassis), std::string::npos);
    EXPECT_NE(strText.find("     EDS File                           = 00F3000C00520101.eds\r\n", nChassis),
              std::string::npos);
    EXPECT_EQ(strText.find("INF_"), std::string::npos);

    // A chassis chosen before its texts had captions takes them when the channel opens again.
    for (const char* pszKey : {"INF_FILE_NAME", "INF_CATALOG"})
        pRack->_GetAt(pszKey)->SetName(pszKey);
    ASSERT_TRUE(UserConfigSave());
    UserConfigClose();
    ASSERT_NO_FATAL_FAILURE(Open());
    pRack = GetRackGroup(Devices()[1]);
    ASSERT_NE(pRack, nullptr);
    EXPECT_EQ(pRack->_GetAt("INF_FILE_NAME")->GetName(nullptr), "EDS File");
    EXPECT_EQ(pRack->_GetAt("INF_CATALOG")->GetName(nullptr), "Catalog Number");
    UserConfigClose();
}

// Opening the window of a device's address proposes the module's network with the device's number; the
// module's own address has no such proposal.
TEST_F(ShippedChannelTest, ADeviceAddressWindowProposesTheModuleNetworkAndTheDeviceNumber)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    ASSERT_TRUE(pRoot->SetValue("TCPIP\\ADDR_MODE", static_cast<ULONG>(0)));
    // As the address window loads its page rule: from the edited parameter's profile.
    auto Proposed = [&](CAppParam* pAddress) {
        CAppRuleInitParam* pInit = nullptr;
        if (!pResources->LoadRule(pInit, "SYS_INIT", pResources->FindProfile(pAddress)))
            return std::vector<BYTE>{};
        std::unique_ptr<CAppRuleInitParam> pHold(pInit);
        pInit->SetParam(pAddress);
        pInit->InitializePage();
        CByteArray arr;
        static_cast<CAppParamAddress*>(pAddress)->GetDefaultValue(arr);
        return std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize());
    };
    const std::vector<BYTE> current = Address(devices[1], "NET_IPADDR");
    EXPECT_EQ(Proposed(devices[1]->_GetAt("NET_IPADDR")), (std::vector<BYTE>{192, 168, 1, 2}));
    EXPECT_EQ(Address(devices[1], "NET_IPADDR"), current) << "only the default is proposed";
    CAppParam* pModule = pRoot->_GetAt("TCPIP\\GEN_IPADDR");
    ASSERT_NE(pModule, nullptr);
    CAppRuleInitParam* pInit = nullptr;
    EXPECT_FALSE(pResources->LoadRule(pInit, "SYS_INIT", pResources->FindProfile(pModule)));
    delete pInit;
    UserConfigClose();
}

// A device of the channel tree shows a picture, the failing one while the diagnostic finds a connection
// stopped, and the working one again when the device is not in use.
TEST_F(ShippedChannelTest, ADeviceShowsTheFailingPictureByItsDiagnosticState)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    m_library.SelectItem(LibraryItem("Plain Adapter"));
    UserConfigDropFromEquipList(0);
    const std::vector<CAppParamGroup*> devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    CAppParamGroup* pDevice = devices[0];
    // What the tree draws for the device: its image list's picture at the index the plug-in gives.
    auto Picture = [&] {
        const HTREEITEM hItem = GetUserConfigLink()->GetTreeNode()->FindItem(pDevice);
        CImageList* pImages = m_config.GetImageList(TVSIL_NORMAL);
        if (hItem == nullptr || pImages == nullptr)
            return QImage();
        DWORD dwImage = 0xFFFFFFFFu;
        UserConfigGetTreeImage(m_config.GetItemData(hItem), &dwImage);
        return pImages->GetIcon(static_cast<int>(dwImage)).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    auto Drawn = [](UINT nId) {
        const void* pData = nullptr;
        UINT nSize = 0;
        QImage image;
        if (PluginImageResources().FindData(nId, RT_BITMAP, pData, nSize))
            image.loadFromData(static_cast<const uchar*>(pData), static_cast<int>(nSize), "PNG");
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage ok = Drawn(IDI_TREE_DEVICE_OK);
    const QImage failing = Drawn(IDI_TREE_DEVICE_KO);
    ASSERT_FALSE(ok.isNull());
    ASSERT_NE(ok, failing);
    EXPECT_EQ(Number(pDevice, "STATE_FOR_DIAG"), 1u) << "not diagnosed after the insertion";
    EXPECT_EQ(Picture(), ok);
    struct ST_CASE
    {
        DWORD dwEnabled;
        DWORD dwState;
        bool bFailing;
    };
    for (const ST_CASE& c : {ST_CASE{1, 2, false}, ST_CASE{1, 3, true}, ST_CASE{0, 3, false}, ST_CASE{1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.dwEnabled << " state " << c.dwState);
        pDevice->SetValue("EQUIPMENT STATE", c.dwEnabled);
        pDevice->SetValue("STATE_FOR_DIAG", c.dwState);
        EXPECT_EQ(Picture(), c.bFailing ? failing : ok);
    }
    UserConfigClose();
}

// The installed label rules: the channel, the module's TCP/IP node and each device read their own
// labels, which the display options change; the library is sorted, and the catalogue-number option,
// left through the display options' own rules, relabels and sorts it again.
TEST_F(ShippedChannelTest, TreeLabelsFollowTheInstalledRulesAndTheDisplayOptions)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    // The library lists its entries by name, not in the order they were imported.
    auto Library = [&] {
        std::vector<std::string> labels;
        for (HTREEITEM hGroup = m_library.GetRootItem(); hGroup != nullptr; hGroup = m_library.GetNextSiblingItem(hGroup))
            for (HTREEITEM h = m_library.GetChildItem(hGroup); h != nullptr; h = m_library.GetNextSiblingItem(h))
                labels.emplace_back(m_library.GetItemText(h).GetString());
        return labels;
    };
    EXPECT_EQ(Library(), (std::vector<std::string>{"Modular Adapter", "Plain Adapter", "I/O Module 1", "I/O Module 2"}));
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));

    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    auto Label = [&](CAppParam* pNode) {
        const HTREEITEM hItem = GetUserConfigLink()->GetTreeNode()->FindItem(pNode);
        if (hItem == nullptr)
            return std::string("<no item>");
        char szText[300] = {};
        UserConfigGetTreeString(m_config.GetItemData(hItem), szText);
        return std::string(szText);
    };
    CAppParam* pTcpip = pRoot->_GetAt("TCPIP");
    CAppParam* pChannel = pRoot->_GetAt("CHANNEL");
    EXPECT_EQ(Label(pTcpip), "TCP/IP: Static - 192.168.  1. 10");
    EXPECT_EQ(Label(pChannel), "Module Dravo: Auto - IN %MW0 - OUT %MW0");
    // The item database names no device here: the topic part is empty.
    EXPECT_EQ(Label(devices[0]), "[001]  192.168.  1. 21     Plain Adapter");
    EXPECT_EQ(Label(devices[1]), "[002]  192.168.  1. 22     Modular Adapter");

    // Devices > Options: the display options' page remembers the catalogue option as it opens;
    // left with the option changed, it relabels the trees.
    CAppParamGroup* pOptions = GetDisplayOptions();
    ASSERT_NE(pOptions, nullptr);
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    CAppParamGroup* pProfile = pResources->FindProfile(pOptions);
    CAppRuleInitParam* pInit = nullptr;
    ASSERT_TRUE(pResources->LoadRule(pInit, "SYS_INIT", pProfile));
    std::unique_ptr<CAppRuleInitParam> pInitHold(pInit);
    CAppRuleCheckParam* pValid = nullptr;
    ASSERT_TRUE(pResources->LoadRule(pValid, "SYS_VALID", pProfile));
    std::unique_ptr<CAppRuleCheckParam> pValidHold(pValid);
    pInit->SetParam(pOptions);
    pValid->SetParam(pOptions);
    EXPECT_TRUE(pInit->ShowLink());
    ASSERT_TRUE(pOptions->SetValue("DISPLAY_KESTRANE NUMBER", static_cast<long>(0)));
    ASSERT_TRUE(pOptions->SetValue("DISPLAY_CATALOG_PRODUCT", static_cast<long>(1)));
    EXPECT_TRUE(pValid->IsValid());
    EXPECT_EQ(Label(devices[0]), " 192.168.  1. 21     PLAIN-AD");
    EXPECT_EQ(Library(), (std::vector<std::string>{"MOD-AD", "PLAIN-AD", "IO-1", "IO-2"}));
    ASSERT_TRUE(pOptions->SetValue("DISPLAY_ADDRESS", static_cast<long>(0)));
    EXPECT_EQ(Label(devices[0]), "  PLAIN-AD");

    // A module whose address is kept in its flash memory: no speed on the channel.
    ASSERT_TRUE(pRoot->SetValue("TCPIP\\ADDR_MODE", static_cast<ULONG>(1)));
    EXPECT_EQ(Label(pTcpip), "TCP/IP: Flash Memory - 192.168.  1. 10");
    EXPECT_EQ(Label(pChannel), "Module Dravo: IN %MW0 - OUT %MW0");
    UserConfigClose();
}

// The whole job: a plain adapter with its exclusive-owner connection at RPI
// 20 ms and a modular adapter with two I/O modules in slots 1 and 2, saved,
// opened again unchanged, and saved again to the same bytes.
TEST_F(ShippedChannelTest, TwoAdaptersWithARackAndAConnectionSurviveAReload)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    std::vector<CAppParamGroup*> devices;
    ASSERT_NO_FATAL_FAILURE(DropTwoAdapters(devices));
    // The insertion configured the plain adapter's exclusive owner; the
    // connection page sets its RPI.
    CAppParamGroup* pConnection = FirstConnection(devices[0]);
    ASSERT_NE(pConnection, nullptr);
    EXPECT_EQ(GetConnectionType(pConnection), EN_CONN_TYPE_EXCLUSIVE_OWNER);
    ASSERT_TRUE(pConnection->SetValue("GEN_RPI", static_cast<ULONG>(20)));
    // The chassis page: the modules in slots 1 and 2 with their connections.
    ASSERT_EQ(LoadEquipmentEds(devices[1]), 1);
    CAppParamGroup* pRack = GetRackGroup(devices[1]);
    ASSERT_NE(pRack, nullptr);
    for (DWORD dwSlot : {1u, 2u}) {
        const std::string strName = "I/O Module " + std::to_string(dwSlot);
        const std::string strFile = dwSlot == 1 ? "00F3000700530101.eds" : "00F3000700540101.eds";
        CAppParamGroup* pModule = AddModuleToChassis(strName.c_str(), strFile.c_str(), dwSlot, pRack);
        ASSERT_NE(pModule, nullptr) << strName;
        SetupModuleConnection(pModule, devices[1]);
        EXPECT_NE(FirstConnection(pModule), nullptr) << strName;
    }
    ASSERT_TRUE(UserConfigSave());
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    EXPECT_TRUE(m_boxes.empty());

    const std::filesystem::path folder = m_install.ConfigFolder();
    const char* const kFiles[] = {"CNFMAST.001", "CNFSERV.101", "CNFADMIO.101", "CNFEIPEM.101", "CNFEIPIO.101", "Dravo.BIN"};
    std::vector<std::string> first;
    for (const char* pszFile : kFiles)
        first.push_back(Bytes(folder / pszFile));
    for (size_t i = 0; i + 1 < std::size(kFiles); ++i)
        ExpectBlockFile(folder / kFiles[i]);
    std::string image = first.back();
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(U32(image, 4), image.size());
    const uint32_t dwCrc = U32(image, 8);
    image.replace(4, 8, 8, '\0');
    EXPECT_EQ(Crc32(image), dwCrc);
    {
        CFile file;
        const std::string strPath = (folder / "channel.lst").string();
        ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
        UserConfigWriteChannelLSTFile(&file);
        file.Close();
        const std::string strText = Bytes(strPath);
        EXPECT_NE(strText.find("Plain Adapter"), std::string::npos);
        EXPECT_NE(strText.find("Modular Adapter"), std::string::npos);
        // Each connection's path line carries the path its record holds.
        size_t nPaths = 0;
        for (size_t n = strText.find("Connection Path"); n != std::string::npos;
             n = strText.find("Connection Path", n + 1), ++nPaths) {
            const std::string strLine = strText.substr(n, strText.find("\r\n", n) - n);
            EXPECT_EQ(strLine.rfind("Connection Path\t\t\t\t= ", 0), 0u) << strLine;
            EXPECT_GT(strLine.size(), std::string("Connection Path\t\t\t\t= ").size()) << strLine;
        }
        EXPECT_EQ(nPaths, 2u);
    }
    for (const char* pszEds : {"00F3000C00510101.eds", "00F3000C00520101.eds"})
        EXPECT_TRUE(std::filesystem::exists(folder / "EDS" / pszEds)) << pszEds;
    UserConfigClose();

    ASSERT_NO_FATAL_FAILURE(Open());
    devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Address(devices[i], "NET_IPADDR"), std::vector<BYTE>(kAdapterAddresses[i], kAdapterAddresses[i] + 4));
    // Opening declares each device's connections to the item database (the shipped device profile
    // names its publishing rule).
    ASSERT_GE(m_tags.topics.size(), 2u) << ::testing::PrintToString(m_tags.topics);
    EXPECT_EQ(m_tags.topics[0].substr(0, 18), "1 Exclusive Owner ");
    EXPECT_EQ(m_tags.topics[1].substr(0, 18), "2 Exclusive Owner ");
    EXPECT_EQ(Number(FirstConnection(devices[0]), "GEN_RPI"), 20u);
    pRack = GetRackGroup(devices[1]);
    ASSERT_NE(pRack, nullptr);
    std::vector<DWORD> anSlots;
    for (POSITION pos = pRack->GetStartPosition(); pos != nullptr;)
        if (CAppParamGroup* pModule = pRack->GetNextPtr(pos)->GetGroup())
            anSlots.push_back(Number(pModule, "INDEX_SLOT"));
    EXPECT_EQ(anSlots, (std::vector<DWORD>{1, 2}));

    // After the restart the Properties command opens each saved node's own
    // sheet from the tree; Cancel leaves the node as it was.
    std::vector<std::string> pages;
    const auto previousRunner = CNodeSheets::SetSheetRunner([&pages](CNextPrevSheet& sheet) -> INT_PTR {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            pages.push_back(sheet.GetPage(i)->GetPageTitle().GetString());
        return 2;
    });
    InstallNodeSheets();
    // A node without a sheet of its own would get the generic one of its profile.
    CAppResources::ST_SHEET_HANDLERS generic;
    generic.onProperties = [&pages](CAppResources*, CAppParam* pNode, CAppSheet*) -> UINT {
        pages.push_back("generic sheet of " + std::string(pNode->GetKey().GetString()));
        return 2;
    };
    const auto previousGeneric = CAppResources::SetSheetHandlers(generic);
    // Cancel puts a node back from its undo image: each case finds its node again.
    const auto rack = [] { return GetRackGroup(Devices().at(1)); };
    struct ST_CASE
    {
        std::function<CAppParamGroup*()> node;
        std::vector<std::string> pages;
    };
    const ST_CASE cases[] = {
        {[] { return Devices().at(0); }, {"General", "Connections", "Online Parameters", "EDS File"}},
        {[] { return Devices().at(1); }, {"General", "Chassis", "Connections", "Online Parameters", "EDS File"}},
        {rack, {"Chassis", "EDS File"}},
    };
    for (const ST_CASE& c : cases) {
        CAppParamGroup* pNode = c.node();
        ASSERT_NE(pNode, nullptr);
        SCOPED_TRACE(pNode->GetName(nullptr).GetString());
        HTREEITEM hItem = GetUserConfigLink()->GetTreeNode()->FindItem(pNode);
        ASSERT_NE(hItem, nullptr);
        m_config.SelectItem(hItem);
        DWORD dwAvailable = 0;
        EXPECT_TRUE(UserConfigOnSupportedCommand(ID_CMD_PROPERTIES, &dwAvailable));
        EXPECT_EQ(dwAvailable, 1u);
        pages.clear();
        UserConfigOnCommand(ID_CMD_PROPERTIES);
        EXPECT_EQ(pages, c.pages);
    }
    CNodeSheets::SetSheetRunner(previousRunner);
    CAppResources::SetSheetHandlers(previousGeneric);
    ASSERT_TRUE(UserConfigSave());
    std::vector<std::string> second;
    for (const char* pszFile : kFiles)
        second.push_back(Bytes(folder / pszFile));
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    UserConfigClose();
}

namespace {

// Every file below the folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = Bytes(entry.path());
    return files;
}

// Puts the folder back to a snapshot: its files, and no other.
void Restore(const std::filesystem::path& folder, const std::map<std::string, std::string>& files)
{
    std::filesystem::remove_all(folder);
    for (const auto& [strName, strBytes] : files) {
        std::filesystem::create_directories((folder / strName).parent_path());
        std::ofstream(folder / strName, std::ios::binary) << strBytes;
    }
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

} // namespace

// A save of a channel with devices fails at each of its writes and renames in
// turn (a full disk): the folder then holds the old configuration entirely, with
// no temporary left, and opens again to it. A write stopped by the full disk that
// ends the save in its guard says so each time, naming the file (a temporary by its
// target, the journal by its folder), never the text that sends the user to a log.
TEST_F(ShippedChannelTest, ASaveFailingAtAnyWriteOrRenameLeavesTheOldConfiguration)
{
    // The journal in the configuration folder, as the program keeps it.
    const auto Save = [&] {
        CSaveTransaction save(m_install.ConfigFolder().string());
        return UserConfigSave() && save.Commit();
    };
    const BYTE abyChanged[] = {192, 168, 1, 77};
    // The edit saved over the old configuration: a second device and a new address for the first.
    const auto Edit = [&] {
        m_library.SelectItem(LibraryItem("Modular Adapter"));
        UserConfigDropFromEquipList(0);
        CAppParamAddress* pAddress = nullptr;
        ASSERT_TRUE(Devices().at(0)->GetAt("NET_IPADDR", pAddress));
        pAddress->SetData(abyChanged, 4);
    };

    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ImportFixtureEds());
    m_library.SelectItem(LibraryItem("Plain Adapter"));
    UserConfigDropFromEquipList(0);
    ASSERT_TRUE(Save());
    const std::filesystem::path folder = m_install.ConfigFolder();
    const auto old = Snapshot(folder);
    ASSERT_NO_FATAL_FAILURE(Edit());
    int nOperations = 0;
    // A failed hard link is no failure (the old file is copied instead): links are not counted.
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string&) {
        return nOperations += enOp != tarvic::EN_FILE_OP::Link ? 1 : 0, 0;
    });
    ASSERT_TRUE(Save());
    tarvic::SetFileFaultHook({});
    const auto saved = Snapshot(folder);
    ASSERT_NE(saved, old);
    ASSERT_GT(nOperations, 10);
    UserConfigClose();

    int nDiskFullSaid = 0;
    std::set<std::string> blockFiles; // the block files a full disk was said at
    const auto placeOf = [](const std::string& strPath) {
        if (std::filesystem::path(strPath).filename() == SAVE_JOURNAL_NAME)
            return std::filesystem::path(strPath).parent_path().string();
        return strPath.substr(0, strPath.find(TEMP_FILE_MARK, strPath.find_last_of('/')));
    };
    for (int nFail = 1; nFail <= nOperations; ++nFail) {
        SCOPED_TRACE("failing operation " + std::to_string(nFail) + " of " + std::to_string(nOperations));
        Restore(folder, old);
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_EQ(Devices().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(Edit());
        int nSeen = 0;
        std::string strFull; // the file a full disk struck
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            if (enOp == tarvic::EN_FILE_OP::Link || ++nSeen != nFail)
                return 0;
            if (enOp != tarvic::EN_FILE_OP::Write)
                return EIO;
            strFull = strPath;
            return ENOSPC;
        });
        const bool bSaved = Save();
        tarvic::SetFileFaultHook({});
        const auto now = Snapshot(folder);
        if (bSaved)
            EXPECT_EQ(now == saved, true) << ::testing::PrintToString(Names(now));
        else
            EXPECT_EQ(now == old, true) << ::testing::PrintToString(Names(now));
        if (!bSaved && !strFull.empty()) {
            const std::string strPlace = placeOf(strFull);
            const std::string strSaid = "0 FATAL : Error saving configuration: the disk is full (no space left to "
                                        "write " + strPlace + "). Free some space on that disk, then save again.\n";
            for (const std::string& strLine : m_output.lines) {
                EXPECT_EQ(strLine.find("FATAL") == std::string::npos || strLine == strSaid, true)
                    << strFull << ": " << strLine;
                nDiskFullSaid += strLine == strSaid ? 1 : 0;
                if (strLine == strSaid && std::filesystem::path(strPlace).filename().string().rfind("CNF", 0) == 0)
                    blockFiles.insert(std::filesystem::path(strPlace).filename().string());
            }
        }
        UserConfigClose();
        // It opens again, to what is on disk.
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(Devices().size(), bSaved ? 2u : 1u);
        UserConfigClose();
        m_output.lines.clear();
        m_boxes.clear();
    }
    // Said at every write it stopped in the guard, not once per process, the block files' among them.
    EXPECT_GT(nDiskFullSaid, 1);
    EXPECT_GE(blockFiles.size(), 2u) << ::testing::PrintToString(blockFiles);

    // In French, at the first block file.
    Restore(folder, old);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Edit());
    std::string strFull;
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
        if (enOp != tarvic::EN_FILE_OP::Write || !strFull.empty() ||
            std::filesystem::path(strPath).filename().string().rfind("CNF", 0) != 0)
            return 0;
        strFull = strPath;
        return ENOSPC;
    });
    const EN_LANGUAGE enBefore = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    EXPECT_FALSE(Save());
    SetResourceLanguage(enBefore);
    tarvic::SetFileFaultHook({});
    ASSERT_FALSE(strFull.empty());
    const std::string strSaid = "0 FATAL : Erreur à l'enregistrement de la configuration : le disque est plein (plus "
                                "de place pour écrire " + placeOf(strFull) + "). Libérez de la place sur ce disque, "
                                "puis enregistrez de nouveau.\n";
    std::vector<std::string> fatal;
    std::copy_if(m_output.lines.begin(), m_output.lines.end(), std::back_inserter(fatal),
                 [](const std::string& strLine) { return strLine.find("FATAL") != std::string::npos; });
    EXPECT_EQ(fatal, std::vector<std::string>{strSaid});
    EXPECT_EQ(Snapshot(folder) == old, true);
    UserConfigClose();
}
