// The diagnostic page over a fake driver: the status record's decoding, the
// packet rate, the tree of connections, the tick's rules and its failures.
#include "PagesTestSupport.h"
#include "UiTestSupport.h"

#include "pages/PageDiag.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "edscore/EdsServices.h"
#include "edscore/UserParamConnection.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/Resource.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QTreeWidget>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

namespace {

// Stores the low byte at nOffset and the next byte at nOffset + 1, so fields are little-endian:
// 2222 (0x08AE) becomes 0xAE then 0x08. The caller keeps nOffset + 1 inside abyData.
void Put16(ST_DIAG_IO_CNX_STAT& st, int nOffset, DWORD dw)
{
    st.abyData[nOffset] = static_cast<BYTE>(dw);
    st.abyData[nOffset + 1] = static_cast<BYTE>(dw >> 8);
}

// Writes the low half first, then the high half, so the whole value is little-endian: 0x01020304
// is stored as 04 03 02 01 at nOffset to nOffset + 3.
void Put32(ST_DIAG_IO_CNX_STAT& st, int nOffset, DWORD dw)
{
    Put16(st, nOffset, dw & 0xFFFF);
    Put16(st, nOffset + 2, dw >> 16);
}

// A record as a scanner sends it for a running connection.
ST_DIAG_IO_CNX_STAT Record(DWORD dwProduced, DWORD dwConsumed)
{
    // Value-initialised, so every field not written below decodes as zero; the expectations "0x0"
    // for SOCKET_ID and "0" for CONS_CURRENT_TIME2 rely on this.
    ST_DIAG_IO_CNX_STAT st{};
    Put16(st, 0, 3);            // frame errors
    Put32(st, 6, dwProduced);
    Put32(st, 10, dwConsumed);
    Put16(st, 22, 1);           // first state word
    Put32(st, 30, 0x8A3F0012);  // produced connection id
    Put32(st, 38, 10);          // O->T API
    Put32(st, 42, 20);          // T->O API
    Put32(st, 58, 0xC0A80115);  // 192.168.1.21
    Put16(st, 62, 2222);
    Put32(st, 64, 0xC0A80114);  // 192.168.1.20
    // A single byte; the test expects both GENERAL_STATUS and CIP_STATUS to read 0x1. The word at
    // 148 likewise backs both EXTENDED_STATUS and EXT_STATUS (0x107).
    st.abyData[146] = 0x01;
    Put16(st, 148, 0x0107);
    return st;
}

// Turns the decoded fields into a key-to-text lookup. A repeated key keeps its last text and
// shrinks the map, which the size check in the test would catch. Lookups with at() throw on a
// missing key, so an absent key fails the test.
std::map<std::string, std::string> ByKey(const std::vector<ST_DIAG_FIELD>& fields)
{
    std::map<std::string, std::string> m;
    for (const ST_DIAG_FIELD& f : fields)
        m[f.pszKey] = f.strText.GetString();
    return m;
}

TEST(DiagRecordTest, FieldsAreLittleEndianAndFormattedByKind)
{
    // 0x01020304 is 16909060 in decimal, which is the text expected for PRODUCTION_COUNTER.
    const auto values = ByKey(DecodeDiagRecord(Record(0x01020304, 7)));
    const std::pair<const char*, const char*> expected[] = {
        {"FRAME_ERROR_COUNTER", "3"}, {"PRODUCTION_COUNTER", "16909060"}, {"CONSUMPTION_COUNTER", "7"},
        {"INPUT_STATUS", "1"},        {"PROD_CONN_ID", "0x8A3F0012"},     {"OT_API", "10"},
        {"REMOTE_IP", "192.168.1.21"}, {"REMOTE_PORT", "2222"},           {"LOCAL_IP", "192.168.1.20"},
        {"GENERAL_STATUS", "0x1"},    {"CIP_STATUS", "0x1"},              {"EXTENDED_STATUS", "0x107"},
        {"EXT_STATUS", "0x107"},      {"SOCKET_ID", "0x0"},               {"CONS_CURRENT_TIME2", "0"},
    };
    for (const auto& [pszKey, pszText] : expected)
        EXPECT_EQ(pszText, values.at(pszKey)) << pszKey;
    // Counts distinct keys, so 44 also proves that no two decoded fields share a key.
    EXPECT_EQ(44u, values.size());
    // The sum adds the produced and consumed counters. 0xFFFFFFFF + 2 overflows 32 bits and leaves
    // 1.
    EXPECT_EQ(0x01020304u + 7u, DiagPacketSum(Record(0x01020304, 7)));
    // The sum wraps at 32 bits.
    EXPECT_EQ(1u, DiagPacketSum(Record(0xFFFFFFFF, 2)));
}

TEST(DiagRecordTest, PacketRateComparesWithTheSumOfTwoRefreshesEarlier)
{
    // Next reports nothing until it holds the sum from two calls earlier, then gives the current
    // sum minus that one. Traced: 300 − 100 = 200, then 330 − 150 = 180, then 5 − 300 in unsigned
    // arithmetic.
    CDiagPacketRate rate;
    DWORD dw = 0;
    EXPECT_FALSE(rate.Next(100, dw));
    EXPECT_FALSE(rate.Next(150, dw));
    ASSERT_TRUE(rate.Next(300, dw));
    EXPECT_EQ(200u, dw);
    ASSERT_TRUE(rate.Next(330, dw));
    EXPECT_EQ(180u, dw);
    // Counters that wrapped still give the difference.
    ASSERT_TRUE(rate.Next(5, dw));
    // Unsigned subtraction wraps to 4294967001, the same value as 5u - 300u, so a wrapped counter
    // still yields a difference.
    EXPECT_EQ(5u - 300u, dw);
    // Reset drops the stored sums, so the next two calls again report nothing.
    rate.Reset();
    EXPECT_FALSE(rate.Next(10, dw));
    EXPECT_FALSE(rate.Next(10, dw));
}

// Answers from canned records; records every call.
class CFakeDiagDriver : public CDiagPageDriver
{
public:
    // Logs the call with its identifier and keeps the address, so tests can check both the order
    // of requests and the module address that was used.
    DWORD GetIOCnxStat(DWORD dwAdrIP, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD*, DWORD* pdwStatus) override
    {
        calls.push_back("stat " + std::to_string(wId));
        m_dwAdr = dwAdrIP;
        // The stat answer copies whatever record the test last placed in stat, so a test can
        // change the counters between ticks.
        return Answer(wId, pdwStatus, [&] { *pSt = stat; });
    }
    DWORD GetInputIOCnx(DWORD, WORD wId, ST_DIAG_IN_OUT* p, DWORD* pdwStatus) override
    {
        calls.push_back("input " + std::to_string(wId));
        return Answer(wId, pdwStatus, [&] { Fill(p, input, 0x11); });
    }
    DWORD GetOutputIOCnx(DWORD, WORD wId, ST_DIAG_IN_OUT* p, DWORD* pdwStatus) override
    {
        calls.push_back("output " + std::to_string(wId));
        return Answer(wId, pdwStatus, [&] { Fill(p, output, 0x22); });
    }
    DWORD GetLocalSlaveStat(DWORD, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD*, DWORD* pdwStatus) override
    {
        calls.push_back("slave stat " + std::to_string(wId));
        return Answer(wId, pdwStatus, [&] { *pSt = stat; });
    }
    DWORD SetIOCnxCheckingTime(DWORD, WORD wId, WORD wState, DWORD* pdwStatus) override
    {
        calls.push_back("checking " + std::to_string(wId) + " " + std::to_string(wState));
        return Answer(wId, pdwStatus, [] {});
    }
    DWORD SetIOCnxDiagCounters(DWORD, WORD wId, DWORD* pdwStatus) override
    {
        calls.push_back("reset " + std::to_string(wId));
        return Answer(wId, pdwStatus, [] {});
    }

    // Shared by every request. bThrow throws, to exercise the page's handling of exceptions.
    // Identifiers 0 or above 128, or bFail, return 0 with status 32 and leave the output
    // untouched. Otherwise it runs fill and returns 1.
    template <class F>
    DWORD Answer(WORD wId, DWORD* pdwStatus, F&& fill)
    {
        if (bThrow)
            throw std::runtime_error("driver gone");
        // As the driver: identifiers 1 to 128 only.
        if (wId == 0 || wId > 128 || bFail) {
            *pdwStatus = 32;
            return 0;
        }
        fill();
        return 1;
    }
    // Copies the bytes into the caller's buffer, which must hold bytes.size() bytes, and sets the
    // length. wWord0 carries the status: 0x11 for input, which the page shows as "17".
    static void Fill(ST_DIAG_IN_OUT* p, const std::vector<BYTE>& bytes, WORD wStatus)
    {
        std::memcpy(reinterpret_cast<BYTE*>(p->pyBuffer), bytes.data(), bytes.size());
        p->wLength = static_cast<WORD>(bytes.size());
        p->wWord0 = wStatus;
    }

    // The default record has sum 2000 at every tick, so a rate measured on an unchanged record is
    // 0.
    ST_DIAG_IO_CNX_STAT stat = Record(1000, 1000);
    std::vector<BYTE> input{1, 2, 3};
    std::vector<BYTE> output{0xAA, 0xBB};
    std::vector<std::string> calls;
    BOOL bFail = FALSE;
    BOOL bThrow = FALSE;
    // Only the stat request sets this; the first test checks that it is 0xC0A80114, taken from
    // GEN_IPADDR.
    DWORD m_dwAdr = 0;
};

class CPageDiagTest : public CPagesTest
{
protected:
    // Installs the fake driver and routes EDS output into m_output, so failure messages can be
    // counted. Diagnostic mode is switched on. The config root gets TCPIP\GEN_IPADDR, from which
    // the page takes the module address.
    void SetUp() override
    {
        CPagesTest::SetUp();
        SetDiagPageDriver(&m_driver);
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pOutput = &m_output;
        SetEdsServices(services);
        SetDiagnosticMode(TRUE);
        auto* pRoot = new CAppParamGroup("Channel");
        pRoot->SetKey("SYS_ROOT");
        auto* pTcpIp = AddGroup(pRoot, "TCPIP");
        auto* pAddress = new CAppParamAddress("GEN_IPADDR");
        const BYTE abyIp[] = {192, 168, 1, 20};
        pAddress->SetData(abyIp, 4);
        pTcpIp->SetAt("GEN_IPADDR", pAddress);
        GetUserConfigLink()->SetConfigRoot(pRoot);

        // The shipped list of diagnostic values.
        const CString strOldPath = CAppToolsXML::GetPath();
        const CString strOldSchema = CAppToolsXML::GetSchemaPath();
        CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamXML::Load("conf_tcp", &m_resources, "SYS_ROOT"));
        CAppToolsXML::SetPath(strOldPath);
        CAppToolsXML::SetSchemaPath(strOldSchema);
        // Without the loaded DIAG_LIST the page would have no value rows, so setup stops here.
        ASSERT_NE(nullptr, m_resources._GetAt("SYS_CONST\\DIAG_LIST"));

        // The device group is owned by m_pDevice. The display and configured groups are reached
        // through it and are not deleted separately.
        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        m_pDisplay = AddGroup(m_pDevice.get(), "DISPLAYGRP_CONN");
        m_pConfigured = AddGroup(m_pDevice.get(), "CONFIGURED_CONN");
    }
    // Runs in reverse order of SetUp. The page is destroyed before its host window. A fresh empty
    // root replaces the configured one. Services are restored, and the driver pointer is cleared
    // so nothing keeps using this fixture's fake.
    void TearDown() override
    {
        if (m_pPage)
            m_pPage->DestroyWindow();
        m_pPage.reset();
        if (m_host.m_hWnd != nullptr)
            m_host.DestroyWindow();
        GetUserConfigLink()->SetConfigRoot(new CAppParamGroup("Channel"));
        SetEdsServices(m_previousServices);
        SetDiagPageDriver(nullptr);
        CPagesTest::TearDown();
    }

    // A connection shown under the device; identifier 0 leaves it unconfigured.
    CAppParamGroup* AddConnection(const char* pszName, DWORD dwId, long nType = 1, long nRpi = 10)
    {
        // The same key names the display entry and the configured connection; the page is expected
        // to find the identifier through this shared key.
        const CString strKey = CString("CONN_") + pszName;
        CAppParamGroup* pConn = AddGroup(m_pDisplay, strKey, nullptr, pszName);
        AddText(pConn, "KEY_CONN", strKey);
        // CONNTYPE 63 is what the rack test passes; the default 1 gives a normal connection with
        // an IO Data child.
        AddNumber(pConn, "CONNTYPE", nType);
        // GEN_RPI 10 is what the device-mode expectation of 200 theoretical packets rests on: 1000
        // / 10 in each of two directions.
        AddNumber(pConn, "GEN_RPI", nRpi);
        AddNumber(pConn, "GEN_INPUT_MODE", 2);
        AddNumber(pConn, "GEN_OUTPUT_MODE", 0);
        // Identifier 0 adds no configured entry, so the page has no identifier to ask the driver
        // for.
        if (dwId != 0) {
            auto* pConfigured = new CUserParamConnection();
            pConfigured->SetKey(strKey);
            pConfigured->SetConnectionID(dwId);
            m_pConfigured->SetAt(strKey, pConfigured);
        }
        return pConn;
    }

    // Registers a host dialog template (id 9970, 370 by 310 units), creates the host, then creates
    // the page as its child. Both are shown, so visibility checks and clicks work.
    void Open(CAppParam* pNode)
    {
        ST_DLG_TEMPLATE host;
        host.nID = 9970;
        host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
        host.cx = 370;
        host.cy = 310;
        CDialogTemplates::Register(AfxGetThisInstance(), host);
        ASSERT_TRUE(m_host.Create(9970));
        m_pPage = std::make_unique<CPageDiag>(pNode, &m_resources);
        ASSERT_TRUE(m_pPage->Create(CPageDiag::IDD, &m_host));
        m_host.ShowWindow(SW_SHOW);
        m_pPage->ShowWindow(SW_SHOW);
    }
    // Sends the timer message directly, so a test drives each refresh itself instead of waiting
    // 500 ms.
    void Tick() { m_pPage->SendMessage(WM_TIMER, CPageDiag::ID_TIMER); }
    // Reads the page's decoded value store. Shown reads the list cell, which may be empty while a
    // value is already stored.
    CString Value(const char* pszKey)
    {
        CString str;
        m_pPage->GetDiagValues()->GetValue(pszKey, str);
        return str;
    }
    std::string Shown(const char* pszKey) { return ShownValue(m_pPage->GetList(), pszKey); }
    std::string Description(const char* pszKey) { return ShownDescription(m_pPage->GetList(), pszKey); }
    CString Text(int nId)
    {
        CString str;
        m_pPage->GetDlgItemText(nId, str);
        return str;
    }
    BOOL Visible(int nId)
    {
        CWnd* p = m_pPage->GetDlgItem(nId);
        return p != nullptr && p->IsWindowVisible();
    }
    // The tree's item texts, children indented.
    std::vector<std::string> TreeTexts()
    {
        std::vector<std::string> texts;
        CTreeCtrl& tree = m_pPage->GetTree();
        std::function<void(HTREEITEM, std::string)> walk = [&](HTREEITEM h, const std::string& strIndent) {
            for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
                texts.push_back(strIndent + tree.GetItemText(h).GetString());
                walk(tree.GetChildItem(h), strIndent + "  ");
            }
        };
        walk(tree.GetRootItem(), "");
        return texts;
    }
    // Finds the first item, depth-first, whose text matches exactly. It clicks the centre of the
    // item's text rectangle, so the page's own selection handling runs, then asserts the selection
    // moved.
    void Select(const char* pszText)
    {
        CTreeCtrl& tree = m_pPage->GetTree();
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM h) -> HTREEITEM {
            for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
                if (tree.GetItemText(h) == pszText)
                    return h;
                if (HTREEITEM hChild = find(tree.GetChildItem(h)))
                    return hChild;
            }
            return nullptr;
        };
        HTREEITEM h = find(tree.GetRootItem());
        ASSERT_NE(nullptr, h) << pszText;
        // Clicked as the user does: the page follows the user's pick.
        tree.EnsureVisible(h);
        CRect rc;
        ASSERT_TRUE(tree.GetItemRect(h, &rc, TRUE)) << pszText;
        QTest::mouseClick(tree.GetTreeWidget()->viewport(), Qt::LeftButton, {}, QPoint(rc.CenterPoint().x, rc.CenterPoint().y));
        ASSERT_EQ(h, tree.GetSelectedItem()) << pszText;
    }

    CFakeDiagDriver m_driver;
    ST_EDS_SERVICES m_previousServices;
    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pDisplay = nullptr;
    CAppParamGroup* m_pConfigured = nullptr;
    CDialog m_host;
    std::unique_ptr<CPageDiag> m_pPage;
};

TEST_F(CPageDiagTest, ConnectionValuesPacketRatesAndHeadings)
{
    // Identifier 5 is what the driver calls are expected to carry ("stat 5").
    AddConnection("Exclusive Owner", 5);
    Open(m_pDevice.get());
    EXPECT_EQ(CPageDiag::EN_MODE_DEVICE, m_pPage->GetMode());
    EXPECT_EQ(0xC0A80114u, m_pPage->GetModuleAddress());
    EXPECT_EQ((std::vector<std::string>{"Adapter", "  Exclusive Owner", "    IO Data"}), TreeTexts());
    // The first connection is selected: the list shows, the data do not.
    EXPECT_TRUE(Visible(CPageDiag::IDC_LIST));
    EXPECT_FALSE(Visible(CPageDiag::IDC_DUMP_INPUT));
    EXPECT_FALSE(Visible(CPageDiag::IDC_GROUP_COUNTERS));
    // Before the first read no value of the shipped list stands as the module's.
    EXPECT_EQ("", Shown("GENERAL_STATUS"));
    EXPECT_EQ("Not read from the device yet.", Description("GENERAL_STATUS"));

    // One tick asks only for the connection's status record, at the module address.
    Tick();
    EXPECT_EQ((std::vector<std::string>{"stat 5"}), m_driver.calls);
    EXPECT_EQ(0xC0A80114u, m_driver.m_dwAdr);
    EXPECT_EQ("192.168.1.21", std::string(Value("REMOTE_IP")));
    EXPECT_EQ("0x8A3F0012", std::string(Value("PROD_CONN_ID")));
    EXPECT_EQ("0x1", std::string(Value("GENERAL_STATUS")));
    EXPECT_EQ("3", std::string(Value("FRAME_ERROR_COUNTER")));
    // GEN_RPI 10 in both directions.
    EXPECT_EQ("200", std::string(Value("THEO_PACKETS")));
    EXPECT_EQ("0x1", Shown("GENERAL_STATUS"));
    // The packets of the last second need two more refreshes: not shown until then, and why.
    EXPECT_EQ("", Shown("REAL_PACKETS"));
    EXPECT_NE(std::string::npos, Description("REAL_PACKETS").find("Measured over one second"));
    EXPECT_FALSE(Text(CPageDiag::IDC_STATUS).IsEmpty());
    EXPECT_EQ("1", std::string(Text(CPageDiag::IDC_REFRESH_COUNT)));

    // Sums per tick are 2000, 2100 and 2400. After the third tick, 2400 − 2000 gives 400 over two
    // 500 ms refreshes.
    m_driver.stat = Record(1100, 1000);
    Tick();
    EXPECT_EQ("", Shown("REAL_PACKETS"));
    m_driver.stat = Record(1300, 1100);
    Tick();
    EXPECT_EQ("400", Shown("REAL_PACKETS"));
    EXPECT_EQ("", Description("REAL_PACKETS"));

    // Heading rows: green background, bold.
    // The row records are protected: reached through a member pointer, the list is not cast to a type it is not.
    class CListProbe : public CMFCCtrlList
    {
    public:
        // Taking the address inside a derived class is allowed for a protected member. The pointer
        // has the base class's member type, so it applies to the list as it is.
        static auto ItemRecordMember() { return &CListProbe::ItemRecord; }
    };
    auto& list = m_pPage->GetList();
    int nHeadings = 0;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (!IsDiagHeadingKey(list.GetRowParam(i)->GetKey()))
            continue;
        ++nHeadings;
        auto* pRecord = (list.*CListProbe::ItemRecordMember())(i);
        iLS_item* pRow = pRecord != nullptr ? pRecord->pRow : nullptr;
        ASSERT_NE(nullptr, pRow);
        EXPECT_EQ(0x00CC99u, pRow->crBack);
        EXPECT_EQ(0x21u, pRow->dwStyle);
    }
    // Six rows of the shipped list are headings, each checked for colour and style above.
    EXPECT_EQ(6, nHeadings);
    Shot(m_host.m_hWnd, "diag-connection");
}

// On each item of the tree, once read, the page's labels, heads, cells and status texts show whole
// where they are drawn, none under another control (the I/O data's labels beside the dumps' option
// buttons), in both languages.
TEST_F(CPageDiagTest, EveryTextShowsWholeInBothLanguages)
{
    AddConnection("Exclusive Owner", 5);
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // For each language, the template is removed so the page is rebuilt from resources in that
    // language.
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageDiag::IDD); // made again in the language
        Open(m_pDevice.get());
        std::string strCut;
        int nItem = 0;
        for (std::string strItem : TreeTexts()) {
            // TreeTexts indents children, so the leading spaces are stripped before matching.
            strItem.erase(0, strItem.find_first_not_of(' '));
            Select(strItem.c_str());
            // Three ticks fill even the measured rate, so every cell holds text when the cut texts
            // are checked.
            for (int i = 0; i < 3; ++i)
                Tick();
            for (const std::string& str : CutTexts(m_host.m_hWnd))
                strCut += "\n  " + strItem + ": " + str;
            Shot(m_host.m_hWnd, ("diag-whole-" + std::to_string(nItem++) + "-" + strLanguage).c_str());
        }
        m_pPage->DestroyWindow();
        m_pPage.reset();
        m_host.DestroyWindow();
        EXPECT_EQ(nItem, 3) << strLanguage;
        EXPECT_EQ(strCut, "") << strLanguage;
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageDiag::IDD);
}

TEST_F(CPageDiagTest, RackEntryUncheckedRefreshAndFailures)
{
    // CONNTYPE 63 marks a rack-optimisation entry, which gets no IO Data child. Identifier 200 is
    // beyond the fake driver's range of 1 to 128.
    AddConnection("Rack", 6, 63);
    AddConnection("Gone", 200);
    AddConnection("Unconfigured", 0);
    Open(m_pDevice.get());
    EXPECT_EQ((std::vector<std::string>{"Adapter", "  Rack", "  Gone", "    IO Data", "  Unconfigured",
                                        "    IO Data"}),
              TreeTexts());

    // A rack-optimisation entry: connection-level rows not read, with the reason; the rest shown.
    Tick();
    EXPECT_EQ("", Shown("REMOTE_IP"));
    EXPECT_EQ("", Shown("CIP_STATUS"));
    EXPECT_NE(std::string::npos, Description("REMOTE_IP").find("rack-optimised entry"));
    EXPECT_EQ("0x1", Shown("GENERAL_STATUS"));
    EXPECT_EQ("1000", Shown("PRODUCTION_COUNTER"));

    // Unchecking the refresh clears the value rows at the next tick; nothing is asked.
    m_pPage->CheckDlgButton(CPageDiag::IDC_REFRESH_500, BST_UNCHECKED);
    m_driver.calls.clear();
    Tick();
    EXPECT_TRUE(m_driver.calls.empty());
    EXPECT_EQ("", Shown("GENERAL_STATUS"));
    EXPECT_NE(std::string::npos, Description("GENERAL_STATUS").find("Refresh Every 500 ms"));
    EXPECT_EQ("", Shown("STATUS"));
    m_pPage->CheckDlgButton(CPageDiag::IDC_REFRESH_500, BST_CHECKED);

    // Another connection starts its packet rate afresh.
    Tick();
    Tick();
    Tick();
    // The record stays at Record(1000, 1000), so the sum is constant and the rate over one second
    // is 0.
    EXPECT_EQ("0", Shown("REAL_PACKETS"));
    // Moving away and back restarts the rate, so two ticks are not enough to show it.
    Select("Unconfigured");
    Select("Rack");
    Tick();
    Tick();
    EXPECT_EQ("", Shown("REAL_PACKETS"));

    // Identifier 200: the driver refuses it with 32 at every tick.
    Select("Gone");
    m_output.m_messages.clear();
    Tick();
    Tick();
    // One message per failing tick; the second field of the first one is 0.
    ASSERT_EQ(2u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos,
              m_output.m_messages[0].first.find("Impossible to get informations from the connection Gone. Error 32."));
    EXPECT_EQ(0, m_output.m_messages[0].second);
    EXPECT_EQ("", Shown("GENERAL_STATUS"));
    EXPECT_NE(std::string::npos, Description("GENERAL_STATUS").find("Not read: Impossible to get informations"));
    EXPECT_NE(-1, Text(CPageDiag::IDC_STATUS).Find("Error 32."));

    // Without a configured connection nothing is asked and nothing reported; no value is shown.
    Select("Unconfigured");
    m_driver.calls.clear();
    m_output.m_messages.clear();
    Tick();
    EXPECT_TRUE(m_driver.calls.empty());
    EXPECT_TRUE(m_output.m_messages.empty());
    EXPECT_EQ("", Shown("GENERAL_STATUS"));

    // A driver that throws ends the tick quietly; the next tick runs.
    Select("Rack");
    // The thrown exception must not escape the tick; the following tick reads again as usual.
    m_driver.bThrow = TRUE;
    Tick();
    m_driver.bThrow = FALSE;
    m_driver.calls.clear();
    Tick();
    EXPECT_EQ((std::vector<std::string>{"stat 6"}), m_driver.calls);

    // Diagnostic mode off: ticks ask nothing.
    SetDiagnosticMode(FALSE);
    m_driver.calls.clear();
    Tick();
    EXPECT_TRUE(m_driver.calls.empty());
}

// The page reads when it becomes active and when the user selects another item, not half a period later.
TEST_F(CPageDiagTest, ReadsAtOnceWhenShownAndWhenAnotherItemIsSelected)
{
    AddConnection("Exclusive Owner", 5);
    AddConnection("Second", 7);
    Open(m_pDevice.get());
    // Becoming active reads at once, without waiting for a timer tick.
    m_pPage->OnSetActive();
    EXPECT_EQ((std::vector<std::string>{"stat 5"}), m_driver.calls);
    EXPECT_EQ("0x1", Shown("GENERAL_STATUS"));
    EXPECT_EQ("1", std::string(Text(CPageDiag::IDC_REFRESH_COUNT)));
    // Selecting another item reads that item immediately, and its packet rate starts empty.
    Select("Second");
    EXPECT_EQ((std::vector<std::string>{"stat 5", "stat 7"}), m_driver.calls);
    // The measure starts again for the item selected.
    EXPECT_EQ("", Shown("REAL_PACKETS"));
    // Once the page is no longer active, a selection change reads nothing.
    m_pPage->OnKillActive();
    m_driver.calls.clear();
    // Not shown: a selection reads nothing.
    Select("Exclusive Owner");
    EXPECT_TRUE(m_driver.calls.empty());
}

TEST_F(CPageDiagTest, IoDataShowsBothDumpsAndEmptiesThemOnFailure)
{
    AddConnection("Exclusive Owner", 5);
    Open(m_pDevice.get());
    Select("IO Data");
    EXPECT_TRUE(Visible(CPageDiag::IDC_DUMP_INPUT));
    EXPECT_TRUE(Visible(CPageDiag::IDC_DUMP_OUTPUT));
    EXPECT_FALSE(Visible(CPageDiag::IDC_LIST));
    EXPECT_EQ("Diag IO tab", std::string(m_pPage->GetHelpTopic()));
    m_driver.calls.clear();
    // The IO Data item reads input, then output; the list is hidden and both dumps are shown.
    Tick();
    EXPECT_EQ((std::vector<std::string>{"input 5", "output 5"}), m_driver.calls);
    EXPECT_EQ("3", std::string(Text(CPageDiag::IDC_LENGTH_IN)));
    // 17 is the input status word 0x11 that the fake writes.
    EXPECT_EQ("17", std::string(Text(CPageDiag::IDC_STATUS_IN)));
    EXPECT_EQ("2", std::string(Text(CPageDiag::IDC_LENGTH_OUT)));
    CByteArray a;
    m_pPage->GetInputDump().GetData(a);
    EXPECT_EQ(3, a.GetSize());
    m_pPage->GetOutputDump().GetData(a);
    ASSERT_EQ(2, a.GetSize());
    EXPECT_EQ(0xBB, a[1]);
    EXPECT_TRUE(m_pPage->GetInputDump().IsReadOnly());
    Shot(m_host.m_hWnd, "diag-io-data");

    m_driver.bFail = TRUE;
    m_output.m_messages.clear();
    // Both requests fail, giving one message each. The length text and both dumps are emptied
    // instead of keeping old data.
    Tick();
    EXPECT_EQ(2u, m_output.m_messages.size());
    EXPECT_EQ("", std::string(Text(CPageDiag::IDC_LENGTH_IN)));
    EXPECT_EQ(0, m_pPage->GetInputDump().GetDataLength());
    EXPECT_EQ(0, m_pPage->GetOutputDump().GetDataLength());
}

TEST_F(CPageDiagTest, LocalSlaveModesAndSupportControls)
{
    // A local slave without its identifier: a box at every request.
    std::unique_ptr<CAppParamGroup> pSlave(AddGroup(nullptr, "SLAVE1", "SLAVE_EIP", "Slave"));
    SetSupportMode(TRUE);
    Open(pSlave.get());
    EXPECT_EQ(CPageDiag::EN_MODE_LOCAL_SLAVE, m_pPage->GetMode());
    EXPECT_EQ((std::vector<std::string>{"Local Slave", "  IO Data"}), TreeTexts());
    EXPECT_TRUE(Visible(CPageDiag::IDC_GROUP_COUNTERS));
    EXPECT_TRUE(Visible(CPageDiag::IDC_COUNTERS_RESET));
    Tick();
    EXPECT_EQ((std::vector<std::string>{"Error. Local slave identifier not found"}), m_boxes);
    EXPECT_TRUE(m_driver.calls.empty());

    AddNumber(pSlave.get(), "LOCAL_SLAVE_ID", 2);
    Tick();
    EXPECT_EQ((std::vector<std::string>{"slave stat 2"}), m_driver.calls);
    // 1000 / 10 + 1000 / 20.
    EXPECT_EQ("150", std::string(Value("THEO_PACKETS")));
    m_pPage->DestroyWindow();
    m_pPage.reset();
    m_host.DestroyWindow();

    // Support mode off, diagnostic mode off at start: no counters, the
    // refresh box disabled but checked, the list reaching up.
    SetSupportMode(FALSE);
    SetDiagnosticMode(FALSE);
    AddConnection("Exclusive Owner", 5);
    Open(m_pDevice.get());
    EXPECT_FALSE(Visible(CPageDiag::IDC_GROUP_COUNTERS));
    EXPECT_EQ(BST_CHECKED, m_pPage->IsDlgButtonChecked(CPageDiag::IDC_REFRESH_500));
    EXPECT_FALSE(m_pPage->GetDlgItem(CPageDiag::IDC_REFRESH_500)->IsWindowEnabled());
    CRect rcList;
    CRect rcBox;
    m_pPage->GetList().GetWindowRect(&rcList);
    m_pPage->GetDlgItem(CPageDiag::IDC_GROUP_COUNTERS)->GetWindowRect(&rcBox);
    // With the counters group hidden, the list starts at the group box's top.
    EXPECT_EQ(rcBox.top, rcList.top);
    m_driver.calls.clear();
    Tick();
    EXPECT_TRUE(m_driver.calls.empty());
}

TEST_F(CPageDiagTest, FailingCountersRefreshSetsTheBoxBack)
{
    AddConnection("Exclusive Owner", 5);
    SetSupportMode(TRUE);
    Open(m_pDevice.get());
    const int nBox = CPageDiag::IDC_COUNTERS_REFRESH;
    m_pPage->CheckDlgButton(nBox, BST_CHECKED);
    // Clicking a checked box sends state 1 for identifier 5.
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CPageDiag::IDC_COUNTERS_REFRESH, BN_CLICKED));
    EXPECT_EQ((std::vector<std::string>{"checking 5 1"}), m_driver.calls);
    EXPECT_EQ(BST_CHECKED, m_pPage->IsDlgButtonChecked(nBox));

    m_driver.bFail = TRUE;
    m_pPage->CheckDlgButton(nBox, BST_UNCHECKED);
    // The driver refuses, so the page puts the box back to checked and reports the failure in the
    // status text.
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CPageDiag::IDC_COUNTERS_REFRESH, BN_CLICKED));
    EXPECT_EQ(BST_CHECKED, m_pPage->IsDlgButtonChecked(nBox));
    EXPECT_NE(-1, Text(CPageDiag::IDC_STATUS).Find("Impossible to change refresh state"));

    // Reset goes to the driver even though bFail is still set; the failing answer gives status 32
    // in the text.
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CPageDiag::IDC_COUNTERS_RESET, BN_CLICKED));
    EXPECT_EQ("reset 5", m_driver.calls.back());
    EXPECT_NE(-1, Text(CPageDiag::IDC_STATUS).Find("Impossible to reset diagnostic counters. Error 32."));
}

} // namespace
