// The channel listing through its rules: the channel part with its packet
// rates and totals, a device's connection sections in both layouts, the
// one-shot texts, the expert connection file and a local slave.
#include "CnfTestSupport.h"

#include "edscore/UserParamConnection.h"
#include "user/UserRuleListing.h"

#include "link/ShippedDescription.h"
#include "platform/File.h"
#include "platform/SaveTransaction.h"
#include "vantor/AppParamEnumSingle.h"

#include <filesystem>

namespace {

// Fixture for the listing tests: it registers the listing rules, names the rule that lists each of
// three profiles, and gives each test an empty root group that the helpers fill and Listing()
// writes out.
class UserRuleListingTest : public CnfGlobalsFixture
{
protected:
    void SetUp() override
    {
        // The static is set once per process, so registration runs only on the first SetUp; the
        // assertion stops the test if it returned FALSE.
        static const BOOL s_bRegistered = RegisterListingRuleClasses();
        ASSERT_TRUE(s_bRegistered);
        CnfGlobalsFixture::SetUp();
        // Both modes start off, so a mode a test switches on cannot reach the next test; TearDown
        // clears them again as well.
        SetSupportMode(FALSE);
        SetExpertMode(FALSE);
        // Each profile gets a SYS_LISTING value naming its listing rule; a profile that m_res does
        // not yet hold is created first, so running SetUp again reuses it.
        for (auto [pszProfile, pszRule] : {std::pair{"CONF_ROOT", "Master Lst"}, {"EIP_DEVICE", "Rule EtherNetIP Lst"},
                 {"SLAVE_EIP", "EIP Slave Lst"}}) {
            CAppParamGroup* pProfile = nullptr;
            if (!m_res.GetAt(pszProfile, pProfile))
                pProfile = m_res.CreateProfile(pszProfile);
            pProfile->SetAt("SYS_LISTING", new CAppParamValue(pszRule));
        }
        // The alias ties the root to the CONF_ROOT profile, which the loop above gave the "Master
        // Lst" rule.
        m_root.SetAlias("CONF_ROOT");
        // The listing file sits in the fixture's folder; ExpertFile() resolves to the same folder,
        // which the save transaction test relies on.
        m_strPath = File("listing.lst");
    }
    void TearDown() override
    {
        SetExpertMode(FALSE);
        SetSupportMode(FALSE);
        CnfGlobalsFixture::TearDown();
    }
    // Adds an EIP_DEVICE group under the root with its number and state; a state of 0 is used for
    // a switched-off device, which the listing leaves out.
    CAppParamGroup* Device(const char* pszKey, const char* pszName, LONG nNumber, LONG nState = 1)
    {
        CAppParamGroup* pDevice = AddGroup(&m_root, pszKey, "EIP_DEVICE");
        pDevice->SetName(pszName);
        AddNumber(pDevice, "KESTRANE NUMBER", nNumber);
        AddNumber(pDevice, "EQUIPMENT STATE", nState);
        // Given the display name "EDS File", which is the label the device section prints for it.
        AddText(pDevice, "INF_FILE_NAME", "0001000C00AA0101.eds")->SetName("EDS File");
        return pDevice;
    }
    // A connection display group with RPI and both modes; from the installed template
    // (identifier, time-out, keying and path with it) when asked.
    CAppParamGroup* Connection(CAppParamGroup* pDevice, const char* pszKey, const char* pszName, LONG nRpi,
        LONG nInputMode = 0, LONG nOutputMode = 0, bool bTemplate = false)
    {
        // An existing DISPLAYGRP_CONN group is reused, so a device's second connection joins its
        // first rather than starting a new group.
        CAppParamGroup* pGroup = pDevice->_GetAt("DISPLAYGRP_CONN") != nullptr
            ? pDevice->_GetAt("DISPLAYGRP_CONN")->GetGroup()
            : AddGroup(pDevice, "DISPLAYGRP_CONN");
        CAppParamGroup* pConnection = nullptr;
        if (bTemplate) {
            CAppResources shipped;
            // The shipped description fills the local resources; only CONN_TEMP is kept from them.
            const std::unique_ptr<CAppParamGroup> pRoot = LoadShippedDescription("conf_tcp", shipped);
            CAppParam* pTemplate = shipped.DetachParam("SYS_CONST");
            // CONN_TEMP is detached before SYS_CONST is deleted, so that delete does not take the
            // template with it.
            CAppParam* pCopy = pTemplate != nullptr ? pTemplate->GetGroup()->DetachParam("CONN_TEMP") : nullptr;
            delete pTemplate;
            // A missing template fails the test, but the code below still builds a plain group so
            // the test can go on.
            EXPECT_NE(pCopy, nullptr);
            if (pCopy != nullptr)
                pConnection = pGroup->SetAt(pszKey, pCopy->GetGroup());
        }
        if (pConnection == nullptr)
            pConnection = AddGroup(pGroup, pszKey);
        pConnection->SetName(pszName);
        // Every connection gets ID 3, which is why all the expected sections read "Connection ID =
        // 3".
        Named(AddNumber(pConnection, "GEN_CONN_ID", 3), "Connection ID");
        Named(AddNumber(pConnection, "GEN_RPI", nRpi), "RPI");
        Named(AddNumber(pConnection, "GEN_INPUT_MODE", nInputMode), "Input Mode");
        Named(AddNumber(pConnection, "GEN_OUTPUT_MODE", nOutputMode), "Output Mode");
        return pConnection;
    }
    // Sets the display name and returns the same pointer, so it can wrap the Add helpers inline.
    template <class T>
    static T* Named(T* p, const char* pszName)
    {
        p->SetName(pszName);
        return p;
    }
    // Writes the whole root with a CBaseLstFile and returns the text; modeCreate truncates the
    // file, so each call starts from an empty file.
    std::string Listing()
    {
        {
            CFile file;
            EXPECT_TRUE(file.Open(m_strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
            CBaseLstFile lst(&file, &m_res, 65, 51);
            lst.Write(&m_root);
            file.Close();
        }
        return CTempDir::ReadText(m_strPath);
    }
    // Path of the expert connection file for board 1, channel 0, in the listing's folder.
    std::string ExpertFile() const { return File("EIP Connection board1 channel0.lst"); }
    // Builds a key line: the name is indented five spaces and padded to 40 columns. For example,
    // "Product Name" is 17 characters with the indent, so 23 spaces follow, then "= Drive\r\n".
    static std::string KeyLine(const std::string& strName, const std::string& strValue)
    {
        std::string s = "     " + strName;
        s.resize(40, ' ');
        return s + "= " + strValue + "\r\n";
    }

    CAppParamGroup m_root{"SYS_ROOT"};
    std::string m_strPath;
};

// Returns the text from strFrom up to, but not including, the first strTo after it; if strTo is
// absent it returns up to the end. A missing strFrom returns a marker, so a failed EXPECT_EQ shows
// which anchor was not found.
std::string Between(const std::string& strText, const std::string& strFrom, const std::string& strTo)
{
    const size_t nFrom = strText.find(strFrom);
    if (nFrom == std::string::npos)
        return "<" + strFrom + " missing>";
    // The search starts after strFrom, so an strTo that also occurs inside strFrom is not matched
    // there.
    const size_t nTo = strText.find(strTo, nFrom + strFrom.size());
    return strText.substr(nFrom, nTo == std::string::npos ? std::string::npos : nTo - nFrom);
}

TEST_F(UserRuleListingTest, TheChannelPartCountsPacketsPerDeviceAndConfiguration)
{
    CAppParamGroup* pDevice = Device("DEV_A", "Drive", 5);
    Connection(pDevice, "DISPLAY_CONN1", "Exclusive", 10);
    Connection(pDevice, "DISPLAY_CONN2", "Second", 10);
    CAppParamGroup* pOther = Device("DEV_B", "Valves", 2);
    Connection(pOther, "DISPLAY_CONN1", "Input only", 20, 0, 1);
    pOther->RemoveParam("NOTHING");
    CAppParamGroup* pNoRpi = Connection(pOther, "DISPLAY_CONN2", "No RPI", 10);
    // Without RPI this connection counts 0 packets per second but is still counted as a
    // connection.
    pNoRpi->RemoveParam("GEN_RPI");
    // Device 3 is switched off (state 0); neither its section nor its packets appear.
    Connection(Device("DEV_OFF", "Off", 3, 0), "DISPLAY_CONN1", "Off", 1);
    // A local slave with a connection ID; in the expected totals it adds no packets and no
    // connection.
    CAppParamGroup* pSlave = AddGroup(&m_root, "SLAVE_EIP1", "SLAVE_EIP");
    AddNumber(pSlave, "KESTRANE NUMBER", 7);
    AddNumber(pSlave, "EQUIPMENT STATE", 1);
    Named(AddNumber(pSlave, "GEN_CONN_ID", 12), "Connection ID");
    CAppParamGroup* pChannel = AddGroup(&m_root, "CHANNEL");
    Named(AddText(AddGroup(pChannel, "GEN_GROUP_GENERAL"), "GEN_MODULE_NAME", "Scanner"), "Module Name");
    // The Target part is only listed in support mode, as the last two checks show.
    AddText(AddGroup(pChannel, "TARGET_1"), "TARGET_VERSION", "2");
    Named(AddText(AddGroup(&m_root, "TCPIP"), "GEN_IPADDR", "192.168.1.10"), "IP Address");

    // Expected rates: each RPI 10 connection gives 200 and the RPI 20 one with output mode 1 gives
    // 50. Device 5 therefore has 400 and device 2 has 50 + 0 = 50, for a total of 450 over 4
    // connections.
    const std::string strText = Listing();
    // A device header is underlined with 29 dashes; the channel and device titles use the full
    // width of 65.
    const std::string strDashes29(29, '-');
    // Devices by number: 2, 5, then the local slave 7; the switched-off one is left out.
    EXPECT_EQ(Between(strText, "  Device: 002", "  Device: 005"),
        "  Device: 002\r\n  " + strDashes29 + "\r\n" + "        Connection: Input only\r\n" +
            "          Connection ID =   3\r\n" + "          Packet/seconds      = 50\r\n" + "  \r\n\r\n" +
            "        Connection: No RPI\r\n" + "          Connection ID =   3\r\n" +
            "          Packet/seconds      =   0\r\n\r\n" + "  Packet/Seconds for the Device         = 50\r\n" +
            "  Number of Connections for the Device  = 2\r\n" + "  Network Output Size    =   0   Bytes\r\n" +
            "  Network Input Size     =   0   Bytes\r\n\r\n");
    EXPECT_NE(strText.find("          Packet/seconds      = 200\r\n"), std::string::npos);
    EXPECT_NE(strText.find("  Packet/Seconds for the Device         = 400\r\n"), std::string::npos);
    EXPECT_EQ(strText.find("Device: 003"), std::string::npos);
    EXPECT_EQ(Between(strText, "  Local Slave: 007", "  Summary"),
        "  Local Slave: 007\r\n  " + strDashes29 + "\r\n          Connection ID =  12\r\n  \r\n\r\n");
    EXPECT_NE(strText.find("  Summary\r\n  -------\r\n  Packet/Seconds for all the Configuration        = 450\r\n"
                           "  Number of Connections for all the Configuration = 4\r\n\r\n\r\n"
                           "  Network Output Size    =   0   Bytes\r\n  Network Input Size     =   0   Bytes\r\n\r\n"),
        std::string::npos);
    EXPECT_NE(strText.find("Channel Information\r\n" + std::string(65, '-') + "\r\n  \r\n  >> General :\r\n"),
        std::string::npos);
    EXPECT_NE(strText.find("TCP/IP Information"), std::string::npos);
    EXPECT_NE(strText.find("IP Address"), std::string::npos);
    EXPECT_EQ(strText.find(">> Target :"), std::string::npos);
    // The device sections follow the channel part, each under its title.
    EXPECT_NE(strText.find(std::string(65, '-') + "\r\nDevice 5\r\n"), std::string::npos);
    EXPECT_EQ(strText.find("Device 3\r\n"), std::string::npos);

    // Support mode adds the Target part to the channel information.
    SetSupportMode(TRUE);
    EXPECT_NE(Listing().find("  \r\n  >> Target :\r\n"), std::string::npos);
}

// Sizes come from the configured connection: two bytes of header each way, four
// more for an output with a run/idle header (transfer format 4).
TEST_F(UserRuleListingTest, ConnectionSizesAddUpPerDeviceAndConfiguration)
{
    CAppParamGroup* pDevice = Device("DEV_A", "Drive", 5);
    CAppParamGroup* pConfigured = AddGroup(pDevice, "CONFIGURED_CONN");
    for (const char* psz : {"DISPLAY_CONN1", "DISPLAY_CONN2"}) {
        // Each display connection has a configured connection under the same key in
        // CONFIGURED_CONN, which KEY_CONN below points to.
        auto* pConnection = new CUserParamConnection("Exclusive");
        pConnection->SetTriggerAndTransportMask("0x04010002", 1);
        pConnection->SetConnectionParameters("0x44640405", 1);
        pConfigured->SetAt(psz, pConnection);
        CAppParamGroup* pGroup = Connection(pDevice, psz, "Exclusive", 10);
        AddText(pGroup, "KEY_CONN", psz);
        // Worked sizes: input 6 + 2 = 8 and output 4 + 2 + 4 = 10 per connection; two connections
        // give 16 and 20 for the device and for the whole configuration.
        AddNumber(pGroup, "GEN_INPUT_SIZE", 6);
        AddNumber(pGroup, "GEN_OUTPUT_SIZE", 4);
    }
    const std::string strText = Listing();
    EXPECT_NE(strText.find("          Packet/seconds      = 200\r\n          Network Output Size =  10   Bytes\r\n"
                           "          Network Input Size  =   8   Bytes\r\n  \r\n\r\n"),
        std::string::npos);
    // The device totals come right before the Summary, and the same totals end the Summary right
    // before the channel part.
    EXPECT_NE(strText.find("  Network Output Size    =  20   Bytes\r\n  Network Input Size     =  16   Bytes\r\n\r\n  Summary"),
        std::string::npos);
    EXPECT_NE(strText.find("  Network Output Size    =  20   Bytes\r\n  Network Input Size     =  16   Bytes\r\n\r\n" +
                  std::string(65, '-') + "\r\nChannel Information"),
        std::string::npos);
    // The streamed lines[0] is only evaluated when the check fails, that is, when lines is not
    // empty.
    EXPECT_TRUE(m_output.lines.empty()) << m_output.lines[0].first;
}

TEST_F(UserRuleListingTest, DeviceConnectionsInTheRawAndTheGenericLayout)
{
    CAppParamGroup* pDevice = Device("DEV_A", "Drive", 5);
    // Built from the installed template, so it carries the time-out, keying and path entries that
    // the plain connections lack.
    CAppParamGroup* pFull = Connection(pDevice, "DISPLAY_CONN1", "Exclusive", 10, 0, 0, true);
    // A multiplier value of 2 is listed as "x16".
    pFull->SetValue("GEN_TIMEOUT_MULT", static_cast<DWORD>(2));
    // A custom key: its entries are listed once shown.
    pFull->SetValue("KEYING", static_cast<DWORD>(3));
    // Clearing the hidden flag is what makes the vendor entry appear under Custom Keying, as "Must
    // Match" for value 0.
    pFull->FindResetFlags("KEYING_VENDOR", CAppParam::EN_FLAG_HIDDEN);
    pFull->SetValue("KEYING_VENDOR", static_cast<DWORD>(0));
    // The path is listed as hexadecimal byte pairs, each followed by a space, in the order set
    // here.
    const BYTE abyPath[] = {0x20, 0x04, 0x24, 0x64, 0x2C, 0x65, 0x2C, 0x66};
    static_cast<CAppParamArray*>(pFull->_GetAt("DISPLAY_PATH"))->SetData(abyPath, sizeof(abyPath));
    // LST_PARAM text appears under "Configuration Setting"; SAVE_LST never shows in the device
    // section, only in the expert file.
    AddText(pFull, "LST_PARAM", "       Speed = 3\r\n");
    AddText(pFull, "SAVE_LST", "saved record 1\r\n");
    CAppParamGroup* pRackOpt = Connection(pDevice, "DISPLAY_CONN2", "Rack", 10);
    // With this CONNTYPE the Rack section lists no RPI or mode lines, only ID, settings, keying
    // and path.
    AddNumber(pRackOpt, "CONNTYPE", 63);
    AddText(pRackOpt, "SAVE_LST", "saved record 2\r\n");
    AddText(pRackOpt, "LST_PARAM", "       Slot = 2\r\n");
    // Keying given as text is printed as is; the path's display name "Path" becomes its label.
    Named(AddText(pRackOpt, "KEYING", "Disabled"), "Keying");
    Named(AddArray(pRackOpt, "DISPLAY_PATH", {0x20, 0x04}), "Path");

    std::string strText = Listing();
    EXPECT_NE(strText.find("Device 5\r\n" + std::string(65, '-') + "\r\n" + KeyLine("Product Name", "Drive") +
                  KeyLine("EDS File", "0001000C00AA0101.eds")),
        std::string::npos);
    EXPECT_EQ(Between(strText, "\r\n  >> Connection Exclusive", "\r\n  >> Connection Rack"),
        "\r\n  >> Connection Exclusive\r\n" + KeyLine("Connection ID", "3") + KeyLine("RPI", "10 ms") +
            KeyLine("Time-out Multiplier", "x16") + KeyLine("Input", "") + KeyLine("Input Mode", "0") +
            KeyLine("Input Inhibit Time", "0 ms") + KeyLine("Output", "") + KeyLine("Output Mode", "0") +
            KeyLine("Output Multicast", "0") + "     Configuration Setting\r\n" + "       Speed = 3\r\n" +
            KeyLine("Keying", "Custom Keying") + "       Vendor                           = Must Match\r\n" +
            "     Connection Path\t\t\t\t= 20 04 24 64 2C 65 2C 66 \r\n\r\n");
    EXPECT_EQ(strText.substr(strText.find("\r\n  >> Connection Rack")),
        "\r\n  >> Connection Rack\r\n" + KeyLine("Connection ID", "3") + "     Configuration Setting\r\n" +
            "       Slot = 2\r\n" + KeyLine("Keying", "Disabled") + "     Path\t\t\t\t= 20 04 \r\n\r\n");
    // The saved texts stay: a second listing is the same; outside expert mode no expert file is made.
    EXPECT_EQ(Listing(), strText);
    CString strSaved;
    pFull->GetValue("SAVE_LST", strSaved);
    EXPECT_EQ(strSaved, "saved record 1\r\n");
    // Expert mode is off, so no expert file is created.
    EXPECT_FALSE(std::filesystem::exists(ExpertFile()));

    // The generic template lists each connection as a section with the saved parameters.
    AddText(pDevice, "INF_FILE_NAME", "QNGENERIC.EDS");
    // Saved parameters appear by their display name under the Input line.
    Named(AddText(AddGroup(pDevice, "ParamsSaved"), "Param3", "7"), "Input Param");
    Named(AddText(pFull, "GEN_OUTPUT_SIZE", "4"), "Output Size");
    strText = Listing();
    EXPECT_EQ(Between(strText, "  \r\n  >> Connection Exclusive :", "     Keying"),
        "  \r\n  >> Connection Exclusive :\r\n     Connection ID                      = 3" + std::string(22, ' ') +
            std::string(12, ' ') + "\r\n     RPI                                = 10" + std::string(23, ' ') + "ms" +
            std::string(8, ' ') + "\r\n     Time-out Multiplier                = x16" + std::string(32, ' ') +
            "\r\n     Input                              = " + std::string(35, ' ') + "\r\n" +
            KeyLine("Input Param", "7") + KeyLine("Output", "") + KeyLine("Output Size", "4") +
            KeyLine("Configuration", "") + "     Configuration Setting\r\n       Speed = 3\r\n");
}

TEST_F(UserRuleListingTest, ExpertModeRebuildsTheConnectionFile)
{
    // The old content must be replaced, not appended to.
    CTempDir::WriteText(ExpertFile(), "from an earlier listing\r\n");
    SetExpertMode(TRUE);
    CAppParamGroup* pDevice = Device("DEV_A", "Drive", 5);
    AddText(Connection(pDevice, "DISPLAY_CONN1", "One", 10), "SAVE_LST", "saved one\r\n");
    AddText(Connection(pDevice, "DISPLAY_CONN2", "Two", 10), "SAVE_LST", "saved two\r\n");
    CAppParamGroup* pUnnumbered = Device("DEV_B", "Unnumbered", 6);
    // The expected file has only one equipment header, for device 5; the unnumbered device's
    // record follows with no header of its own.
    pUnnumbered->RemoveParam("KESTRANE NUMBER");
    AddText(Connection(pUnnumbered, "DISPLAY_CONN1", "Three", 10), "SAVE_LST", "saved three\r\n");
    const std::string strDashes(34, '-');
    const std::string strExpected = "\r\n" + strDashes + "\r\n" + strDashes +
                                    "\r\nEquipment number 5 Drive\r\nsaved one\r\nsaved two\r\nsaved three\r\n";
    Listing();
    EXPECT_EQ(CTempDir::ReadText(ExpertFile()), strExpected);
    // A second listing (a second save) rebuilds the same file.
    Listing();
    EXPECT_EQ(CTempDir::ReadText(ExpertFile()), strExpected);
}

// The expert file is one of the save's files: replaced, or removed when no device adds to it
// (expert mode off), only when the save is kept; a save that fails, or is cut short, leaves
// the old file whole, and no temporary beside it.
TEST_F(UserRuleListingTest, TheExpertFileIsReplacedOrRemovedWithTheSave)
{
    CAppParamGroup* pDevice = Device("DEV_A", "Drive", 5);
    AddText(Connection(pDevice, "DISPLAY_CONN1", "One", 10), "SAVE_LST", "saved one\r\n");
    const std::string strDashes(34, '-');
    const std::string strNew = "\r\n" + strDashes + "\r\n" + strDashes + "\r\nEquipment number 5 Drive\r\nsaved one\r\n";
    // The transaction watches the folder that holds the expert file.
    const std::string strFolder = std::filesystem::path(ExpertFile()).parent_path().string();
    for (bool bExpert : {true, false}) {
        SCOPED_TRACE(bExpert ? "rebuilt" : "removed");
        SetExpertMode(bExpert ? TRUE : FALSE);
        for (bool bKept : {false, true}) {
            SCOPED_TRACE(bKept ? "the save kept" : "the save failed");
            // Each round starts from the same old file, so the check after it shows whether the
            // save replaced it.
            CTempDir::WriteText(ExpertFile(), "from an earlier listing\r\n");
            {
                CSaveTransaction save(strFolder);
                Listing();
                // A failed transaction must make Commit return FALSE and leave the old file in
                // place.
                if (!bKept)
                    save.SetFailed();
                EXPECT_EQ(save.Commit() != FALSE, bKept);
            }
            if (!bKept)
                EXPECT_EQ(CTempDir::ReadText(ExpertFile()), "from an earlier listing\r\n");
            else if (bExpert)
                EXPECT_EQ(CTempDir::ReadText(ExpertFile()), strNew);
            else
                EXPECT_FALSE(std::filesystem::exists(ExpertFile()));
            // Neither a kept nor a failed save may leave a temporary file behind in the folder.
            for (const auto& entry : std::filesystem::directory_iterator(strFolder))
                EXPECT_FALSE(tarvic::IsTempFileName(entry.path().filename().string())) << entry.path();
        }
    }
}

// The chassis lists every slot that holds a module group; a module with its own
// EDS file adds its catalog and connections (and in expert mode its header).
TEST_F(UserRuleListingTest, TheChassisListsItsSlotsAndTheirModules)
{
    CAppParamGroup* pDevice = Device("DEV_A", "Adapter", 5);
    auto* pSlots = pDevice->SetAt("DISPLAY_SLOT", new CAppParamEnumSingle("Slots"));
    // Slots 0 to 3 are offered, but only 0, 1 and 2 hold modules, so slot 3 is not listed.
    for (DWORD i = 0; i < 4; ++i)
        pSlots->AddEntry(i, CheckedFormat("%u", static_cast<unsigned>(i)));
    CAppParamGroup* pRack = AddGroup(pDevice, "GRP_CHASSISMODULE1");
    pRack->SetName("Rack");
    struct
    {
        const char* pszKey;
        const char* pszName;
        LONG nSlot;
        const char* pszFile;
    } const modules[] = {{"M0", "Adapter", 0, "0001000C00AA0101.eds"}, {"M2", "IO card", 2, "other.eds"},
        {"M1", "Blank", 1, ""}};
    for (const auto& m : modules) {
        CAppParamGroup* pModule = AddGroup(pRack, m.pszKey);
        pModule->SetName(m.pszName);
        AddNumber(pModule, "INDEX_SLOT", m.nSlot);
        AddText(pModule, "INF_FILE_NAME", m.pszFile); // unnamed: no catalog line of its own
    }
    CAppParamGroup* pCard = pRack->_GetAt("M2")->GetGroup();
    // The card's connection is listed in its slot section and its saved record goes into the
    // expert file under "Module [2]".
    AddText(Connection(pCard, "DISPLAY_CONN1", "Card data", 20), "SAVE_LST", "card record\r\n");
    SetExpertMode(TRUE);

    const std::string strText = Listing();
    const std::string strDashes(65, '-');
    EXPECT_EQ(Between(strText, "     \r\n  Chassis", "     \r\n     Slot [2]"),
        "     \r\n  Chassis\r\n  " + strDashes + "\r\n\r\n" + KeyLine("Product Name", "Rack") +
            "     \r\n     Slot [0]  Adapter\r\n  " + strDashes + "\r\n" + KeyLine("Product Name", "Adapter") +
            "     \r\n     Slot [1]  Blank\r\n  " + strDashes + "\r\n");
    // Unlike the device layout, the RPI here is printed without the "ms" unit.
    EXPECT_EQ(strText.substr(strText.find("     \r\n     Slot [2]")),
        "     \r\n     Slot [2]  IO card\r\n  " + strDashes + "\r\n" + KeyLine("Product Name", "IO card") +
            "\r\n  >> Connection Card data\r\n" + KeyLine("Connection ID", "3") +
            KeyLine("RPI", "20") + KeyLine("Input Mode", "0") + KeyLine("Output Mode", "0"));
    // The summary counts the card's connection under its device; the adapter's own module is not listed.
    EXPECT_NE(strText.find("  **Module: IO card\r\n        Connection: Card data\r\n"), std::string::npos);
    EXPECT_EQ(strText.find("**Module: Adapter"), std::string::npos);
    // The expert file holds only the module's header and record, after one line of 34 dashes.
    EXPECT_EQ(CTempDir::ReadText(ExpertFile()), "\r\n" + std::string(34, '-') + "\r\n  Module [2]  IO card\r\ncard record\r\n");
}

TEST_F(UserRuleListingTest, ALocalSlaveListsItsAssembliesLastFirst)
{
    CAppParamGroup* pSlave = AddGroup(&m_root, "SLAVE_EIP1", "SLAVE_EIP");
    pSlave->SetName("Local slave");
    Named(AddNumber(pSlave, "KESTRANE NUMBER", 7), "Number");
    AddNumber(pSlave, "EQUIPMENT STATE", 1);
    for (const char* psz : {"ASSY_0", "ASSY_1", "ASSY_2"})
        Named(AddNumber(AddGroup(pSlave, psz), "LINK_IO_ASSY_INSTANCE", 100 + (psz[5] - '0')), "Instance");
    const std::string strText = Listing();
    const std::string strSection = strText.substr(strText.find("Device 7\r\n"));
    const size_t n2 = strSection.find("Instance                           = 102");
    const size_t n1 = strSection.find("Instance                           = 101");
    const size_t n0 = strSection.find("Instance                           = 100");
    // "Device 7\r\n" is 10 characters long, so the title line must follow it at once.
    EXPECT_EQ(strSection.find(std::string(65, '-') + "\r\n  Local slave\r\n"), 10u);
    ASSERT_NE(n0, std::string::npos);
    // The assemblies are listed last first: 102, then 101, then 100.
    EXPECT_LT(n2, n1);
    EXPECT_LT(n1, n0);
}

} // namespace
