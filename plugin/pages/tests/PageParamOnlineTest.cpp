// The online parameter page over a fake request sender: which parameters it
// lists, the comparison, sending and routing, and the failures.
#include "PagesTestSupport.h"
#include "UiTestSupport.h"

#include "pages/PageParamOnline.h"

#include "edscore/EdsServices.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamString.h"

#include "vantor/AppParamAddress.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One request as the sender received it. Path and route sizes arrive in 16-bit words, so twice as
// many bytes are copied.
struct ST_SENT {
    BYTE byService;
    std::vector<BYTE> path;
    bool bWrapped;
    std::vector<BYTE> route;
    std::vector<BYTE> data;
};

class CFakeSender : public CParamRequestSender
{
public:
    // Records every call before anything else, so failed sends are counted too. With bFail it
    // returns FALSE with general status 0x14. Otherwise it answers by looking up the request path
    // in replies; an unknown path gets an empty reply. The copy is cut to wReplySize, but the
    // reported length is the full reply size.
    BOOL Send(DWORD, const ST_EM_REQUEST* pRequest, const ST_EM_REQUEST* pWrapper, DWORD, BYTE byRouteSize,
              const BYTE* pbyRoute, const BYTE* pbyData, WORD wDataLength, BYTE* pbyReply, WORD wReplySize,
              WORD* pwReplyLength, DWORD* pdwStatus, DWORD*, DWORD* pdwGeneral, BYTE*) override
    {
        ST_SENT sent{pRequest->byService,
                     std::vector<BYTE>(pRequest->pbyPath, pRequest->pbyPath + pRequest->byPathSize * 2),
                     pWrapper != nullptr,
                     std::vector<BYTE>(pbyRoute, pbyRoute + byRouteSize * 2),
                     std::vector<BYTE>(pbyData, pbyData + wDataLength)};
        calls.push_back(sent);
        if (bFail) {
            *pdwStatus = 0;
            *pdwGeneral = 0x14;
            return FALSE;
        }
        const auto it = replies.find(sent.path);
        const std::vector<BYTE> reply = it != replies.end() ? it->second : std::vector<BYTE>{};
        std::copy(reply.begin(), reply.begin() + std::min<size_t>(reply.size(), wReplySize), pbyReply);
        *pwReplyLength = static_cast<WORD>(reply.size());
        return TRUE;
    }

    std::map<std::vector<BYTE>, std::vector<BYTE>> replies;
    std::vector<ST_SENT> calls;
    BOOL bFail = FALSE;
};

// The chooser is a plain function, so its call count and answer live in globals that SetUp resets
// for each test. The answer is direction 0 to send the values to the device and 1 to take the
// device's values.
int g_nChooserCalls = 0;
int g_nDirection = 0;
BOOL Choose(int& nDirection)
{
    ++g_nChooserCalls;
    nDirection = g_nDirection;
    return TRUE;
}

// The bytes of the path "20 01 24 01 30 07" used by numeric Param1, and of the fixed
// text-parameter path, used as keys in the fake's replies.
const std::vector<BYTE> kNumberPath{0x20, 0x01, 0x24, 0x01, 0x30, 0x07};
const std::vector<BYTE> kTextPath{0x20, 0x64, 0x24, 0x01, 0x30, 0x01};

class CPageParamOnlineTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        SetParamRequestSender(&m_sender);
        SetSynchronizeChooser(&Choose);
        g_nChooserCalls = 0;
        g_nDirection = 0;
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pOutput = &m_output;
        SetEdsServices(services);

        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        AddNumber(m_pDevice.get(), "KESTRANE NUMBER", 1);
        auto* pAddress = new CAppParamAddress("NET_IPADDR");
        const BYTE abyIp[] = {10, 0, 0, 2};
        pAddress->SetData(abyIp, 4);
        m_pDevice->SetAt("NET_IPADDR", pAddress);
        m_pParams = AddGroup(m_pDevice.get(), "Params");
    }
    void TearDown() override
    {
        if (m_pPage)
            m_pPage->DestroyWindow();
        m_pPage.reset();
        if (m_host.m_hWnd != nullptr)
            m_host.DestroyWindow();
        SetEdsServices(m_previousServices);
        SetSynchronizeChooser(nullptr);
        SetParamRequestSender(nullptr);
        CPagesTest::TearDown();
    }
    static CUserParamNumericEIP* AddNumberParam(CAppParamGroup* pParams, const char* pszKey, const char* pszPath,
                                                UINT nVt, long nValue)
    {
        // The EDS fields are built with the path in the sixth position; an empty path gives a
        // parameter with no path. The value is set after ReadEdsFields so the given value is the
        // one compared.
        auto* p = pParams->SetAt(pszKey, new CUserParamNumericEIP());
        p->SetType(nVt);
        CStringArray a;
        for (const char* psz : {"Param", "9", "=", " ", "3", pszPath, "0", "0xC3", "2"})
            a.Add(psz);
        UINT nError = 0;
        p->ReadEdsFields(a, 0xC3, &nError);
        p->SetName(pszKey);
        p->SetValue(nValue);
        return p;
    }
    CUserParamString* AddTextParam(const char* pszKey, const char* pszText)
    {
        // Every text parameter gets the same path, the one in kTextPath.
        auto* p = m_pParams->SetAt(pszKey, new CUserParamString());
        CStringArray a;
        for (const char* psz : {" ", "6", "20 64 24 01 30 01", "0", "0xD0", "1", "Label", " ", "h", "600", "600", "abc"})
            a.Add(psz);
        CString strError;
        p->ReadEdsFields(a, strError);
        p->SetName(pszKey);
        p->SetValue(CString(pszText));
        return p;
    }
    void Open(CAppParam* pNode)
    {
        ST_DLG_TEMPLATE host;
        host.nID = 9972;
        host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
        host.cx = 370;
        host.cy = 310;
        CDialogTemplates::Register(AfxGetThisInstance(), host);
        ASSERT_TRUE(m_host.Create(9972));
        m_pPage = std::make_unique<CPageParamOnline>(pNode, &m_resources);
        ASSERT_TRUE(m_pPage->Create(CPageParamOnline::IDD, &m_host));
        // OnSetActive is called directly, as a sheet would when the page is shown, since the page
        // is hosted in a plain dialog.
        m_pPage->OnSetActive();
        m_host.ShowWindow(SW_SHOW);
        m_pPage->ShowWindow(SW_SHOW);
    }
    // Clicks Synchronize through WM_COMMAND so the page's own handler runs.
    void Synchronize() { m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CPageParamOnline::IDC_SYNCHRONIZE, BN_CLICKED)); }

    CFakeSender m_sender;
    ST_EDS_SERVICES m_previousServices;
    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pParams = nullptr;
    CDialog m_host;
    std::unique_ptr<CPageParamOnline> m_pPage;
};

TEST_F(CPageParamOnlineTest, OnlyParametersWithAPathAreListedAndNoneDisablesTheButtons)
{
    AddNumberParam(m_pParams, "579_A", "20 01 24 01 30 02", VT_I2, 1);
    AddNumberParam(m_pParams, "243_B", "20 01 24 01 30 03", VT_I2, 1);
    AddNumberParam(m_pParams, "NoPath", "", VT_I2, 1);
    AddNumberParam(m_pParams, "Hidden", "20 01 24 01 30 04", VT_I2, 1)->ModifyFlags(0, 0x0001);
    Open(m_pDevice.get());
    // With these four parameters the list stays empty, the description says so, and both
    // Synchronize and Get EDS values are disabled.
    EXPECT_EQ(0, m_pPage->GetParams().GetSize());
    CString str;
    m_pPage->GetDlgItemText(CPageParamOnline::IDC_DESCRIPTION, str);
    EXPECT_STREQ("No online parameters to configure in the EDS file.", str.GetString());
    EXPECT_FALSE(m_pPage->GetDlgItem(CPageParamOnline::IDC_SYNCHRONIZE)->IsWindowEnabled());
    EXPECT_FALSE(m_pPage->GetDlgItem(CPageParamOnline::IDC_GET_EDS_VALUES)->IsWindowEnabled());
}

TEST_F(CPageParamOnlineTest, SameValuesDifferentValuesSendAndFailures)
{
    AddNumberParam(m_pParams, "Param1", "20 01 24 01 30 07", VT_I2, -2);
    AddTextParam("Param2", "ABC");
    Open(m_pDevice.get());
    ASSERT_EQ(2, m_pPage->GetParams().GetSize());
    Shot(m_host.m_hWnd, "param-online");

    // FE FF is -2; a string never makes the rows differ.
    m_sender.replies[kNumberPath] = {0xFE, 0xFF};
    // The text reply is a 2-byte length (2) followed by "ZZ". It differs from "ABC" but is not
    // counted as a difference.
    m_sender.replies[kTextPath] = {0x02, 0x00, 'Z', 'Z'};
    Synchronize();
    EXPECT_EQ((std::vector<std::string>{"Values read from the device are the same than the Tarvic values."}), m_boxes);
    EXPECT_EQ(0, g_nChooserCalls);
    ASSERT_EQ(2u, m_sender.calls.size());
    // Reads use service 0x0E and go straight to the device, without a wrapper.
    EXPECT_EQ(0x0E, m_sender.calls[0].byService);
    EXPECT_FALSE(m_sender.calls[0].bWrapped);

    // Another value: the choice is asked; sending writes every read row.
    m_sender.replies[kNumberPath] = {0x05, 0x00};
    m_sender.calls.clear();
    m_boxes.clear();
    Synchronize();
    EXPECT_EQ(1, g_nChooserCalls);
    // Two reads, then two writes with service 0x10. Sending writes every read row, not only the
    // differing one.
    ASSERT_EQ(4u, m_sender.calls.size());
    EXPECT_EQ(0x10, m_sender.calls[2].byService);
    // -2 is sent as FE FF (little-endian). The string goes out with a 2-byte length prefix of 3.
    EXPECT_EQ((std::vector<BYTE>{0xFE, 0xFF}), m_sender.calls[2].data);
    EXPECT_EQ((std::vector<BYTE>{0x03, 0x00, 'A', 'B', 'C'}), m_sender.calls[3].data);
    EXPECT_EQ((std::vector<std::string>{"The Tarvic values are successfully sent in the device."}), m_boxes);
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_EQ("2 parameters have been set in the device.", m_output.m_messages.back().first);
    // The count of parameters set is written to the output at level 2.
    EXPECT_EQ(2, m_output.m_messages.back().second);

    // A read-only row is read but not sent; a string over 500 bytes is refused.
    m_pParams->_GetAt("Param1")->ModifyFlags(0, 0x0002);
    m_pParams->_GetAt("Param2")->SetValue(CString(std::string(520, 'x').c_str()));
    m_sender.calls.clear();
    m_boxes.clear();
    m_output.m_messages.clear();
    Synchronize();
    EXPECT_EQ(2u, m_sender.calls.size()); // the two reads, nothing written
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(2u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos, m_output.m_messages[0].first.find("too long to be sent (522 bytes"));
    EXPECT_EQ(0, m_output.m_messages[0].second);
    EXPECT_EQ("0 parameters have been set in the device.", m_output.m_messages[1].first);

    // Receiving takes numbers, not strings.
    m_pParams->_GetAt("Param2")->SetValue(CString("ABC"));
    // Direction 1 takes values from the device. The number becomes 5 from the reply 05 00, and the
    // string keeps "ABC".
    g_nDirection = 1;
    Synchronize();
    long nValue = 0;
    m_pParams->GetValue("Param1", nValue);
    EXPECT_EQ(5, nValue);
    CString strText;
    m_pParams->GetValue("Param2", strText);
    EXPECT_STREQ("ABC", strText.GetString());
    EXPECT_EQ("1 parameters have been set in this Tarvic.", m_output.m_messages.back().first);

    // Every read failing: one box, no choice.
    m_sender.bFail = TRUE;
    m_boxes.clear();
    g_nChooserCalls = 0;
    m_output.m_messages.clear();
    Synchronize();
    EXPECT_EQ((std::vector<std::string>{"No value is read from the device."}), m_boxes);
    EXPECT_EQ(0, g_nChooserCalls);
    ASSERT_EQ(2u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos, m_output.m_messages[0].first.find("command = get parameter value from device"));
}

TEST_F(CPageParamOnlineTest, ModulesAreReachedThroughTheBackplaneAtTheirSlot)
{
    CAppParamGroup* pRack = AddGroup(m_pDevice.get(), "GRP_CHASSISMODULE");
    CAppParamGroup* pModule = AddGroup(pRack, "GRP_MODULE_1", "GRP_MODULE", "Module");
    // Slot 3 makes the request wrapped, with route 01 03.
    AddNumber(pModule, "INDEX_SLOT", 3);
    AddNumberParam(AddGroup(pModule, "Params"), "Param1", "20 01 24 01 30 07", VT_I2, 1);
    Open(pModule);
    m_sender.replies[kNumberPath] = {0x01, 0x00};
    Synchronize();
    ASSERT_EQ(1u, m_sender.calls.size());
    EXPECT_TRUE(m_sender.calls[0].bWrapped);
    EXPECT_EQ((std::vector<BYTE>{0x01, 0x03}), m_sender.calls[0].route);

    // A slot of 300 does not fit in the route's slot byte. The request then goes unwrapped with no
    // route.
    pModule->SetValue("INDEX_SLOT", 300L);
    m_sender.calls.clear();
    Synchronize();
    ASSERT_EQ(1u, m_sender.calls.size());
    EXPECT_FALSE(m_sender.calls[0].bWrapped);
    EXPECT_TRUE(m_sender.calls[0].route.empty());
}

} // namespace
