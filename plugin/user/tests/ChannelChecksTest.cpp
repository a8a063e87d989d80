// The channel checks: totals written into the channel's general settings, the
// scan times from the family's settings file, the capacity check's messages,
// the TCP/IP values shown per address type and the address validators.
#include "LinkTestSupport.h"
#include "ShippedDescription.h"

#include "user/ToolEIPChannel.h"
#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// An existing parameter has its value overwritten in place, so its type, flags and position stay
// as loaded. Only a missing key gets a new CAppParamValue. Callers choose the stored type through
// T, for example BYTE for EQUIPMENT STATE in AddDevice.
template <class T>
void Put(CAppParamGroup* pGroup, const char* pszKey, T value)
{
    if (CAppParam* pOld = pGroup->_GetAt(pszKey)) {
        pOld->SetValue(value);
        return;
    }
    auto* pParam = new CAppParamValue(pszKey);
    pParam->SetValue(value);
    pGroup->SetAt(pszKey, pParam);
}

// The key is set to the same text as the name, so the group is found by the path strings the tests
// use, such as "CHANNEL\\GEN_GROUP_GENERAL".
CAppParamGroup* Group(CAppParamGroup* pParent, const char* pszKey)
{
    auto* pGroup = new CAppParamGroup(pszKey);
    pGroup->SetKey(pszKey);
    pParent->SetAt(pszKey, pGroup);
    return pGroup;
}

// The old entry is removed first, so a value of another type under the same key is replaced by a
// real address object. The part count equals the number of bytes, for example 4 for an IPv4
// address with "." between the parts.
void PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    pGroup->RemoveParam(pszKey);
    auto* pAddress = new CAppParamAddress(pszKey);
    pAddress->SetPartNumber(static_cast<int>(bytes.size()));
    pAddress->SetSeparator(".");
    pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
    pGroup->SetAt(pszKey, pAddress);
}


// One captured message box: its text and the MB_ flags it was raised with.
struct ST_BOX
{
    std::string strText;
    UINT nType;
};

class CChannelChecksTest : public CLinkTest
{
protected:
    // The global alignment and settings-file path are saved to be restored in TearDown. Family
    // selector 0 makes the scan-time code read Corvel_Scan.ini from the test folder. All maxima
    // are set far above anything a test builds except connections, at 128, so a capacity message
    // appears only where a test lowers a limit or exceeds 128 connections.
    void SetUp() override
    {
        CLinkTest::SetUp();
        m_byAlignment = GetPlcAlignment();
        m_strIniPath = GetIniPath();
        SetIoAlignment(2);
        SetPlcFamilySelector(0); // "Corvel"
        SetIniPath((Folder("ini")).c_str());
        std::filesystem::create_directories(Folder("ini"));
        SetMaxLocalSlaves(4);
        m_pLink = GetUserConfigLink();
        // The installed channel with its constants, the scan-time values added as a load adds them.
        m_pLink->SetResources(new CAppResources());
        CAppResources loaded;
        std::unique_ptr<CAppParamGroup> pRoot = LoadShippedDescription("conf_tcp", loaded);
        ASSERT_NE(pRoot, nullptr);
        // Only the SYS_CONST entries are moved into the link's resources. AddScanTimeParams copies
        // its templates from them.
        ASSERT_TRUE(MoveShippedEntries(loaded, m_pLink->GetResources(), {"SYS_CONST"}));
        // The link is handed the released root, while the fixture keeps raw pointers to it and its
        // general group.
        m_pRoot = pRoot.release();
        m_pLink->SetConfigRoot(m_pRoot);
        m_pGeneral = m_pRoot->_GetAt("CHANNEL\\GEN_GROUP_GENERAL")->GetGroup();
        AddScanTimeParams(m_pRoot);
        for (const char* psz : {"GEN_MAX_PACKETS", "GEN_MAX_NUMBER_DEVICE", "GEN_INPUT_MAX_SIZE", "GEN_OUTPUT_MAX_SIZE"})
            Put(m_pGeneral, psz, static_cast<UINT>(100000));
        Put(m_pGeneral, "GEN_MAX_CONNECTIONS", static_cast<UINT>(128));
        // Every box is recorded rather than shown, and IDOK is returned as if the user confirmed.
        // The previous handler is kept so TearDown can put it back.
        m_previousTypedBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_typedBoxes.push_back({strText.GetString(), nType});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousTypedBox);
        SetIoAlignment(m_byAlignment);
        SetIniPath(m_strIniPath);
        // The local-slave maximum is not saved in SetUp, so it is put back to 32 here.
        SetMaxLocalSlaves(32);
        g_strMessage.Empty();
        CLinkTest::TearDown();
    }
    CAppParamGroup* AddDevice(const char* pszKey, BYTE byState = 1, const char* pszAlias = "EQUIPMENT_PROFILE_EIP")
    {
        CAppParamGroup* pDevice = Group(m_pRoot, pszKey);
        pDevice->SetAlias(pszAlias);
        Put(pDevice, "EQUIPMENT STATE", byState);
        Put(pDevice, "INF_FILE_NAME", CString("device.eds"));
        return pDevice;
    }
    // A connection display group: sizes in bytes, modes, RPI in ms, connection type.
    CAppParamGroup* AddConnection(CAppParamGroup* pNode, UINT nInput, UINT nOutput, UINT nInputMode = 4,
                                  UINT nOutputMode = 4, UINT nRpi = 10, BYTE byType = 1)
    {
        CAppParam* pFound = pNode->_GetAt("DISPLAYGRP_CONN");
        CAppParamGroup* pDisplay = pFound != nullptr ? pFound->GetGroup() : Group(pNode, "DISPLAYGRP_CONN");
        // Keys are numbered from the display group's count before the add, so repeated calls
        // produce DISPLAY_CONN_0, DISPLAY_CONN_1 and so on without clashing. Sizes are stored as
        // WORD, which caps a single connection at 65535 bytes.
        const std::string strKey = "DISPLAY_CONN_" + std::to_string(pDisplay->GetCount());
        CAppParamGroup* pConnection = Group(pDisplay, strKey.c_str());
        Put(pConnection, "GEN_INPUT_SIZE", static_cast<WORD>(nInput));
        Put(pConnection, "GEN_OUTPUT_SIZE", static_cast<WORD>(nOutput));
        Put(pConnection, "GEN_INPUT_MODE", nInputMode);
        Put(pConnection, "GEN_OUTPUT_MODE", nOutputMode);
        Put(pConnection, "GEN_RPI", nRpi);
        Put(pConnection, "CONNTYPE", byType);
        return pConnection;
    }
    // Modules go into rack GRP_CHASSISMODULE_0, which is created on first use. Each module's own
    // EDS name is what the totals compare with the device's "device.eds".
    CAppParamGroup* AddModule(CAppParamGroup* pDevice, const char* pszKey, const char* pszFile)
    {
        CAppParam* pFound = pDevice->_GetAt("GRP_CHASSISMODULE_0");
        CAppParamGroup* pRack = pFound != nullptr ? pFound->GetGroup() : Group(pDevice, "GRP_CHASSISMODULE_0");
        CAppParamGroup* pModule = Group(pRack, pszKey);
        pModule->SetAlias("GRP_MODULE");
        Put(pModule, "INF_FILE_NAME", CString(pszFile));
        return pModule;
    }
    // A local slave is an enabled device with alias SLAVE_EIP. Each assembly is a child group
    // ASSY0, ASSY1 and so on, holding a type and a size.
    CAppParamGroup* AddLocalSlave(const char* pszKey, std::initializer_list<std::pair<UINT, UINT>> assemblies)
    {
        CAppParamGroup* pSlave = AddDevice(pszKey, 1, "SLAVE_EIP");
        int n = 0;
        for (const auto& [nType, nSize] : assemblies) {
            CAppParamGroup* pAssembly = Group(pSlave, ("ASSY" + std::to_string(n++)).c_str());
            Put(pAssembly, "LINK_IO_ASSY_TYPE", nType);
            Put(pAssembly, "LINK_IO_ASSY_SIZE", nSize);
        }
        return pSlave;
    }
    // A failed read is reported against the key and yields 0, so a missing value also shows up as
    // a wrong number in the caller's check.
    DWORD General(const char* pszKey)
    {
        DWORD dw = 0;
        EXPECT_TRUE(ReadUnsigned(m_pRoot, CString("CHANNEL\\GEN_GROUP_GENERAL\\") + pszKey, dw)) << pszKey;
        return dw;
    }
    // Bit 1 of the flags marks a hidden value. The key must exist, because the result of the
    // lookup is used without a null check.
    bool Hidden(const char* pszKey) { return (m_pGeneral->_GetAt(pszKey)->GetFlags() & 1u) != 0; }
    // The file name follows family selector 0, and every key lives under the [Values] section.
    void WriteScanIni(const std::string& strValues)
    {
        WriteFile(Folder("ini") + "/Corvel_Scan.ini", "[Values]\r\n" + strValues);
    }

    CBaseLnkConfig* m_pLink = nullptr;
    CAppParamGroup* m_pRoot = nullptr;
    CAppParamGroup* m_pGeneral = nullptr;
    std::vector<ST_BOX> m_typedBoxes;
    MessageBoxHandler m_previousTypedBox;
    BYTE m_byAlignment = 0;
    CString m_strIniPath;
};

// --- totals ---

TEST_F(CChannelChecksTest, TotalsOfDevicesModulesAndLocalSlaves)
{
    // Sizes are in bytes and totals are in 16-bit words, with 16 bytes always counted on the input
    // side. For example, 3 input bytes aligned to 4 plus 16 gives 20 bytes, or 10 words, and 5
    // output bytes aligned to 6 gives 3 words. RPI 10 ms in both directions gives 100 + 100 = 200
    // packets/s, and RPI 3 gives 2 × 333.33, stored truncated as 666.
    struct
    {
        const char* pszName;
        std::function<void()> build;
        DWORD dwInput, dwOutput, dwPackets, dwConnections, dwDevices; // words, words, packets/s
    } cases[] = {
        {"3 input and 5 output bytes: 16 + 3 raised to 20, 5 to 6",
         [&] { AddConnection(AddDevice("D1"), 3, 5); }, 10, 3, 200, 1, 1},
        {"output mode null sends nothing", [&] { AddConnection(AddDevice("D1"), 0, 0, 4, 1); }, 8, 0, 100, 1, 1},
        {"RPI 3 both ways: 666.67 stored as 666", [&] { AddConnection(AddDevice("D1"), 0, 0, 4, 4, 3); }, 8, 0, 666, 1,
         1},
        {"RPI 0 adds no packets", [&] { AddConnection(AddDevice("D1"), 2, 2, 4, 4, 0); }, 9, 1, 0, 1, 1},
        {"a disabled device counts as a device only", [&] { AddConnection(AddDevice("D1", 0), 3, 5); }, 8, 0, 0, 0, 1},
        {"a node without EQUIPMENT STATE is not counted",
         [&] {
             CAppParamGroup* p = AddDevice("D1");
             p->RemoveParam("EQUIPMENT STATE");
             AddConnection(p, 3, 5);
         },
         8, 0, 0, 0, 0},
        {"type 63 counts and adds packets, no size", [&] { AddConnection(AddDevice("D1"), 3, 5, 4, 4, 10, 63); }, 8, 0,
         200, 1, 1},
        {"a module with its device's EDS adds nothing, another module adds",
         [&] {
             // Only module.eds counts: 16 + 6 = 22 bytes, or 11 words in, 2 bytes, or 1 word out.
             // With output mode 1 only one direction adds packets: 1000 / 20 = 50. The module
             // sharing the device's file and the module with an empty file name add nothing.
             CAppParamGroup* pDevice = AddDevice("D1");
             AddConnection(AddModule(pDevice, "GRP_MODULE_0", "device.eds"), 4, 4);
             AddConnection(AddModule(pDevice, "GRP_MODULE_1", "module.eds"), 6, 2, 4, 1, 20);
             AddConnection(AddModule(pDevice, "GRP_MODULE_2", ""), 6, 2);
         },
         11, 1, 50, 1, 1},
        {"a local slave adds 2 connections and its assemblies, no packets",
         [&] { AddLocalSlave("SLAVE_EIP_1", {{1, 3}, {2, 4}, {3, 6}, {5, 8}}); }, 12, 3, 0, 2, 1},
        {"a local slave without assemblies", [&] { AddLocalSlave("SLAVE_EIP_1", {}); }, 8, 0, 0, 2, 1},
    };
    // Both possible nodes are removed before each build, so every case starts from a root with no
    // device.
    for (const auto& c : cases) {
        for (const char* psz : {"D1", "SLAVE_EIP_1"})
            m_pRoot->RemoveParam(psz);
        c.build();
        ComputeChannelTotals();
        EXPECT_EQ(General("GEN_INPUT_CURRENT_SIZE"), c.dwInput) << c.pszName;
        EXPECT_EQ(General("GEN_OUTPUT_CURRENT_SIZE"), c.dwOutput) << c.pszName;
        EXPECT_EQ(General("GEN_CURRENT_PACKETS"), c.dwPackets) << c.pszName;
        EXPECT_EQ(General("GEN_CURRENT_CONNECTIONS"), c.dwConnections) << c.pszName;
        EXPECT_EQ(General("GEN_CURRENT_NUMBER_DEVICE"), c.dwDevices) << c.pszName;
    }
}

TEST_F(CChannelChecksTest, AlignmentRaisesEachSizeAndTheTotals)
{
    // Sizes of 3 in and 5 out under each alignment. Alignment 4 raises 3 to 4, giving (16 + 4) / 2
    // = 10 words, and 5 to 8, giving 4 words. Alignments 0 and 3 give the same totals as 2.
    const struct
    {
        BYTE byAlignment;
        DWORD dwInput, dwOutput; // words
    } cases[] = {{4, 10, 4}, {2, 10, 3}, {0, 10, 3}, {3, 10, 3}};
    CAppParamGroup* pDevice = AddDevice("D1");
    AddConnection(pDevice, 3, 5);
    for (const auto& c : cases) {
        SetIoAlignment(c.byAlignment);
        ComputeChannelTotals();
        EXPECT_EQ(General("GEN_INPUT_CURRENT_SIZE"), c.dwInput) << int(c.byAlignment);
        EXPECT_EQ(General("GEN_OUTPUT_CURRENT_SIZE"), c.dwOutput) << int(c.byAlignment);
    }
}

TEST_F(CChannelChecksTest, ValuesAreWrittenOnlyWhereTheChannelHoldsThem)
{
    // With its key removed, the packet total has nowhere to go and is not created, while the other
    // totals are still written.
    m_pGeneral->RemoveParam("GEN_CURRENT_PACKETS");
    AddConnection(AddDevice("D1"), 3, 5);
    ComputeChannelTotals();
    EXPECT_EQ(m_pGeneral->_GetAt("GEN_CURRENT_PACKETS"), nullptr);
    EXPECT_EQ(General("GEN_CURRENT_CONNECTIONS"), 1u);
}

TEST_F(CChannelChecksTest, AssemblyThatIsNotAGroupEndsTheCheck)
{
    CAppParamGroup* pSlave = AddLocalSlave("SLAVE_EIP_1", {{1, 4}});
    // A plain value among the slave's children is not an assembly group, and the check stops with
    // a CAppException naming the error.
    Put(pSlave, "ASSY_BAD", static_cast<UINT>(1));
    try {
        CheckChannelTotals(0);
        FAIL() << "no exception";
    } catch (CAppException& e) {
        EXPECT_NE(std::string(e.GetMessage().GetString()).find("Error Group Connection"), std::string::npos);
    }
}

// Totals past 65535 bytes stay exact and are refused, rather than wrapping back under the limits.
TEST_F(CChannelChecksTest, ImageTotalsBeyondSixteenBitsAreRefused)
{
    Put(m_pGeneral, "GEN_INPUT_MAX_SIZE", static_cast<UINT>(32000));
    CAppParamGroup* pDevice = AddDevice("D1");
    // Two connections of 40000 input bytes each, with output mode 1. Each one fits its WORD field,
    // but together they exceed 16 bits.
    AddConnection(pDevice, 40000, 0, 4, 1);
    AddConnection(pDevice, 40000, 0, 4, 1);
    EXPECT_FALSE(CheckChannelTotals(1));
    // (16 + 80000) / 2 = 40008 words. This is over the 32000 maximum, so the check fails with one
    // box that gives both totals and both maxima.
    EXPECT_EQ(General("GEN_INPUT_CURRENT_SIZE"), 40008u); // 16 + 80000 bytes
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText,
              "This configuration can not be saved. Your configuration has 40008 words of Input and 0 words of Output "
              "and the module is configured to export a maximum of 32000 words of Input and 100000 words of Output. "
              "So remove connection or change the limit to be allowed to save.");
}

// --- the capacity check ---

TEST_F(CChannelChecksTest, CapacityMessagesByModeAndOrder)
{
    // 130 connections at RPI 1000 produce 2 packets/s each, which is 260 in all. That is within
    // the 100000 maximum until the packet limit is lowered below.
    const std::string strConnections =
        "Your configuration contains currently 130 connections. You can not have more than 128 connections in a "
        "configuration. So remove connection to be allowed to save.";
    CAppParamGroup* pDevice = AddDevice("D1");
    for (int i = 0; i < 130; ++i)
        AddConnection(pDevice, 0, 0, 4, 4, 1000);
    // In mode 1 the message gets the "can not be saved" prefix and also goes to the output window
    // and g_strMessage, as a plain MB_OK box.
    EXPECT_FALSE(CheckChannelTotals(1));
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText, "This configuration can not be saved. " + strConnections);
    EXPECT_EQ(m_typedBoxes[0].nType, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(m_output.Has("This configuration can not be saved. " + strConnections, 0));
    EXPECT_EQ(std::string(g_strMessage.GetString()), "This configuration can not be saved. " + strConnections);

    m_typedBoxes.clear();
    // In mode 0 the same failure shows the message without the prefix.
    EXPECT_FALSE(CheckChannelTotals(0));
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText, strConnections);

    // 260 packets/s over a maximum of 100: the packet check comes first.
    Put(m_pGeneral, "GEN_MAX_PACKETS", static_cast<UINT>(100));
    m_typedBoxes.clear();
    EXPECT_FALSE(CheckChannelTotals(0));
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText,
              "Your configuration generates 260 packet/s and the module handles only 100 packet/s. So remove "
              "connection or change RPI value of connection to decrease the number of packet/s generated to be "
              "allowed to save.");
}

TEST_F(CChannelChecksTest, CapacityWithinLimitsOrWithoutMaximaPasses)
{
    // D2 has no connection but still counts as a device, so two devices are checked against the
    // limit once it is lowered to 1.
    AddConnection(AddDevice("D1"), 3, 5);
    AddDevice("D2");
    EXPECT_TRUE(CheckChannelTotals(1));
    Put(m_pGeneral, "GEN_MAX_NUMBER_DEVICE", static_cast<UINT>(1));
    EXPECT_FALSE(CheckChannelTotals(0));
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText,
              "Your configuration contains currently 2 devices. You can not have more than 1 devices in a "
              "configuration. So remove a device to be allowed to save.");
    m_pGeneral->RemoveParam("GEN_MAX_NUMBER_DEVICE"); // a missing maximum disables its check
    m_typedBoxes.clear();
    EXPECT_TRUE(CheckChannelTotals(1));
    EXPECT_TRUE(m_typedBoxes.empty());
    // After the link is reset, the check fails even though no maximum is exceeded.
    m_pLink->Reset();
    EXPECT_FALSE(CheckChannelTotals(1));
}

TEST_F(CChannelChecksTest, TooManyLocalSlavesAreReportedByTheirOwnCheck)
{
    // Two slaves over a maximum of 1 fail the check with a message of their own, mentioning local
    // slaves and carrying the mode-1 prefix.
    SetMaxLocalSlaves(1);
    AddLocalSlave("SLAVE_EIP_1", {});
    AddLocalSlave("SLAVE_EIP_2", {});
    EXPECT_FALSE(CheckChannelTotals(1));
    ASSERT_EQ(m_typedBoxes.size(), 1u);
    EXPECT_EQ(m_typedBoxes[0].strText.rfind("This configuration can not be saved. ", 0), 0u);
    EXPECT_NE(m_typedBoxes[0].strText.find("local slave"), std::string::npos) << m_typedBoxes[0].strText;
}

// --- scan times ---

TEST_F(CChannelChecksTest, ScanTimesFromTheFamilySettings)
{
    // The exchange time is the byte count in thousands, rounded up, with 0 bytes still giving 1:
    // 2500 gives 3. The scan time is the exchange time divided by the CPU share left above the
    // margin, rounded to the nearest whole number: 3 / ((60 − 10) / 100) = 6. The packet rate
    // picks the CPU_Free_n whose PPS_n range holds it, so 150 in the last case uses 80 − 15 = 65%,
    // and 2 / 0.65 gives 3. At 51001 bytes both values are written as 0.
    const struct
    {
        const char* pszIni;
        DWORD dwBytes, dwPackets;
        DWORD dwExchange, dwScan;
    } cases[] = {
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 2500, 10, 3, 6},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=50\r\n", 4001, 10, 5, 12}, // Q 12.5 rounds down
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 0, 0, 1, 2},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 1000, 0, 1, 2},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 1001, 0, 2, 4},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 51000, 0, 51, 102},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=60\r\n", 51001, 0, 0, 0},
        {"Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=40\r\n", 1000, 1000, 1, 3},   // 3.33 rounds down
        {"Margin=15\r\nPPS_0=0-10\r\nCPU_Free_0=20\r\nPPS_1=11-2000\r\nCPU_Free_1=80\r\n", 1500, 150, 2, 3},
    };
    for (const auto& c : cases) {
        WriteScanIni(c.pszIni);
        // The values are shown first, so the check after computing proves that a successful lookup
        // leaves them visible.
        ShowScanTimeParams(m_pRoot, 1);
        ComputeScanTimes(c.dwBytes, c.dwPackets);
        EXPECT_EQ(General("GEN_MODULE_EXC_TIME"), c.dwExchange) << c.pszIni << c.dwBytes;
        EXPECT_EQ(General("GEN_MINI_SCAN_TIME"), c.dwScan) << c.pszIni << c.dwBytes;
        EXPECT_FALSE(Hidden("GEN_MINI_SCAN_TIME")) << c.pszIni; // a lookup that works shows nothing again
    }
}

TEST_F(CChannelChecksTest, UnusableSettingsHideTheScanTimesAndKeepThem)
{
    // A range text is read into 50 bytes: 47 more zeros cut "...2000" to a high of 0.
    const std::string strLong = "PPS_0=0-" + std::string(47, '0') + "2000\r\nCPU_Free_0=60\r\n";
    std::string strTwenty;
    for (int i = 0; i < 20; ++i)
        strTwenty += "PPS_" + std::to_string(i) + "=0-0\r\nCPU_Free_" + std::to_string(i) + "=60\r\n";
    const std::string cases[] = {
        "",                                                          // no file
        "PPS_0=0-1000\r\nCPU_Free_0=60\r\n",                          // no margin
        "Margin=10\r\nPPS_0=0-100\r\nCPU_Free_0=60\r\n",              // 150 is in no range
        "Margin=10\r\n" + strTwenty + "PPS_20=0-1000\r\nCPU_Free_20=60\r\n", // PPS_20 is never read
        "Margin=10\r\nPPS_0=-5-1000\r\nCPU_Free_0=60\r\n",           // a sign
        "Margin=10\r\nPPS_0=+0-1000\r\nCPU_Free_0=60\r\n",
        "Margin=10\r\nPPS_0=0-99999999999\r\nCPU_Free_0=60\r\n",     // past 32 bits
        "Margin=10\r\nPPS_0=0-4294967296\r\nCPU_Free_0=60\r\n",
        "Margin=10\r\nPPS_0=0 - 1000\r\nCPU_Free_0=60\r\n",          // "%lu-%lu" wants the dash next to the number
        "Margin=10\r\nPPS_0=zero-1000\r\nCPU_Free_0=60\r\n",
        "Margin=10\r\n" + strLong,
        "Margin=10\r\nPPS_0=0-1000\r\n",                              // no CPU_Free: -1 is no share
        "Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=10\r\n",             // nothing free above the margin
        "Margin=10\r\nPPS_0=0-1000\r\nCPU_Free_0=99999999999\r\n", // reads as -1
    };
    // Before each case, the values are set to 7 and 9, so an unusable file is seen to leave them
    // as they were while hiding all three.
    for (const auto& strIni : cases) {
        if (strIni.empty())
            std::filesystem::remove(Folder("ini") + "/Corvel_Scan.ini");
        else
            WriteScanIni(strIni);
        Put(m_pGeneral, "GEN_MODULE_EXC_TIME", static_cast<UINT>(7));
        Put(m_pGeneral, "GEN_MINI_SCAN_TIME", static_cast<UINT>(9));
        ShowScanTimeParams(m_pRoot, 1);
        ComputeScanTimes(100, 150);
        for (const char* psz : {"GEN_PLC_SCAN_TIME", "GEN_MINI_SCAN_TIME", "GEN_MODULE_EXC_TIME"})
            EXPECT_TRUE(Hidden(psz)) << strIni << psz;
        EXPECT_EQ(General("GEN_MODULE_EXC_TIME"), 7u) << strIni;
        EXPECT_EQ(General("GEN_MINI_SCAN_TIME"), 9u) << strIni;
    }
    // Unusable settings are handled quietly: nothing is written to the output window and no box is
    // raised.
    EXPECT_TRUE(m_output.m_messages.empty());
    EXPECT_TRUE(m_typedBoxes.empty());

    // Numbers past 32 bits read as the profile numbers they saturate to; the file stays usable.
    const struct
    {
        std::string strMargin, strCpuFree;
        DWORD dwScan;
    } odd[] = {{"-99999999999", "60", 2},                // margin 1: 1 / 0.59
               {std::string(300, '9'), "60", 2},         // margin -1: 1 / 0.61
               {"-2147483648", "2147483647", 0}};        // the whole 32-bit range free
    // These runs do not reset the values first, so they rely on the exchange time being recomputed
    // as 1 for 100 bytes.
    for (const auto& c : odd) {
        WriteScanIni("Margin=" + c.strMargin + "\r\nPPS_0=0-1000\r\nCPU_Free_0=" + c.strCpuFree + "\r\n");
        ComputeScanTimes(100, 150);
        EXPECT_EQ(General("GEN_MODULE_EXC_TIME"), 1u) << c.strMargin;
        EXPECT_EQ(General("GEN_MINI_SCAN_TIME"), c.dwScan) << c.strMargin;
    }
}

TEST_F(CChannelChecksTest, TheBrisantFamilyReadsItsOwnFile)
{
    // With margin 0 and 100% free, 26 bytes give an exchange time of 1, and 1 / 1.00 gives a scan
    // time of 1, through the totals computation.
    WriteFile(Folder("ini") + "/Brisant_Scan.ini", "[Values]\r\nMargin=0\r\nPPS_0=0-1000\r\nCPU_Free_0=100\r\n");
    // Selector 1 switches the file read to Brisant_Scan.ini, even though no Corvel file was
    // written here.
    SetPlcFamilySelector(1);
    AddConnection(AddDevice("D1"), 3, 5);
    ComputeChannelTotals(); // 26 bytes
    EXPECT_EQ(General("GEN_MODULE_EXC_TIME"), 1u);
    EXPECT_EQ(General("GEN_MINI_SCAN_TIME"), 1u);
}

TEST_F(CChannelChecksTest, ScanTimeValuesAddedFromTemplatesAndShown)
{
    for (const char* psz : {"GEN_PLC_SCAN_TIME", "GEN_MINI_SCAN_TIME"})
        m_pGeneral->RemoveParam(psz);
    m_pGeneral->SetValue("GEN_MODULE_EXC_TIME", static_cast<DWORD>(7));
    // Without its template a value is not added.
    CAppParamGroup* pConst = m_pLink->GetResources()->_GetAt("SYS_CONST")->GetGroup();
    pConst->RemoveParam("GEN_PLC_SCAN_TIME");
    AddScanTimeParams(m_pRoot);
    CAppParam* pTemplate = pConst->_GetAt("GEN_MINI_SCAN_TIME");
    ASSERT_NE(pTemplate, nullptr);
    ASSERT_NE(m_pGeneral->_GetAt("GEN_MINI_SCAN_TIME"), nullptr);
    // The added value is a new parameter with the template's name, not the template object itself.
    EXPECT_NE(m_pGeneral->_GetAt("GEN_MINI_SCAN_TIME"), pTemplate);
    EXPECT_EQ(m_pGeneral->_GetAt("GEN_MINI_SCAN_TIME")->GetName(nullptr), pTemplate->GetName(nullptr));
    EXPECT_EQ(m_pGeneral->_GetAt("GEN_PLC_SCAN_TIME"), nullptr);
    EXPECT_EQ(General("GEN_MODULE_EXC_TIME"), 7u); // kept
    // A null root is accepted without an exception.
    AddScanTimeParams(nullptr);

    // Mode 0 hides the values, 1 shows them and 2 hides them again.
    ShowScanTimeParams(m_pRoot, 0);
    EXPECT_TRUE(Hidden("GEN_MINI_SCAN_TIME") && Hidden("GEN_MODULE_EXC_TIME"));
    ShowScanTimeParams(m_pRoot, 1);
    EXPECT_FALSE(Hidden("GEN_MINI_SCAN_TIME") || Hidden("GEN_MODULE_EXC_TIME"));
    ShowScanTimeParams(m_pRoot, 2);
    EXPECT_TRUE(Hidden("GEN_MINI_SCAN_TIME"));
}

TEST_F(CChannelChecksTest, LoadAddsTheScanTimeValuesAndShowsThemWhenTheResourcesSaySo)
{
    // The display-options group is given before loading, since the load decides from the resources
    // whether the scan-time values are shown.
    auto* pOptions = new CAppParamGroup("Display");
    pOptions->SetKey("DISPLAY_OPTIONS");
    SetDisplayOptions(pOptions);
    CAppParamGroup* pConst = m_pLink->GetResources()->_GetAt("SYS_CONST")->GetGroup();
    // The installed switch shows them.
    CString strInstalled;
    ASSERT_TRUE(pConst->GetValue("GEN_SCAN_TIME_FOR_TMQ", strInstalled));
    EXPECT_EQ(strInstalled, "Yes");
    CAppParam* pTmq = pConst->_GetAt("GEN_SCAN_TIME_FOR_TMQ");
    const struct
    {
        const char* pszTmq; // null: absent
        bool bShown;
    } cases[] = {{" yES ", true}, {"No", false}, {"Yes", true}, {nullptr, false}};
    // " yES " counts as Yes, so the switch ignores case and surrounding spaces. "No" and an absent
    // switch both leave the values hidden. Each pass removes two values so the load has to add
    // them back.
    for (const auto& c : cases) {
        if (c.pszTmq == nullptr)
            pConst->RemoveParam("GEN_SCAN_TIME_FOR_TMQ");
        else
            pTmq->SetValue(CString(c.pszTmq));
        for (const char* psz : {"GEN_PLC_SCAN_TIME", "GEN_MINI_SCAN_TIME"})
            m_pGeneral->RemoveParam(psz);
        CUserRuleLoadSave rule;
        rule.SetLink(m_pLink);
        rule.Load();
        for (const char* psz : {"GEN_PLC_SCAN_TIME", "GEN_MINI_SCAN_TIME", "GEN_MODULE_EXC_TIME"}) {
            ASSERT_NE(m_pGeneral->_GetAt(psz), nullptr) << psz;
            EXPECT_EQ(Hidden(psz), !c.bShown) << psz << (c.pszTmq ? c.pszTmq : "absent");
        }
    }
}

// --- TCP/IP values shown and hidden ---

TEST_F(CChannelChecksTest, AddressTypeAndDnsSwitchShowTheirValues)
{
    const char* const kAddressKeys[] = {"GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPGATEWAY", "GEN_IPMASK", "GEN_DOMAIN",
                                        "SEL_PORT_SPEED", "SELECT_DUPLEX"};
    CAppParamGroup* pTcp = Group(m_pRoot, "PORT");
    for (const char* psz : kAddressKeys)
        Put(pTcp, psz, static_cast<UINT>(0));
    for (const char* psz : {"GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS"})
        Put(pTcp, psz, static_cast<UINT>(0));
    // A key missing from the group is passed over, not treated as an error.
    pTcp->RemoveParam("GEN_DOMAIN"); // a missing value is skipped
    auto hidden = [&](const char* psz) { return (pTcp->_GetAt(psz)->GetFlags() & 1u) != 0; };
    // Only address type 2 shows the address, gateway, mask, domain and port values. Types 0 and 1
    // hide them, and type 2 comes last so the switch back to shown is checked too.
    for (DWORD dwType : {2u, 0u, 1u, 2u}) {
        EnableIPAddressParams(pTcp, dwType);
        for (const char* psz : kAddressKeys)
            if (pTcp->_GetAt(psz) != nullptr)
                EXPECT_EQ(hidden(psz), dwType != 2) << psz << dwType;
    }
    const struct
    {
        DWORD dwSwitch, dwType;
        bool bShown;
    } dns[] = {{1, 2, true}, {0, 2, false}, {1, 1, false}, {1, 0, false}, {2, 2, false}};
    // The DNS servers show only for switch 1 together with address type 2. Switch 2 behaves like
    // 0.
    for (const auto& d : dns) {
        EnableDnsParams(d.dwSwitch, d.dwType, pTcp);
        EXPECT_EQ(hidden("GEN_PRIMARY_DNS"), !d.bShown) << d.dwSwitch << d.dwType;
        EXPECT_EQ(hidden("GEN_SECONDARY_DNS"), !d.bShown) << d.dwSwitch << d.dwType;
    }
    // A null group raises CAppException rather than being skipped.
    EXPECT_THROW(EnableIPAddressParams(nullptr, 2), CAppException);
}

TEST_F(CChannelChecksTest, DhcpIdentityShowsTheMacAddressOrTheHostName)
{
    CAppParamGroup* pDevice = AddDevice("D1");
    for (const char* psz : {"NET_MAC_ADDRESS", "NET_HOST", "NET_DHCP_TYPE", "NET_ENABLE_DHCP"})
        Put(pDevice, psz, static_cast<UINT>(0));
    CAppParam* pEnable = pDevice->_GetAt("NET_ENABLE_DHCP");
    auto shown = [&](const char* psz) { return (pDevice->_GetAt(psz)->GetFlags() & 1u) == 0; };
    // Show 0 hides the type, MAC and host values. Any other show value displays the type plus
    // either the MAC address, for type 0, or the host name, for any other type: 5 with 3 behaves
    // like 1 with 1.
    const struct
    {
        DWORD dwShow, dwType;
        bool bType, bMac, bHost;
    } cases[] = {{1, 0, true, true, false}, {1, 1, true, false, true}, {0, 0, false, false, false},
                 {5, 3, true, false, true}};
    for (const auto& c : cases) {
        Put(pDevice, "NET_DHCP_TYPE", static_cast<UINT>(c.dwType));
        ShowDhcpIdentityParams(pEnable, c.dwShow);
        EXPECT_EQ(shown("NET_DHCP_TYPE"), c.bType) << c.dwShow << c.dwType;
        EXPECT_EQ(shown("NET_MAC_ADDRESS"), c.bMac) << c.dwShow << c.dwType;
        EXPECT_EQ(shown("NET_HOST"), c.bHost) << c.dwShow << c.dwType;
    }
    // The field variant switches only between MAC address (0) and host name (1), without looking
    // at NET_DHCP_TYPE.
    ShowDhcpIdentityField(pEnable, 0);
    EXPECT_TRUE(shown("NET_MAC_ADDRESS") && !shown("NET_HOST"));
    ShowDhcpIdentityField(pEnable, 1);
    EXPECT_TRUE(!shown("NET_MAC_ADDRESS") && shown("NET_HOST"));

    // Without NET_DHCP_TYPE the full variant throws, while the field variant still works, since it
    // needs only the MAC and host values.
    pDevice->RemoveParam("NET_DHCP_TYPE");
    EXPECT_THROW(ShowDhcpIdentityParams(pEnable, 1), CAppException);
    ShowDhcpIdentityField(pEnable, 0); // needs only the two values
    pDevice->RemoveParam("NET_HOST");
    EXPECT_THROW(ShowDhcpIdentityField(pEnable, 0), CAppException);
    // A parameter outside any group has no device around it to search, and it throws.
    CAppParamValue orphan("Orphan");
    EXPECT_THROW(ShowDhcpIdentityField(&orphan, 0), CAppException);
    EXPECT_THROW(ShowDhcpIdentityParams(nullptr, 0), CAppException);
}

// --- address validators ---

TEST_F(CChannelChecksTest, AddressValidatorsAgainstTheModuleSettings)
{
    CAppParamGroup* pTcp = m_pRoot->_GetAt("TCPIP")->GetGroup(); // the installed module's
    Put(pTcp, "ADDR_MODE", static_cast<UINT>(0));
    PutAddress(pTcp, "GEN_IPADDR", {192, 168, 1, 10});
    PutAddress(pTcp, "GEN_IPMASK", {255, 255, 255, 0});
    PutAddress(pTcp, "GEN_IPGATEWAY", {192, 168, 2, 1});
    const std::string k11179 =
        "The IP address is not correct. First byte of this address should be between 1 and 223.";
    const std::string k11060 = "The IP address cannot be a loopback address (127.0.0.0 to 127.255.255.255).";
    const std::string k11526 = "Broadcast address is not allowed as IP Address.";
    const std::string k11036 = "The device IP address is identical to the address of the module. Its use will aim at "
                               "the module itself (Loop back).";
    const std::string k11037 = "The combination of the sub network mask and the IP Address is invalid. All of the bits "
                               "of network address portion of the IP Address are set to 0.";
    const std::string k11182 = "The combination of the sub network mask and the IP Address is invalid. All of the bits "
                               "of host address portion of the IP Address are set to 0";
    const std::string k11183 = "Invalid  Gateway IP Address. Gateway IP Address must use the same network address as "
                               "the Module IP Address";
    // Address-class, loopback and broadcast refusals use a plain MB_OK box. The module-address and
    // network-combination messages carry the warning icon.
    constexpr UINT kWarning = MB_OK | MB_ICONWARNING;
    const struct
    {
        const char* pszName;
        std::function<void()> setUp;
        BYTE abyAddress[4];
        BOOL bDevice;
        BOOL bResult;
        std::vector<std::pair<std::string, UINT>> boxes;
    } cases[] = {
        {"first byte 0", {}, {0, 1, 2, 3}, 1, FALSE, {{k11179, MB_OK}}},
        {"multicast", {}, {224, 0, 0, 1}, 1, FALSE, {{k11179, MB_OK}}},
        {"all ones", {}, {255, 255, 255, 255}, 1, FALSE, {{k11179, MB_OK}}},
        {"loopback", {}, {127, 0, 0, 1}, 1, FALSE, {{k11060, MB_OK}}},
        {"broadcast of the module's network", {}, {192, 168, 1, 255}, 1, FALSE, {{k11526, MB_OK}}},
        {"a device", {}, {192, 168, 1, 20}, 1, TRUE, {}},
        {"device at the module's address: warned, accepted", {}, {192, 168, 1, 10}, 1, TRUE, {{k11036, kWarning}}},
        {"host bits all 0", {}, {192, 168, 1, 0}, 1, FALSE, {{k11182, kWarning}}},
        {"network bits all 0 under a short mask", [&] { PutAddress(pTcp, "GEN_IPMASK", {1, 0, 0, 0}); },
         {2, 168, 1, 5}, 1, FALSE, {{k11037, kWarning}}},
        {"the module with a gateway elsewhere", {}, {192, 168, 1, 10}, 0, FALSE, {{k11183, kWarning}}},
        {"the module without a gateway", [&] { PutAddress(pTcp, "GEN_IPGATEWAY", {0, 0, 0, 0}); },
         {192, 168, 1, 10}, 0, TRUE, {}},
        {"the module with its network's gateway", [&] { PutAddress(pTcp, "GEN_IPGATEWAY", {192, 168, 1, 1}); },
         {192, 168, 1, 10}, 0, TRUE, {}},
        {"BOOTP: the class check only", [&] { Put(pTcp, "ADDR_MODE", static_cast<UINT>(2)); }, {192, 168, 1, 0}, 1,
         TRUE, {}},
        {"BOOTP still refuses the class", [&] { Put(pTcp, "ADDR_MODE", static_cast<UINT>(2)); }, {0, 1, 2, 3}, 1,
         FALSE, {{k11179, MB_OK}}},
        {"no module mask: FALSE without a box", [&] { pTcp->RemoveParam("GEN_IPMASK"); }, {192, 168, 1, 20}, 1, FALSE,
         {}},
        {"no module address: FALSE without a box", [&] { pTcp->RemoveParam("GEN_IPADDR"); }, {192, 168, 1, 20}, 1,
         FALSE, {}},
        {"no module gateway: FALSE without a box", [&] { pTcp->RemoveParam("GEN_IPGATEWAY"); }, {192, 168, 1, 10}, 0,
         FALSE, {}},
    };
    for (const auto& c : cases) {
        Put(pTcp, "ADDR_MODE", static_cast<UINT>(0));
        PutAddress(pTcp, "GEN_IPADDR", {192, 168, 1, 10});
        PutAddress(pTcp, "GEN_IPMASK", {255, 255, 255, 0});
        PutAddress(pTcp, "GEN_IPGATEWAY", {192, 168, 2, 1});
        // A case's own setUp runs after the defaults, so it changes one module setting on top of
        // them.
        if (c.setUp)
            c.setUp();
        m_typedBoxes.clear();
        // bDevice 1 checks a device's address against the module. bDevice 0 checks the module's
        // own address, which also tests the gateway's network.
        EXPECT_EQ(CheckTCPIPAddresses(c.abyAddress, c.bDevice), c.bResult) << c.pszName;
        std::vector<std::pair<std::string, UINT>> boxes;
        for (const auto& box : m_typedBoxes)
            boxes.emplace_back(box.strText, box.nType);
        EXPECT_EQ(boxes, c.boxes) << c.pszName;
    }
    EXPECT_TRUE(m_output.m_messages.empty()); // the validators only show boxes
    m_typedBoxes.clear();
    // The class check alone, called with a packed 32-bit address.
    EXPECT_TRUE(CheckIPAddressClass(0x01020304));
    // After the link is reset, the device check fails without a box.
    m_pLink->Reset();
    const BYTE abyDevice[4] = {192, 168, 1, 20};
    EXPECT_FALSE(CheckTCPIPAddresses(abyDevice, 1));
    EXPECT_TRUE(m_typedBoxes.empty());
}

} // namespace
