// Status texts of the online services, slot texts, the check of a finished
// online command and the chassis size written to a device (to a fake behind
// the driver, and to the test responder on the peer host, seen by tshark).
#include "OnlineTestSupport.h"

#include "user/OnlineDevice.h"
#include "user/ToolEIPDevice.h"
#include "user/ToolEIPStatus.h"

#include "common/PluginGlobals.h"

#include "nethra/Nethra.h"

#include "tarvic/FailedCapture.h"

#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

// A message box the handler saw: its text and its type flags.
struct ST_BOX
{
    std::string strText;
    UINT nType;
};

TEST(StatusTexts, CipGeneralStatusTexts)
{
    const struct
    {
        DWORD dwStatus;
        const char* pszText;
    } cases[] = {
        {0x00, "Success"},
        {0x01, "Connection failure "},
        {0x10, "Device state conflict. The device\xE2\x80\x99s current mode/state prohibits the execution of the "
               "requested service."},
        {0x21, "Write-once vallue or medium already written"},
        {0x23, "Unknown General Status !!"},
        {0x24, "Unknown General Status !!"},
        {0x2A, "Group 2 only server general failure"},
        {43, "Unknown CIP Status"},
        {0xFFFFFFFF, "Unknown CIP Status"},
    };
    // The table ends at 0x2A: 43, which is 0x2B, and any larger status give Unknown CIP Status,
    // while 0x23 and 0x24 inside the table give Unknown General Status.
    for (const auto& c : cases) {
        // Starts non-empty, so each case also checks that the text is replaced rather than
        // appended to.
        CString strText = "previous";
        GetCipStatusText(c.dwStatus, strText);
        EXPECT_EQ(std::string(strText.GetString()), c.pszText) << c.dwStatus;
    }
}

TEST(StatusTexts, DriverStatusTexts)
{
    const struct
    {
        DWORD dwStatus;
        const char* pszText;
    } cases[] = {
        {STAT_LOCK_DATA, "An error is returned by the device. "},
        {STAT_TIMEOUT, "No response to this request is returned by the device."},
        {STAT_ESCL_INCONNU, "Device not configured. The request is not sent to the device."},
        {STAT_NET_NO_READY, "Device is not present on the network."},
        {STAT_RESSOURCE, "An error is returned by the driver."},
        {STATUS_OFFLINE, "An error is returned by the driver."},
    };
    // STAT_RESSOURCE and STATUS_OFFLINE share the same driver text.
    for (const auto& c : cases) {
        CString strText;
        GetDriverStatusText(c.dwStatus, strText);
        EXPECT_EQ(std::string(strText.GetString()), c.pszText) << c.dwStatus;
    }
}

TEST(StatusTexts, CipStatusDescriptions)
{
    const struct
    {
        WORD wGeneral, wExtended;
        const char* pszText;
    } cases[] = {
        {0x01, 0x0100, "Connection in Use or Duplicate Forward Open."},
        {0x01, 0x0112, ""},
        {0x01, 0x031F, "No connection resources exist for target path."},
        {0x01, 0xFFFF, ""},
        {0x02, 0x0000, "Connection Manager resources are unavailable to handle service request."},
        {0x10, 0x1234, "Optional Service cannot be performed while Device is in current state."},
        {0x15, 0x0000, "Too much data was received."},
        {0x25, 0x0114, "Either the Vendor Id or the Product Code in the key segment did not match the device."},
        {0x25, 0x0116, "Major or Minor Revision information in the key segment did not match the device."},
        {0x25, 0x0117, ""},
        {0x26, 0x0000, "Invalid path size"},
        {0x06, 0x0000, ""},
        {0x00, 0x0100, ""},
    };
    // A description comes only for a known general and extended pair (0x0112 under 0x01 gives
    // empty); under some general statuses, such as 0x10, the general status alone picks it
    // whatever the extended is.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetCipStatusDescription(c.wGeneral, c.wExtended).GetString()), c.pszText)
            << c.wGeneral << "/" << c.wExtended;
}

// Uses the CLinkTest fixture unchanged, under its own name.
class CSlotTextTest : public CLinkTest
{
};

TEST_F(CSlotTextTest, CatalogueAndSlotLabels)
{
    EXPECT_EQ(std::string(GetEmptyText().GetString()), "[Empty]");
    // The %s in the argument comes back as it is, so the argument is inserted as text, not used as
    // a format.
    EXPECT_EQ(std::string(GetUnknownModuleText("12%s").GetString()), "Unknow module(ExternalID = 12%s).");
    EXPECT_EQ(std::string(GetUnknownChassisText().GetString()), "Unknow chassis");

    CAppParamGroup module("Analog In");
    EXPECT_EQ(std::string(GetSlotTakenText(&module).GetString()), "Analog In");
    // Removes the key first so each call leaves a single value under it.
    auto put = [&](const char* pszKey, int nValue) {
        module.RemoveParam(pszKey);
        module.SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(static_cast<long>(nValue));
    };
    put("CONNECTING_SLOT", 3);
    put("MULTIPLE_SLOT", 3);
    // With CONNECTING_SLOT equal to MULTIPLE_SLOT the label is the module name alone; at 3 and 4
    // it becomes the slot-taken text.
    EXPECT_EQ(std::string(GetSlotTakenText(&module).GetString()), "Analog In");
    put("MULTIPLE_SLOT", 4);
    EXPECT_EQ(std::string(GetSlotTakenText(&module).GetString()), "Slot taken by the module Analog In");

    // The label is the module's display name: its catalogue number when the display option asks for it.
    module.SetAt("INF_CATALOG", new CAppParamValue("INF_CATALOG"))->SetValue(CString(" CAT-48 "));
    auto* pOptions = new CAppParamGroup("Display");
    pOptions->SetAt("DISPLAY_CATALOG_PRODUCT", new CAppParamValue("Catalog"))->SetValue(1u);
    SetDisplayOptions(pOptions);
    // The catalogue number comes back without its surrounding spaces.
    EXPECT_EQ(std::string(GetSlotTakenText(&module).GetString()), "Slot taken by the module CAT-48");
    // Switching the option off on the same group brings back the module name, so the label follows
    // the option's current value.
    pOptions->SetValue("DISPLAY_CATALOG_PRODUCT", 0u);
    EXPECT_EQ(std::string(GetSlotTakenText(&module).GetString()), "Slot taken by the module Analog In");
}

// A session against the fake device behind the driver.
class CStatusCommandTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_output.m_messages.clear();
        // Every message box is recorded with its type and answered IDOK; the handler found before
        // is kept and put back in TearDown.
        m_previousTyped = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_typed.push_back({strText.GetString(), nType});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousTyped);
        COnlineTest::TearDown();
    }
    std::vector<ST_BOX> m_typed;
    MessageBoxHandler m_previousTyped;
    // The device address each online command in these tests is sent to.
    const BYTE m_abyAddress[4] = {10, 77, 0, 2};
};

TEST_F(CStatusCommandTest, ChassisSizeIsSentAsSizePlusOneLowByteFirst)
{
    CFakeDevice fake;
    const struct
    {
        WORD wSize;
        const char* pszRequest;
    } cases[] = {{7, "10 04 21 00 00 03 24 01 30 01 08 00"},
                 {255, "10 04 21 00 00 03 24 01 30 01 00 01"},
                 {127, "10 04 21 00 00 03 24 01 30 01 80 00"},
                 {0xFFFF, "10 04 21 00 00 03 24 01 30 01 00 00"}};
    // Size plus one, low byte first: 7 gives 8, 08 00; 255 gives 256, 00 01; 127 gives 128, 80 00;
    // 0xFFFF plus one wraps to 0 in 16 bits, 00 00.
    for (const auto& c : cases) {
        fake.m_requests.clear();
        SetChassisSizeOnline(c.wSize, m_abyAddress);
        EXPECT_EQ(fake.m_requests, std::vector<Bytes>{Hex(c.pszRequest)}) << c.wSize;
    }
    // A successful write shows no box and writes no output message.
    EXPECT_TRUE(m_typed.empty());
    EXPECT_TRUE(m_output.m_messages.empty());
}

TEST_F(CStatusCommandTest, FailedCommandsAreWrittenAndShownWithTheirStatusInHexadecimal)
{
    CFakeDevice fake;
    const struct
    {
        const char* pszName;
        std::function<void()> script;
        std::string strText; // empty: success, nothing reported
    } cases[] = {
        {"driver status 33", [&] { fake.m_dwStatus = STAT_TIMEOUT; },
         "The command Set chassis size has failed.\n\nstatus(0x21): No response to this request is returned by the "
         "device."},
        {"driver status 58", [&] { fake.m_dwStatus = STAT_NET_NO_READY; },
         "The command Set chassis size has failed.\n\nstatus(0x3A): Device is not present on the network."},
        {"CIP status 0x0E", [&] { fake.m_replies = {Hex("90 00 0E 00")}; },
         "The command Set chassis size has failed.\n\nstatus(0xE): Attribute not settable"},
        // The descriptions are the Connection Manager's: the chassis object's failure keeps its general status.
        {"CIP status with an extended status", [&] { fake.m_replies = {Hex("90 00 01 01 00 01")}; },
         "The command Set chassis size has failed.\n\nstatus(0x1): Connection failure "},
        {"CIP status the device gives for an object it does not have", [&] { fake.m_replies = {Hex("90 00 05 00")}; },
         "The command Set chassis size has failed.\n\nstatus(0x5): Path destination unknown"},
        {"CIP status 0x26", [&] { fake.m_replies = {Hex("90 00 26 00")}; },
         "The command Set chassis size has failed.\n\nstatus(0x26): Path Size Invalid"},
        {"CIP status beyond the table", [&] { fake.m_replies = {Hex("90 00 2B 00")}; },
         "The command Set chassis size has failed.\n\nstatus(0x2B): Unknown CIP Status"},
        {"success", [&] { fake.m_replies = {Hex("90 00 00 00")}; }, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a driver status of 0; the script then sets either a driver status
        // or the fake's reply.
        fake.m_dwStatus = 0;
        c.script();
        m_typed.clear();
        m_output.m_messages.clear();
        SetChassisSizeOnline(1, m_abyAddress);
        if (c.strText.empty()) {
            EXPECT_TRUE(m_typed.empty()) << c.pszName;
            EXPECT_TRUE(m_output.m_messages.empty()) << c.pszName;
            continue;
        }
        ASSERT_EQ(m_typed.size(), 1u) << c.pszName;
        // The status is shown in hexadecimal without padding: 33 is 0x21, 58 is 0x3A, and CIP
        // status 0x0E shows as 0xE.
        EXPECT_EQ(m_typed[0].strText, c.strText) << c.pszName;
        EXPECT_EQ(m_typed[0].nType, static_cast<UINT>(MB_OK)) << c.pszName;
        // The same text also goes to the output once, with 0 as its second value.
        EXPECT_EQ(m_output.m_messages, (std::vector<std::pair<std::string, int>>{{c.strText, 0}})) << c.pszName;
    }
}

// What a failed request's statuses mean depends on the object that answered: only the Connection
// Manager's Forward_Open and Forward_Close are described by the cause of their status.
TEST_F(CStatusCommandTest, OnlyTheConnectionManagersOpenAndCloseDescribeTheirStatus)
{
    CFakeDevice fake;
    COnlineDevice session;
    // One session serves every case; the fake's reply is replaced before each request.
    session.Open(CByteArray(), TRUE);
    const struct
    {
        const char* pszName;
        const char* pszPath;
        BYTE byService;
        const char* pszReply;
        const char* pszDescription;
    } cases[] = {
        {"Forward_Open refused", "20 06 24 01", 0x54, "D4 00 01 01 00 01",
         "Connection in Use or Duplicate Forward Open."},
        {"Forward_Open, 16-bit class segment", "21 00 06 00 24 01", 0x54, "D4 00 01 01 09 01",
         "Invalid Connection Size."},
        {"Forward_Close refused", "20 06 24 01", 0x4E, "CE 00 01 01 07 01", "Connection not found at target application."},
        {"Forward_Close, general status alone", "20 06 24 01", 0x4E, "CE 00 05 00",
         "Zero Based Word Offset Destination in path is invalid."},
        {"Get_Attribute_Single of the Connection Manager", "20 06 24 01 30 01", 0x0E, "8E 00 05 00", ""},
        {"Get_Attribute_Single of the chassis object", "21 00 00 03 24 01 30 01", 0x0E, "8E 00 05 00", ""},
        {"the same service code to another object", "20 64 24 01", 0x54, "D4 00 01 01 00 01", ""},
        {"Set_Attribute_Single with a key failure", "20 01 24 01 30 07", 0x10, "90 00 25 01 14 01", ""},
    };
    // Forward_Open and Forward_Close to the same object, through an 8-bit or a 16-bit class
    // segment, get a description. The same service to another class, an attribute read and a
    // Set_Attribute_Single with a key failure get none.
    for (const auto& c : cases) {
        fake.m_dwStatus = 0;
        fake.m_replies = {Hex(c.pszReply)};
        BYTE aby[16] = {};
        session.SendRequest(c.pszPath, c.byService, "", aby, sizeof aby);
        // Every reply carries a failure, so the EIP status is never 0 here.
        EXPECT_NE(session.GetEipStatus(), 0u) << c.pszName;
        EXPECT_EQ(std::string(session.GetErrorText().GetString()), c.pszDescription) << c.pszName;
    }

    // The chassis size's own requests, and a request for an attribute of an object.
    fake.m_replies = {Hex("8E 00 05 00")};
    BYTE aby[4] = {};
    // Requests built from an object kind or from an attribute code both keep general status 5 and
    // get no description.
    session.SendObjectRequest(KIND_CHASSIS_SIZE_GET, 1, 0, aby, sizeof aby);
    EXPECT_EQ(session.GetEipStatus(), 5u);
    EXPECT_EQ(std::string(session.GetErrorText().GetString()), "");
    fake.m_replies = {Hex("8E 00 05 00")};
    session.SendAttributeRequest(0x0006000E, 1, 1, aby, sizeof aby);
    EXPECT_EQ(session.GetEipStatus(), 5u);
    EXPECT_EQ(std::string(session.GetErrorText().GetString()), "");
    session.Close();
}

TEST_F(CStatusCommandTest, CheckOfASessionWithoutFailureAnswersOne)
{
    CFakeDevice fake;
    COnlineDevice session;
    session.Open(CByteArray(), TRUE);
    // A session with no request yet passes the check, which answers 1.
    EXPECT_EQ(CheckOnlineCommandStatus(session, 11368), 1);
    fake.m_dwStatus = STAT_LOCK_DATA;
    BYTE aby[8] = {};
    session.SendRequest("20 01 24 01", 0x0E, "", aby, sizeof aby);
    // The driver status turns the check to 0 and shows the failure once, with STAT_LOCK_DATA as
    // status 0x4 followed by its driver text.
    EXPECT_EQ(CheckOnlineCommandStatus(session, 11368), 0);
    EXPECT_EQ(session.GetStatus(), static_cast<DWORD>(STAT_LOCK_DATA)); // the statuses are left as they are
    ASSERT_EQ(m_typed.size(), 1u);
    EXPECT_EQ(m_typed[0].strText,
              "The command Set chassis size has failed.\n\nstatus(0x4): An error is returned by the device. ");
}

// The chassis size written to the test responder on the peer host.
class CStatusLiveTest : public CStatusCommandTest
{
protected:
    void SetUp() override
    {
        CStatusCommandTest::SetUp();
        // Built after the base SetUp; TearDown releases it only after the base TearDown has put
        // the message box handler back.
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
    }
    void TearDown() override
    {
        CStatusCommandTest::TearDown();
        m_pLab.reset();
    }
    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(CStatusLiveTest, ChassisSizesReachTheResponderAsSetAttributeSingle)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    const std::string strCapture = Folder("chassis.pcapng");
    nethra::test::CCapture cap("tvlab0", strCapture, "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    // The same three sizes as the fake-device test, so the data below are the same bytes: 0800,
    // 0001 and 8000.
    for (WORD wSize : {7, 255, 127})
        SetChassisSizeOnline(wSize, m_abyAddress);
    cap.Stop();
    EXPECT_TRUE(m_typed.empty()) << m_typed.front().strText;
    EXPECT_TRUE(m_output.m_messages.empty());

    // One decode (tshark takes long to start on a loaded machine): every frame's fields, then the
    // expert analysis's warnings and errors.
    const std::string strDecoded = cap.Decode("-T fields -e tcp.stream -e tcp.seq -e frame.number -e tcp.dstport "
                                              "-e cip.service -e _ws.col.Info -e cip.class -e cip.instance "
                                              "-e cip.attribute -e cip.data -e enip.response_to -e cip.genstat "
                                              "-z expert,warn");
    // Each request as tshark dissects and names it, in order, with its path's class, instance and
    // attribute and its data, and its success reply, which tshark matches to it; a segment sent again
    // (a loaded machine) repeats one already counted.
    std::vector<std::string> vecRequests, vecReplies, vecRepliesExpected;
    std::set<std::string> setSegments;
    // An expert item line starts with a count and a word; the second pattern excludes those of
    // TCP's sequence analysis.
    static const std::regex s_item(R"(^\s+\d+\s+\S)");
    static const std::regex s_transport(R"(^\s+\d+\s+Sequence\s+TCP  )");
    std::vector<std::string> vecItems;
    std::istringstream decoded(strDecoded);
    for (std::string strLine; std::getline(decoded, strLine);) {
        std::vector<std::string> vecFields;
        std::istringstream fields(strLine);
        for (std::string str; std::getline(fields, str, '\t');)
            vecFields.push_back(str);
        // Lines with fewer than five tab-separated fields come from the expert summary, not from a
        // frame.
        if (vecFields.size() < 5) {
            if (std::regex_search(strLine, s_item) && !std::regex_search(strLine, s_transport))
                vecItems.push_back(strLine);
            continue;
        }
        // Missing trailing fields become empty strings, so every index up to 11 below is valid.
        vecFields.resize(12);
        // Frames without a CIP service are skipped, and so is a segment whose stream and sequence
        // number were already seen, as a retransmission would be.
        if (vecFields[4].empty() || !setSegments.insert(vecFields[0] + "/" + vecFields[1]).second)
            continue;
        // A request toward the responder keeps its name, class, instance, attribute and data. Its
        // expected reply pairs the request's frame number with tshark's success name and a general
        // status of 0x00.
        if (vecFields[4] == "0x10" && vecFields[3] == "44818") {
            vecRequests.push_back(vecFields[5] + "\t" + vecFields[6] + "\t" + vecFields[7] + "\t" + vecFields[8] +
                                  "\t" + vecFields[9]);
            vecRepliesExpected.push_back(vecFields[2] + "\tSuccess: Class (0x300) - Set Attribute Single\t0x00");
        } else if (vecFields[4] == "0x90" && vecFields[3] != "44818") {
            // A reply from the responder keeps the frame number it answers, its name and its
            // general status, so the replies must match the requests in order.
            vecReplies.push_back(vecFields[10] + "\t" + vecFields[5] + "\t" + vecFields[11]);
        }
    }
    EXPECT_EQ(vecRequests, (std::vector<std::string>{"Class (0x300) - Set Attribute Single\t0x0300\t0x01\t1\t0800",
                                                     "Class (0x300) - Set Attribute Single\t0x0300\t0x01\t1\t0001",
                                                     "Class (0x300) - Set Attribute Single\t0x0300\t0x01\t1\t8000"}));
    EXPECT_EQ(vecReplies, vecRepliesExpected);
    // Of the warnings and errors, those of TCP's sequence analysis tell how the machine carried the
    // segments (sent again, lost to the capture, out of order, a full window, a reset at the close),
    // nothing of our frames' form; any other is a fault, a malformed packet among them.
    std::string strItems;
    for (const std::string& str : vecItems)
        strItems += str + "\n";
    EXPECT_TRUE(vecItems.empty()) << "tshark's expert analysis met (count, group, protocol, summary):\n" << strItems;

    // A failure keeps the capture for a look, where the test tree lives.
    if (HasFailure())
        ADD_FAILURE() << KeepFailedCapture(strCapture, TARVIC_BINARY_DIR, "chassis-sizes");
}

} // namespace
