// The page initialisation and check rules: defaults, entries shown, hidden and
// locked by what the user chooses, text and address checks with their boxes.
#include "LinkTestSupport.h"

#include "edscore/UserParamString.h"
#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"

#include <string>
#include <vector>

namespace {

// If the key already exists, only its value is replaced, so pointers fetched earlier with _GetAt
// stay valid. The tests rely on this when they change a sibling between rule checks.
template <class T>
void Put(CAppParamGroup* pGroup, const char* pszKey, T value)
{
    if (CAppParam* pOld = pGroup->_GetAt(pszKey)) {
        pOld->SetValue(value);
        return;
    }
    auto* pParam = new CAppParamValue(pszKey);
    pParam->SetKey(pszKey);
    pParam->SetValue(value);
    pGroup->SetAt(pszKey, pParam);
}

CAppParamGroup* Group(CAppParamGroup* pParent, const char* pszKey)
{
    auto* pGroup = new CAppParamGroup(pszKey);
    pGroup->SetKey(pszKey);
    pParent->SetAt(pszKey, pGroup);
    return pGroup;
}

// Removes any old parameter first, so pointers fetched earlier for this key must not be used
// again. The part number is always 4 while the data may be shorter, which lets tests store two- or
// three-byte addresses.
CAppParamAddress* PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    pGroup->RemoveParam(pszKey);
    auto* pAddress = new CAppParamAddress(pszKey);
    pAddress->SetKey(pszKey);
    pAddress->SetPartNumber(4);
    pAddress->SetSeparator(".");
    pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
    pGroup->SetAt(pszKey, pAddress);
    return pAddress;
}

std::vector<BYTE> Bytes(CAppParam* pParam)
{
    CByteArray arr;
    pParam->GetData(arr);
    return std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize());
}

// These helpers read flag 0x1 as hidden and 0x2 as locked.
BOOL Hidden(CAppParamGroup* pGroup, const char* pszKey) { return pGroup->_GetAt(pszKey)->IsFlagsEnable(0x1); }
BOOL Locked(CAppParamGroup* pGroup, const char* pszKey) { return pGroup->_GetAt(pszKey)->IsFlagsEnable(0x2); }

// A fresh rule per call, bound to pParam. The rule's effects on the parameter's siblings are what
// the tests then inspect.
template <class TRule>
BOOL Check(CAppParam* pParam, CAppVariant v)
{
    TRule rule;
    rule.SetParam(pParam);
    return rule.IsValueValid(v);
}

template <class TRule>
BOOL CheckNumber(CAppParam* pParam, DWORD dwValue)
{
    CAppVariant v;
    v = dwValue;
    return Check<TRule>(pParam, v);
}

template <class TRule>
BOOL CheckText(CAppParam* pParam, const char* pszText)
{
    CAppVariant v;
    v = pszText;
    return Check<TRule>(pParam, v);
}

// A global because RecordAddress is passed as a plain function pointer with no context. SetUp
// clears it, and RecordAddress copies exactly four bytes.
std::vector<BYTE> g_callbackBytes;
void RecordAddress(const BYTE* pbyAddress) { g_callbackBytes.assign(pbyAddress, pbyAddress + 4); }

// Exact box texts; the text checks compare recorded boxes against them character for character.
const char* const kSnmpChars = "Error: the authorized characters are letters, numbers and the characters '_' and '-'.";
const char* const kHostChars = "Error: the authorized characters are letters, numbers and the character '_'.";

class CPageRulesTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        RegisterUserRuleClasses();
        m_pLink = GetUserConfigLink();
        m_pLink->SetResources(new CAppResources());
        m_pRoot = new CAppParamGroup("Root");
        m_pRoot->SetKey("SYS_ROOT");
        m_pLink->SetConfigRoot(m_pRoot);
        m_pTcp = Group(m_pRoot, "TCPIP");
        Put(m_pTcp, "ADDR_MODE", static_cast<UINT>(0));
        PutAddress(m_pTcp, "GEN_IPADDR", {192, 168, 1, 10});
        PutAddress(m_pTcp, "GEN_IPMASK", {255, 255, 255, 0});
        PutAddress(m_pTcp, "GEN_IPGATEWAY", {0, 0, 0, 0});
        auto* pOptions = new CAppParamGroup("Options");
        SetDisplayOptions(pOptions);
        // The previous handler is kept so TearDown can put it back.
        m_previousTypedBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_typed.emplace_back(strText.GetString(), nType);
            return IDOK;
        });
        g_callbackBytes.clear();
    }
    // Resets the address callback and the host style flag, which individual tests change, so they
    // do not leak into the next test.
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousTypedBox);
        SetIpAddressCallback(nullptr);
        SetHostStyleFlag(0);
        CLinkTest::TearDown();
    }
    // A server device with its number and address, direct child of the root.
    CAppParamGroup* AddServer(const char* pszKey, UINT nNumber, std::initializer_list<BYTE> address,
                              const char* pszType = "EQUIP_SERVER")
    {
        // The server is a direct child of the root, which is where the loop-back check in the
        // TCP/IP page test finds it.
        CAppParamGroup* pDevice = Group(m_pRoot, pszKey);
        AddDeviceValues(pDevice, nNumber, pszType, 1, 512);
        PutAddress(pDevice, "NET_IPADDR", address);
        return pDevice;
    }
    // Runs the module TCP/IP node check on the fixture's TCPIP group, with a fresh rule each time.
    BOOL CheckNode()
    {
        CUserRuleCheckTCPIPNode rule;
        rule.SetParam(m_pTcp);
        return rule.IsValid();
    }

    CBaseLnkConfig* m_pLink = nullptr;
    CAppParamGroup* m_pRoot = nullptr;
    CAppParamGroup* m_pTcp = nullptr;
    std::vector<std::pair<std::string, UINT>> m_typed;
    MessageBoxHandler m_previousTypedBox;
};

// --- init rules ---

TEST_F(CPageRulesTest, DeviceDefaultAddressFromTheModuleNetwork)
{
    const struct
    {
        std::initializer_list<BYTE> module, mask;
        UINT nNumber;
        UINT nHostFlag;
        UINT nMode;
        std::vector<BYTE> expected;
    } cases[] = {
        {{192, 168, 1, 10}, {255, 255, 255, 0}, 5, 0, 0, {192, 168, 1, 5}},
        {{10, 1, 2, 3}, {255, 255, 0, 0}, 7, 0, 0, {10, 1, 0, 7}},
        {{192, 168, 1, 200}, {255, 255, 255, 128}, 3, 0, 0, {192, 168, 1, 131}},
        {{192, 168, 1, 10}, {255, 255, 255, 0}, 300, 0, 0, {192, 168, 1, 44}},
        {{10, 1, 2, 3}, {255, 255, 0, 0}, 7, 1, 0, {10, 1, 2, 7}},
        {{10, 1, 2, 3}, {255, 255, 0, 0}, 7, 0, 1, {9, 9, 9, 9}},
        {{10, 1, 2, 3}, {255, 255, 0, 0}, 7, 0, 2, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        PutAddress(m_pTcp, "GEN_IPADDR", c.module);
        PutAddress(m_pTcp, "GEN_IPMASK", c.mask);
        Put(m_pTcp, "ADDR_MODE", c.nMode);
        SetHostStyleFlag(c.nHostFlag);
        // The device is rebuilt for each case so no address or default carries over.
        m_pRoot->RemoveParam("DEV");
        // AddServer already stores an address; this replaces it to get the pointer the rule is
        // bound to.
        CAppParamAddress* pAddress = PutAddress(AddServer("DEV", c.nNumber, {1, 2, 3, 4}), "NET_IPADDR", {1, 2, 3, 4});
        CByteArray arrOld;
        // An old default no case computes, so the cases that keep the default can be told apart.
        arrOld.Add(9), arrOld.Add(9), arrOld.Add(9), arrOld.Add(9);
        pAddress->SetDefaultValue(arrOld);
        CUserRuleDefautIpAddr rule;
        rule.SetParam(pAddress);
        rule.InitializePage();
        CByteArray arrDefault;
        pAddress->GetDefaultValue(arrDefault);
        EXPECT_EQ(std::vector<BYTE>(arrDefault.GetData(), arrDefault.GetData() + arrDefault.GetSize()), c.expected)
            << c.nNumber << " mode " << c.nMode;
        EXPECT_EQ(Bytes(pAddress), (std::vector<BYTE>{1, 2, 3, 4})); // the value never changes
    }
    // A stored module address of three bytes is not read past; nor is a value parameter taken.
    SetHostStyleFlag(0);
    // Mode 0 is needed so the rule reaches the module address at all. The three-byte address then
    // makes it throw.
    Put(m_pTcp, "ADDR_MODE", static_cast<UINT>(0));
    PutAddress(m_pTcp, "GEN_IPADDR", {192, 168, 1});
    CUserRuleDefautIpAddr rule;
    rule.SetParam(m_pRoot->_GetAt("DEV\\NET_IPADDR"));
    EXPECT_THROW(rule.InitializePage(), CAppException);
    // The device number is a plain value parameter, and binding the rule to it throws as well.
    rule.SetParam(m_pRoot->_GetAt("DEV\\KESTRANE NUMBER"));
    EXPECT_THROW(rule.InitializePage(), CAppException);
}

TEST_F(CPageRulesTest, InitRulesShowPagesAndTheAddressMode)
{
    CAppParamGroup* pModule = Group(m_pRoot, "MODULE");
    const struct
    {
        const char* pszFile;
        LONG nConnecting, nMultiple;
        BOOL bShown;
    } modules[] = {{"", 3, 3, FALSE}, {"m.eds", 2, 3, FALSE}, {"m.eds", 3, 3, TRUE}, {"m.eds", 0, 0, TRUE}};
    for (const auto& m : modules) {
        Put(pModule, "INF_FILE_NAME", CString(m.pszFile));
        Put(pModule, "CONNECTING_SLOT", m.nConnecting);
        Put(pModule, "MULTIPLE_SLOT", m.nMultiple);
        CUserRuleInitModule rule;
        rule.SetParam(pModule);
        EXPECT_EQ(rule.ShowLink(), m.bShown) << m.pszFile << m.nConnecting << m.nMultiple;
    }
    // Neither rule has a parameter here, and both show their link.
    CUserRuleInitModule noParam;
    EXPECT_TRUE(noParam.ShowLink());
    CUserRuleInitChannelProperties channel;
    EXPECT_TRUE(channel.ShowLink());

    // Mode 0 shows ADDR_MODE; other modes leave its flag.
    for (UINT nMode : {0u, 1u, 2u}) {
        Put(m_pTcp, "ADDR_MODE", nMode);
        // The hidden flag is set before each run, so mode 0 has to clear it.
        m_pTcp->_GetAt("ADDR_MODE")->ModifyFlags(0, 0x1);
        CUserRuleInitTCPIPProperties rule;
        rule.SetParam(m_pTcp);
        rule.InitializePage();
        EXPECT_EQ(Hidden(m_pTcp, "ADDR_MODE"), nMode != 0) << nMode;
    }
    // Without ADDR_MODE the init rule throws instead of guessing a mode.
    m_pTcp->RemoveParam("ADDR_MODE");
    CUserRuleInitTCPIPProperties missing;
    missing.SetParam(m_pTcp);
    EXPECT_THROW(missing.InitializePage(), CAppException);

    // The display option is remembered as the page opens, kept when missing.
    CAppParamGroup* pOptions = GetDisplayOptions();
    Put(pOptions, "DISPLAY_CATALOG_PRODUCT", static_cast<LONG>(1));
    CUserRuleInitDisplayOption display;
    display.SetParam(pOptions);
    EXPECT_TRUE(display.ShowLink());
    // ShowLink stores the option in this global. It keeps the old value when the option is
    // missing.
    EXPECT_EQ(g_nDisplayCatalogAtInit, 1);
    pOptions->RemoveParam("DISPLAY_CATALOG_PRODUCT");
    EXPECT_TRUE(display.ShowLink());
    EXPECT_EQ(g_nDisplayCatalogAtInit, 1);
    // Reset so later tests start from 0.
    g_nDisplayCatalogAtInit = 0;
}

// --- entries shown, hidden and locked ---

TEST_F(CPageRulesTest, AddressTypeAndDnsShowTheirEntries)
{
    CAppParamGroup* pPort = Group(m_pRoot, "PORT");
    const char* const keys[] = {"GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPGATEWAY", "GEN_IPMASK", "GEN_DOMAIN",
        "SEL_PORT_SPEED", "SELECT_DUPLEX", "GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS"};
    for (const char* psz : keys)
        Put(pPort, psz, static_cast<UINT>(0));
    Put(pPort, "ENABLE_ADDRESS_TYPE", static_cast<UINT>(2));
    Put(pPort, "ENABLE_DNS", static_cast<LONG>(1));
    // Counts how many of the nine entries are currently hidden.
    auto hiddenCount = [&] {
        int n = 0;
        for (const char* psz : keys)
            n += Hidden(pPort, psz) ? 1 : 0;
        return n;
    };
    CAppParam* pType = pPort->_GetAt("ENABLE_ADDRESS_TYPE");
    CAppParam* pDns = pPort->_GetAt("ENABLE_DNS");
    EXPECT_TRUE(CheckNumber<CUserRuleValidAddressTypePortConf>(pType, 2));
    EXPECT_EQ(hiddenCount(), 0);
    Put(pPort, "ENABLE_ADDRESS_TYPE", static_cast<UINT>(1));
    EXPECT_TRUE(CheckNumber<CUserRuleValidAddressTypePortConf>(pType, 1));
    // Type 1 hides all nine entries, and a DNS check afterwards does not show any of them.
    EXPECT_EQ(hiddenCount(), 9);
    EXPECT_TRUE(CheckNumber<CUserRuleValidDns>(pDns, 0));
    EXPECT_EQ(hiddenCount(), 9);
    // Back to type 2: DNS servers follow the switch.
    Put(pPort, "ENABLE_ADDRESS_TYPE", static_cast<UINT>(2));
    EXPECT_TRUE(CheckNumber<CUserRuleValidDns>(pDns, 1));
    EXPECT_FALSE(Hidden(pPort, "GEN_PRIMARY_DNS"));
    // With type 2, DNS 1 shows the primary server and DNS 0 hides the secondary one.
    EXPECT_TRUE(CheckNumber<CUserRuleValidDns>(pDns, 0));
    EXPECT_TRUE(Hidden(pPort, "GEN_SECONDARY_DNS"));
    // An unconvertible value is refused silently; a parameter without a parent is a "Bad pointer".
    EXPECT_FALSE(CheckText<CUserRuleValidDns>(pDns, "not a number"));
    // A parameter with no parent group makes both rules throw.
    CAppParamValue orphan("Orphan");
    EXPECT_THROW(CheckNumber<CUserRuleValidDns>(&orphan, 1), CAppException);
    EXPECT_THROW(CheckNumber<CUserRuleValidAddressTypePortConf>(&orphan, 1), CAppException);
    EXPECT_TRUE(m_typed.empty());
}

TEST_F(CPageRulesTest, KeyingEntriesAndTheirFirstChoice)
{
    CAppParamGroup* pConn = Group(m_pRoot, "CONN");
    Put(pConn, "KEYING", static_cast<UINT>(3));
    const char* const keys[] = {"KEYING_CUSTOM", "KEYING_MINOR_VERSION", "KEYING_MAJOR_VERSION",
        "KEYING_PRODUCT_CODE", "KEYING_PRODUCT_TYPE", "KEYING_VENDOR"};
    for (const char* psz : keys) {
        auto* pEnum = new CAppParamEnumSingle(psz);
        pEnum->SetKey(psz);
        pEnum->AddEntry(0, "first");
        pEnum->AddEntry(1, "second");
        pConn->SetAt(psz, pEnum);
    }
    CAppParam* pKeying = pConn->_GetAt("KEYING");
    // Kind 3 shows the six keying entries and 0 and 4 hide them. The final 3 shows they come back.
    for (DWORD dwKind : {3u, 0u, 4u, 3u}) {
        EXPECT_TRUE(CheckNumber<CUserRuleValidKeying>(pKeying, dwKind));
        for (const char* psz : keys)
            EXPECT_EQ(Hidden(pConn, psz), dwKind != 3) << psz << " kind " << dwKind;
    }
    // Reads the text of entry 0, which the custom keying rule renames.
    auto firstText = [&](const char* psz) {
        CAppParamEnumSingle* pEnum = nullptr;
        pConn->GetAt(psz, pEnum);
        DWORD dwValue = 0;
        CString strText;
        pEnum->GetEntry(0, dwValue, strText);
        return std::string(strText.GetString());
    };
    CAppParam* pCustom = pConn->_GetAt("KEYING_CUSTOM");
    // Custom 1 renames the first entry of the five other keying lists to "Compatible", and leaves
    // KEYING_CUSTOM's own list alone. Custom 0 renames them to "Must Match".
    EXPECT_TRUE(CheckNumber<CUserRuleCustomValidKeying>(pCustom, 1));
    for (size_t i = 1; i < std::size(keys); ++i)
        EXPECT_EQ(firstText(keys[i]), "Compatible") << keys[i];
    EXPECT_EQ(firstText("KEYING_CUSTOM"), "first");
    EXPECT_TRUE(CheckNumber<CUserRuleCustomValidKeying>(pCustom, 0));
    EXPECT_EQ(firstText("KEYING_VENDOR"), "Must Match");
    // A keying entry of another kind is the library's class error.
    pConn->RemoveParam("KEYING_VENDOR");
    Put(pConn, "KEYING_VENDOR", static_cast<UINT>(0));
    EXPECT_THROW(CheckNumber<CUserRuleCustomValidKeying>(pCustom, 1), CAppException);
}

TEST_F(CPageRulesTest, DhcpAndSnmpEntries)
{
    CAppParamGroup* pDevice = AddServer("DEV", 3, {192, 168, 1, 3});
    Put(pDevice, "NET_ENABLE_DHCP", static_cast<UINT>(1));
    Put(pDevice, "NET_DHCP_TYPE", static_cast<UINT>(0));
    Put(pDevice, "NET_MAC_ADDRESS", CString("00:01:02:03:04:05"));
    Put(pDevice, "NET_HOST", CString("host"));
    CAppParam* pEnable = pDevice->_GetAt("NET_ENABLE_DHCP");
    CAppParam* pType = pDevice->_GetAt("NET_DHCP_TYPE");
    // Disabling DHCP hides the type, the MAC address and the host.
    EXPECT_TRUE(CheckNumber<CUserRuleValidEnableDHCP>(pEnable, 0));
    for (const char* psz : {"NET_DHCP_TYPE", "NET_MAC_ADDRESS", "NET_HOST"})
        EXPECT_TRUE(Hidden(pDevice, psz)) << psz;
    // Enabled with stored type 0, the MAC address shows and the host stays hidden. With stored
    // type 1 this swaps.
    EXPECT_TRUE(CheckNumber<CUserRuleValidEnableDHCP>(pEnable, 1));
    EXPECT_FALSE(Hidden(pDevice, "NET_DHCP_TYPE"));
    EXPECT_FALSE(Hidden(pDevice, "NET_MAC_ADDRESS"));
    EXPECT_TRUE(Hidden(pDevice, "NET_HOST"));
    Put(pDevice, "NET_DHCP_TYPE", static_cast<UINT>(1));
    EXPECT_TRUE(CheckNumber<CUserRuleValidEnableDHCP>(pEnable, 1));
    EXPECT_TRUE(Hidden(pDevice, "NET_MAC_ADDRESS"));
    EXPECT_FALSE(Hidden(pDevice, "NET_HOST"));
    // The stored type is still 1, but checking the candidate 0 shows the MAC address again. So the
    // rule acts on the value being checked, not the stored one.
    EXPECT_TRUE(CheckNumber<CUserRuleEquipmentCheckAddressMode>(pType, 0));
    EXPECT_FALSE(Hidden(pDevice, "NET_MAC_ADDRESS"));
    EXPECT_TRUE(Hidden(pDevice, "NET_HOST"));

    CAppParamGroup* pSnmp = Group(m_pRoot, "SNMP");
    Put(pSnmp, "SNMP_MANAGE", static_cast<UINT>(0));
    Put(pSnmp, "SNMP_LOCATION", CString("here"));
    Put(pSnmp, "SNMP_CONTACT", CString("me"));
    CAppParam* pManage = pSnmp->_GetAt("SNMP_MANAGE");
    // Manage 1 locks location and contact, and 2 unlocks them. Removing the contact makes the rule
    // throw.
    EXPECT_TRUE(CheckNumber<CUserRuleValidSNMP_Manage>(pManage, 1));
    EXPECT_TRUE(Locked(pSnmp, "SNMP_LOCATION"));
    EXPECT_TRUE(Locked(pSnmp, "SNMP_CONTACT"));
    EXPECT_TRUE(CheckNumber<CUserRuleValidSNMP_Manage>(pManage, 2));
    EXPECT_FALSE(Locked(pSnmp, "SNMP_LOCATION"));
    pSnmp->RemoveParam("SNMP_CONTACT");
    EXPECT_THROW(CheckNumber<CUserRuleValidSNMP_Manage>(pManage, 1), CAppException);
}

TEST_F(CPageRulesTest, TransferKindSetsTheSizeBounds)
{
    CAppParamGroup* pModule = Group(m_pRoot, "MODULE");
    auto* pKind = new CAppParamEnumSingle("GEN_INPUT_TRANSFERT");
    pKind->SetKey("GEN_INPUT_TRANSFERT");
    pModule->SetAt("GEN_INPUT_TRANSFERT", pKind);
    auto* pOutKind = new CAppParamEnumSingle("GEN_OUTPUT_TRANSFERT");
    pOutKind->SetKey("GEN_OUTPUT_TRANSFERT");
    pModule->SetAt("GEN_OUTPUT_TRANSFERT", pOutKind);
    auto addSize = [&](const char* psz) {
        auto* pSize = new CAppParamNumeric(psz);
        pSize->SetKey(psz);
        pSize->SetValue(static_cast<DWORD>(20));
        pModule->SetAt(psz, pSize);
        return pSize;
    };
    CAppParamNumeric* pIn = addSize("GEN_INPUT_SIZE");
    CAppParamNumeric* pOut = addSize("GEN_OUTPUT_SIZE");
    auto value = [](CAppParamNumeric* p) { return static_cast<DWORD>(static_cast<CAppParam*>(p)->GetVariant()); };
    auto bounds = [](CAppParamNumeric* p) {
        return std::make_pair(static_cast<DWORD>(p->GetMinValue()), static_cast<DWORD>(p->GetMaxValue()));
    };
    // Trace: kind 3 sets the size to 0 and locks it. Kind 0 unlocks it with bounds 0..509. Kind 1
    // sets the value to 1. From 509, kind 4 clamps both value and maximum to 505, and kind 2 keeps
    // 505.
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 3));
    EXPECT_EQ(value(pIn), 0u);
    EXPECT_TRUE(pIn->IsFlagsEnable(0x2));
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 0));
    EXPECT_FALSE(pIn->IsFlagsEnable(0x2));
    EXPECT_EQ(bounds(pIn), std::make_pair(0u, 509u));
    EXPECT_EQ(value(pIn), 0u);
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 1));
    EXPECT_EQ(value(pIn), 1u);
    pIn->SetValue(static_cast<DWORD>(509));
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 4));
    EXPECT_EQ(value(pIn), 505u);
    EXPECT_EQ(bounds(pIn), std::make_pair(0u, 505u));
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 2));
    EXPECT_EQ(value(pIn), 505u);
    EXPECT_EQ(bounds(pIn), std::make_pair(0u, 505u));
    // The output kind acts on the output size only.
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pOutKind, 3));
    EXPECT_EQ(value(pOut), 0u);
    EXPECT_EQ(value(pIn), 505u);
    // Not an enumeration, or no size of its kind: nothing changes.
    pOut->SetValue(static_cast<DWORD>(7));
    Put(pModule, "OTHER", static_cast<UINT>(0));
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pModule->_GetAt("OTHER"), 3));
    EXPECT_EQ(value(pOut), 7u);
    pModule->RemoveParam("GEN_INPUT_SIZE");
    Put(pModule, "GEN_INPUT_SIZE", static_cast<UINT>(9));
    EXPECT_TRUE(CheckNumber<CUserRuleValidTransfert>(pKind, 3));
    EXPECT_EQ(static_cast<DWORD>(pModule->_GetAt("GEN_INPUT_SIZE")->GetVariant()), 9u);
}

// --- texts ---

TEST_F(CPageRulesTest, TextChecks)
{
    CAppParamGroup* pGroup = Group(m_pRoot, "TEXTS");
    auto* pString = new CUserParamString("S");
    pString->SetKey("S");
    pGroup->SetAt("S", pString);
    const struct
    {
        const char* pszText;
        BOOL bSnmp;
        BOOL bHost;
    } names[] = {
        {"Ab_1", TRUE, TRUE}, {"Ab_1-x", TRUE, FALSE}, {"a b", FALSE, FALSE}, {"a.b", FALSE, FALSE},
        {"caf\xC3\xA9", FALSE, FALSE}, {"", TRUE, TRUE},
    };
    // Boxes are cleared per name, so both checks' boxes are compared together.
    for (const auto& n : names) {
        m_typed.clear();
        EXPECT_EQ(CheckText<CUserRuleValidSNMP_String>(pString, n.pszText), n.bSnmp) << n.pszText;
        EXPECT_EQ(CheckText<CUserRuleValidDHCP_Name>(pString, n.pszText), n.bHost) << n.pszText;
        std::vector<std::pair<std::string, UINT>> expected;
        if (!n.bSnmp)
            expected.emplace_back(kSnmpChars, MB_OK);
        if (!n.bHost)
            expected.emplace_back(kHostChars, MB_OK);
        EXPECT_EQ(m_typed, expected) << n.pszText;
    }
}

TEST_F(CPageRulesTest, EdsStringLengthBounds)
{
    const struct
    {
        DWORD dwMin, dwMax;
        const char* pszText;
        const char* pszBox;
    } cases[] = {
        {2, 8, "a", "Error. The entered value has a size of 1. The minimum size authorized in the EDS is 2."},
        {2, 8, "abcdefghi", "Error. The entered value has a size of 9. The maximum size authorized in the EDS is 8."},
        {2, 8, "ab", nullptr},
        {2, 8, "abcdefgh", nullptr},
        {0xFFFFFFFF, 0xFFFFFFFF, "", nullptr},
        {0xFFFFFFFF, 0xFFFFFFFF, "a very long text of any length at all", nullptr},
        // Contradictory bounds: the maximum is tested first.
        {8, 2, "abcde", "Error. The entered value has a size of 5. The maximum size authorized in the EDS is 2."},
    };
    // A fresh string per case; a refused length adds exactly one box naming the size and the
    // broken bound.
    for (const auto& c : cases) {
        CUserParamString string("S");
        string.SetSizeBounds(c.dwMin, c.dwMax);
        m_typed.clear();
        EXPECT_EQ(CheckText<CUserRuleValidParamString>(&string, c.pszText), c.pszBox == nullptr) << c.pszText;
        if (c.pszBox != nullptr)
            EXPECT_EQ(m_typed, (std::vector<std::pair<std::string, UINT>>{{c.pszBox, MB_OK}})) << c.pszText;
        else
            EXPECT_TRUE(m_typed.empty()) << c.pszText;
    }
    // Another kind of parameter, or none: accepted.
    CAppParamValue value("V");
    EXPECT_TRUE(CheckText<CUserRuleValidParamString>(&value, "x"));
    EXPECT_TRUE(CheckText<CUserRuleValidParamString>(nullptr, "x"));
}

// --- the module's TCP/IP page ---

TEST_F(CPageRulesTest, ModuleTcpipPageChecks)
{
    // Expected text of the first box when the mask check refuses.
    const std::string k11181 = "Invalid sub network mask. All bits in the sub network mask must be consecutive";
    // Records the address the check passes to the program, so the tests can see whether it was
    // passed at all.
    SetIpAddressCallback(&RecordAddress);
    CAppParamGroup* pEthernet = Group(Group(m_pRoot, "CHANNEL"), "GEN_GROUP_ETHERNET");
    Put(pEthernet, "ETH_BAUD_RATE", static_cast<UINT>(0));
    // The mask check alone: a refused mask stops the page with 11181 and nothing reaches the program.
    const struct
    {
        std::initializer_list<BYTE> mask;
        BOOL bContiguous;
    } masks[] = {{{255, 255, 255, 0}, TRUE}, {{0, 0, 0, 0}, TRUE}, {{255, 255, 255, 255}, TRUE},
        {{255, 255, 254, 0}, TRUE}, {{255, 0, 255, 0}, FALSE}, {{0, 0, 0, 255}, FALSE}};
    for (const auto& m : masks) {
        PutAddress(m_pTcp, "GEN_IPMASK", m.mask);
        m_typed.clear();
        g_callbackBytes.clear();
        const BOOL bResult = CheckNode();
        // Only the first box is inspected, so other boxes on accepted masks do not affect this.
        const bool bMaskBox = !m_typed.empty() && m_typed.front().first == k11181;
        EXPECT_EQ(bMaskBox, !m.bContiguous) << int(m.mask.begin()[1]);
        if (!m.bContiguous) {
            EXPECT_FALSE(bResult);
            EXPECT_EQ(m_typed.size(), 1u);
            EXPECT_TRUE(g_callbackBytes.empty());
        }
    }
    PutAddress(m_pTcp, "GEN_IPMASK", {255, 255, 255, 0});
    m_typed.clear();
    EXPECT_TRUE(CheckNode());
    EXPECT_TRUE(m_typed.empty());
    // With a valid mask and no devices, the fixture's module address reaches the callback.
    EXPECT_EQ(g_callbackBytes, (std::vector<BYTE>{192, 168, 1, 10}));

    // Loop-back: a client at the address is skipped, the first server is named.
    AddServer("CLIENT", 2, {192, 168, 1, 10}, "EQUIP_CLIENT");
    AddServer("OTHER", 4, {192, 168, 1, 44});
    AddServer("SHORT", 6, {192, 168}); // a stored address of two bytes is skipped, not read past
    AddServer("SERVER", 3, {192, 168, 1, 10});
    AddServer("SECOND", 5, {192, 168, 1, 10});
    m_typed.clear();
    g_callbackBytes.clear();
    // Only SERVER, device 3, is named, and as a warning. The client is skipped, the two-byte
    // address is skipped, and SECOND adds no box. The check still succeeds.
    EXPECT_TRUE(CheckNode());
    EXPECT_EQ(m_typed, (std::vector<std::pair<std::string, UINT>>{
                           {"The module IP address is identical to the address of the device n°3. Its use will aim "
                            "at the module itself (Loop back).",
                               MB_OK | MB_ICONWARNING}}));
    EXPECT_EQ(g_callbackBytes, (std::vector<BYTE>{192, 168, 1, 10}));
    BYTE abyKept[4] = {};
    // The address is also kept for later reading.
    GetModuleIpAddress(abyKept);
    EXPECT_EQ(std::vector<BYTE>(abyKept, abyKept + 4), (std::vector<BYTE>{192, 168, 1, 10}));
    EXPECT_FALSE(Hidden(pEthernet, "ETH_BAUD_RATE"));

    // BOOTP: no check at all, the address still goes to the program; flash hides the baud rate.
    PutAddress(m_pTcp, "GEN_IPADDR", {127, 0, 0, 1});
    PutAddress(m_pTcp, "GEN_IPMASK", {255, 0, 255, 0});
    // Loopback with a gapped mask: mode 0 fails with one box and no callback. Modes 1 and 2 skip
    // the checks and still pass the address on. Mode 1 hides the baud rate, and the later mode 0
    // run must show it again.
    for (UINT nMode : {2u, 1u, 0u}) {
        Put(m_pTcp, "ADDR_MODE", nMode);
        m_typed.clear();
        g_callbackBytes.clear();
        EXPECT_EQ(CheckNode(), nMode != 0) << nMode;
        EXPECT_EQ(Hidden(pEthernet, "ETH_BAUD_RATE"), nMode == 1) << nMode;
        EXPECT_EQ(g_callbackBytes.empty(), nMode == 0) << nMode;
        EXPECT_EQ(m_typed.size(), nMode == 0 ? 1u : 0u) << nMode;
    }

    // A stored address shorter than four bytes is refused; no address at all is a "Bad pointer".
    Put(m_pTcp, "ADDR_MODE", static_cast<UINT>(2));
    PutAddress(m_pTcp, "GEN_IPADDR", {10, 0});
    g_callbackBytes.clear();
    // A two-byte stored address is refused before anything reaches the callback.
    EXPECT_FALSE(CheckNode());
    EXPECT_TRUE(g_callbackBytes.empty());
    m_pTcp->RemoveParam("GEN_IPADDR");
    // Without GEN_IPADDR, and without any parameter, the check throws.
    EXPECT_THROW(CheckNode(), CAppException);
    CUserRuleCheckTCPIPNode noParam;
    EXPECT_THROW(noParam.IsValid(), CAppException);
}

TEST_F(CPageRulesTest, DisplayOptionRebuildsTheTreesOnlyWhenChanged)
{
    CTreeHost library;
    CTreeHost network;
    WriteDescription("Lib", "<Group Key=\"LIB_ITEM\" Name=\"Library item\" Alias=\"LIB_ITEM\"/>");
    WriteDescription("Net", "<Group Key=\"NET_ITEM\" Name=\"Network item\" Alias=\"NET_ITEM\"/>");
    // Each tree is opened from a description holding a single item, so a rebuild can be recognised
    // by that item being back.
    Open(GetEquipListLink(), library, FALSE, "Lib");
    Open(GetNetConfigLink(), network, FALSE, "Net");
    GetEquipListLink()->OnUserActive();
    GetNetConfigLink()->OnUserActive();
    CAppParamGroup* pOptions = GetDisplayOptions();
    Put(pOptions, "DISPLAY_CATALOG_PRODUCT", static_cast<LONG>(0));
    CUserRuleInitDisplayOption init;
    init.SetParam(pOptions);
    // ShowLink records the starting option 0, which the validation below compares against.
    init.ShowLink();
    auto addStray = [&] {
        library.Tree().InsertItem("stray");
        network.Tree().InsertItem("stray");
    };
    auto hasStray = [&](CTreeHost& host) { return host.Dump().find("stray") != std::string::npos; };
    CUserRuleValidDisplayOption rule;
    EXPECT_TRUE(rule.IsValid()); // no parameter
    rule.SetParam(pOptions);
    addStray();
    // The option is unchanged, so the trees are not rebuilt and the stray items stay.
    EXPECT_TRUE(rule.IsValid());
    EXPECT_TRUE(hasStray(library));
    EXPECT_TRUE(hasStray(network));
    // Changing the option to 1 rebuilds both trees: the strays disappear and the described items
    // come back.
    Put(pOptions, "DISPLAY_CATALOG_PRODUCT", static_cast<LONG>(1));
    EXPECT_TRUE(rule.IsValid());
    EXPECT_FALSE(hasStray(library));
    EXPECT_FALSE(hasStray(network));
    EXPECT_NE(library.Dump().find("Library item"), std::string::npos);
    EXPECT_NE(network.Dump().find("Network item"), std::string::npos);
    // Reset so later tests start from 0.
    g_nDisplayCatalogAtInit = 0;
    CUserRuleValidChanGeneralTab general;
    // With no parameter the general tab rule accepts.
    EXPECT_TRUE(general.IsValid());
}

} // namespace
