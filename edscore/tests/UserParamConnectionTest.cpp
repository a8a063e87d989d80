// Connections: decoding an EDS entry, validation against the connection limits,
// the settings of a connection display group, data sizes, path parameters and
// the network sizes and transfer formats.
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsParamBuilder.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamBin.h"

#include <initializer_list>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;

// Builds the token array that ReadEdsFields expects: the keyword, the index "1" and "=", then the
// entry's fields in order. The first field therefore sits at index 3; EntryFields("Connection",
// {"0x04010002"}) gives {"Connection", "1", "=", "0x04010002"}.
CStringArray EntryFields(const char* pszKeyword, std::initializer_list<const char*> fields)
{
    CStringArray args;
    args.Add(pszKeyword);
    args.Add("1");
    args.Add("=");
    for (const char* p : fields)
        args.Add(p);
    return args;
}

// Wraps a DWORD in a CAppVariant. Callers keep the result in a named local before handing it to
// SetMinValue, SetMaxValue or SetDefaultValue.
CAppVariant U4(DWORD dw)
{
    CAppVariant v;
    v = dw;
    return v;
}

// The variant is taken by value, so TryChangeType converts a copy. When the conversion fails, the
// fixed sentinel comes back instead of 0, so a failure cannot pass a check that expects 0, such as
// a minimum.
DWORD AsDwordOf(CAppVariant v)
{
    return TryChangeType(v, VT_UI4) ? v.ulVal : 0xDEADBEEF;
}

// Reads a parameter's current value through the same conversion and sentinel as AsDwordOf, so
// expectations compare plain DWORDs.
DWORD Value(CAppParam* pParam)
{
    CAppVariant v = pParam->GetVariant();
    return TryChangeType(v, VT_UI4) ? v.ulVal : 0xDEADBEEF;
}

// A device node D with its Params, Assembly, CONFIGURED_CONN (connection K)
// and a display group copied from a template with CONNTYPE, KEY_CONN and GEN_RPI (1 to 3200 ms).
class ConnectionTest : public EdsTest
{
protected:
    // Builds device D under m_root, with its Params, Assembly and CONFIGURED_CONN groups, and the
    // display group "First" that BuildConnectionGroup and BuildDataSizes fill.
    void SetUp() override
    {
        EdsTest::SetUp();
        m_pDevice = m_root.SetAt("D", new CAppParamGroup());
        m_pParams = m_pDevice->SetAt(EDS_PARAMS, new CAppParamGroup());
        m_pAssembly = m_pDevice->SetAt(EDS_ASSEMBLY, new CAppParamGroup());
        m_pConfigured = m_pDevice->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup());
        auto* pDisplays = m_pDevice->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup());
        m_pGroup = pDisplays->SetAt(KEY_DISPLAY_CONN, new CAppParamGroup());
        m_pGroup->SetName("First");
        m_pGroup->SetAt(KEY_CONNTYPE, new CAppParamValue());
        m_pGroup->SetAt(KEY_KEY_CONN, new CAppParamValue());
        // GEN_RPI is a VT_UI4 numeric from 1 to 3200 holding 10. Several tests check that building
        // a group rewrites its value, minimum or maximum.
        m_pRpi = m_pGroup->SetAt(KEY_GEN_RPI, new CAppParamNumeric());
        m_pRpi->SetType(VT_UI4);
        CAppVariant vMin = U4(1);
        CAppVariant vMax = U4(3200);
        m_pRpi->SetMinValue(vMin);
        m_pRpi->SetMaxValue(vMax);
        m_pRpi->SetValue(static_cast<DWORD>(10));
        // Messages written while the tree is built are dropped, so each test starts with an empty
        // m_output.
        m_output.m_messages.clear();
    }

    // A connection K of the device, read from the fields.
    CUserParamConnection* Connection(std::initializer_list<const char*> fields, const CString& pszKey = "K")
    {
        // Each call adds a connection under CONFIGURED_CONN with the given key. The default "K" is
        // the key that later shows up in the group's KEY_CONN and in the path copy names. A failed
        // read is only an EXPECT, so the connection is still returned and the test goes on.
        auto* pConnection = m_pConfigured->SetAt(pszKey, new CUserParamConnection());
        pConnection->SetName("Conn");
        CString strError;
        // The keyword "Connection" goes in front of the fields, so the fields land from index 3 as
        // ReadEdsFields reads them.
        EXPECT_TRUE(pConnection->ReadEdsFields(EntryFields("Connection", fields), strError)) << strError.str();
        return pConnection;
    }

    // A numeric EDS parameter of the device with its range.
    CUserParamNumericEIP* NumericParam(const char* pszKey, DWORD dwMin, DWORD dwMax)
    {
        // Only the range is set, not the value. Tests that need a value or a default set it on the
        // returned pointer.
        auto* pNumeric = m_pParams->SetAt(pszKey, new CUserParamNumericEIP());
        CAppVariant vMin = U4(dwMin);
        CAppVariant vMax = U4(dwMax);
        pNumeric->SetMinValue(vMin);
        pNumeric->SetMaxValue(vMax);
        return pNumeric;
    }

    // m_root owns the whole device tree. The member pointers below are borrowed from it and stay
    // valid for the test's lifetime.
    CAppParamGroup m_root;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pParams = nullptr;
    CAppParamGroup* m_pAssembly = nullptr;
    CAppParamGroup* m_pConfigured = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
    // The GEN_RPI parameter inside m_pGroup, kept so tests can reset its maximum and read back
    // what BuildConnectionGroup wrote.
    CAppParamNumeric* m_pRpi = nullptr;
};

// ---------------------------------------------------------------------------
// Decoding

TEST_F(ConnectionTest, DecodeStoresEachFieldWithItsKind)
{
    // A stand-alone parent group, apart from device D, that holds connections read only for
    // decoding.
    CAppParamGroup manager;
    auto* pConnection = manager.SetAt("Connection1", new CUserParamConnection());
    pConnection->SetName("C1");
    CString strError;
    // The fields go in the order the getters below read them: trigger and transport, connection
    // parameters, O->T RPI, size and format, T->O RPI, size and format, the two configuration size
    // and format pairs, then name, help and path.
    ASSERT_TRUE(pConnection->ReadEdsFields(EntryFields("Connection", {"0x04010002", "0x44240405", "Param1", "8", " ",
                                                                  " Param2 ", "32", " ", " ", " ", " ", " ", "C1",
                                                                  "help", " 20 04 24 65 "}),
        strError));
    CString strText;
    BYTE byKind = 0;
    std::vector<int> kinds;
    using Getter = void (CUserParamConnection::*)(CString&, BYTE&) const;
    for (Getter get : {&CUserParamConnection::GetTriggerAndTransportMask, &CUserParamConnection::GetConnectionParameters,
             &CUserParamConnection::GetOTRPI, &CUserParamConnection::GetOTSize, &CUserParamConnection::GetOTFormat,
             &CUserParamConnection::GetTORPI, &CUserParamConnection::GetTOSize, &CUserParamConnection::GetTOFormat,
             &CUserParamConnection::GetConfig1Size, &CUserParamConnection::GetConfig1Format,
             &CUserParamConnection::GetConfig2Size, &CUserParamConnection::GetConfig2Format}) {
        (pConnection->*get)(strText, byKind);
        kinds.push_back(byKind);
    }
    // Numbers such as "8" and the hex words get kind 1, parameter names such as "Param1" and "
    // Param2 " get kind 2, and blanks get kind 0.
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 2, 1, 0, 2, 1, 0, 0, 0, 0, 0}));
    pConnection->GetTORPI(strText, byKind);
    EXPECT_EQ(strText, " Param2 "); // a reference keeps its blanks
    pConnection->GetPath(strText, byKind);
    // The path is stored trimmed of its outer blanks, and its kind is 4.
    EXPECT_EQ(strText, "20 04 24 65");
    EXPECT_EQ(byKind, 4);
    // The same two words give nType 4 from CheckConnectionFields in ValidationStepsAndTheirLevels.
    EXPECT_EQ(pConnection->GetRackOptimization(), 4);
    EXPECT_TRUE(m_output.m_messages.empty());

    // Without a path: empty, kind 0.
    auto* pShort = manager.SetAt("Connection2", new CUserParamConnection());
    // Only fourteen fields are given, so there is no path token at all.
    ASSERT_TRUE(pShort->ReadEdsFields(
        EntryFields("Connection", {"0x04010002", "0x44240405", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "n", "h"}),
        strError));
    pShort->GetPath(strText, byKind);
    EXPECT_EQ(strText, "");
    EXPECT_EQ(byKind, 0);
}

// Each case changes only the two words. The refusals come back through strError alone, and
// m_output stays empty for every case.
TEST_F(ConnectionTest, DecodeRefusalsProxiesAndAdapterKeys)
{
    CAppParamGroup manager;
    const struct
    {
        const char* pszKey;
        const char* pszTrigger;
        const char* pszParams;
        bool bOk;
        const char* pszError;
        Messages messages;
    } cases[] = {
        {"ProxiedConnect1", " ", " ", true, "", {}},
        {"Connection1", " ", "0x1", false,
            "Error: the required \"Trigger And Transport\" field is not present in C:Connection1. This connection is "
            "deleted from available connection list.",
            {}},
        // A word that is not a number is only returned: the analyser reports it once.
        {"Connection2", "0x104010002", "0x1", false,
            "Error: \"Trigger And Transport\" field is not a 32 bits in C:Connection2. This connection is deleted "
            "from available connexion list.",
            {}},
        {"Connection3", "0x1", " ", false,
            "Error: the required \"Connection\" field is not present in C:Connection3. This connection is deleted from "
            "available connection list.",
            {}},
        {"Connection4", "0x1", "0xZ", false,
            "Error: \"Connection\" field is not a 32 bits in C:Connection4. This connection is deleted from "
            "available connexion list.",
            {}},
    };
    // Messages are cleared per case, so each case's expected list covers only its own read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszKey);
        m_output.m_messages.clear();
        auto* pConnection = manager.SetAt(c.pszKey, new CUserParamConnection());
        pConnection->SetName("C");
        CString strError;
        // The keyword here is "X", yet the error texts name "C:Connection1" and so on. They are
        // built from the connection's name and its key.
        EXPECT_EQ(pConnection->ReadEdsFields(EntryFields("X", {c.pszTrigger, c.pszParams, " ", " ", " ", " ", " ", " ", " ",
                                                             " ", " ", " ", "C", "h"}),
                      strError) != FALSE,
            c.bOk);
        EXPECT_EQ(strError, c.pszError);
        EXPECT_EQ(m_output.m_messages, c.messages);
    }
    CString strText;
    BYTE byKind = 9;
    // The group hands back the base type; the key is known to hold a CUserParamConnection, so
    // static_cast is used.
    static_cast<CUserParamConnection*>(manager._GetAt("ProxiedConnect1"))->GetTriggerAndTransportMask(strText, byKind);
    // byKind starts at 9 so the check shows the getter really wrote 0 for the blank trigger of the
    // proxied entry.
    EXPECT_EQ(byKind, 0);

    // A rack-optimised adapter connection is 64 whatever its word says.
    auto* pAdapter = manager.SetAt("243_Adapter_X_Connection1", new CUserParamConnection());
    CString strError;
    // The key's "243_Adapter_" prefix, not the word 0x04010002, decides the rack optimisation
    // here.
    ASSERT_TRUE(pAdapter->ReadEdsFields(
        EntryFields("X", {"0x04010002", "0x1", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "n", "h"}), strError));
    EXPECT_EQ(pAdapter->GetRackOptimization(), CUserParamConnection::RACK_OPT_ADAPTER);
}

TEST_F(ConnectionTest, SavedAndReloadedKeepsAllMembers)
{
    // The O->T size is then overwritten with "9" of kind 0x81, to show that a kind outside the
    // decoded ones also survives the copy.
    auto* pConnection = Connection({"0x04010002", "0x44240405", "Param1", "8", " ", "Param2", "32", " ", " ", " ", " ",
        " ", "C", "h", "20 04"});
    pConnection->SetOTSize("9", 0x81);
    pConnection->SetKeing(4);
    pConnection->SetConnectionID(77);
    pConnection->SetIOType("O");
    // The rejected type leaves GetIOType at 1, the value "O" gave, and writes one level-1 message.
    pConnection->SetIOType("io"); // not a type: reported, unchanged
    EXPECT_EQ(pConnection->GetIOType(), 1);
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0],
        std::make_pair(std::string("A module of this device has not the right IO type in rackopt.xml\n"), 1));

    // CopyParamTree returns a new tree that the test owns. unique_ptr frees it even when an ASSERT
    // stops the test early.
    CAppParam* pCopy = CopyParamTree(pConnection);
    ASSERT_NE(pCopy, nullptr);
    std::unique_ptr<CAppParam> owner(pCopy);
    auto* pClone = dynamic_cast<CUserParamConnection*>(pCopy);
    ASSERT_NE(pClone, nullptr);
    CString strText;
    BYTE byKind = 0;
    // Each getter on the clone is checked against what was set on the original: size and kind,
    // keying, connection ID, IO type and path.
    pClone->GetOTSize(strText, byKind);
    EXPECT_EQ(strText, "9");
    EXPECT_EQ(byKind, 0x81);
    EXPECT_EQ(pClone->GetKeing(), 4);
    EXPECT_EQ(pClone->GetConnectionID(), 77u);
    EXPECT_EQ(pClone->GetIOType(), 1);
    pClone->GetPath(strText, byKind);
    EXPECT_EQ(strText, "20 04");
}

// ---------------------------------------------------------------------------
// Validation

class ConnectionLimitsTest : public ConnectionTest
{
protected:
    // Installs a library with CONN_LIMIT\TRIGGER_AND_TRANSPORT and
    // CONN_LIMIT\CONNECTION_PARAMETERS. Their keys are single bit numbers or ranges such as "4 -
    // 5", each holding a text value.
    void SetUp() override
    {
        ConnectionTest::SetUp();
        auto* pLimits = m_library.SetAt("CONN_LIMIT", new CAppParamGroup());
        m_pTrigger = pLimits->SetAt("TRIGGER_AND_TRANSPORT", new CAppParamGroup());
        m_pParameters = pLimits->SetAt("CONNECTION_PARAMETERS", new CAppParamGroup());
        for (int i = 0; i <= 27; ++i)
            Set(m_pTrigger, std::to_string(i).c_str(), "1");
        // Bit 31 of the trigger word gets "0". The refusal of case B and the step that sets bit 3
        // to "0" show such bits being refused.
        Set(m_pTrigger, "31", "0");
        for (int i : {0, 1, 2, 3})
            Set(m_pParameters, std::to_string(i).c_str(), "1");
        Set(m_pParameters, "4 - 5", "0");
        Set(m_pParameters, "6 - 7", "0");
        Set(m_pParameters, "8 - 10", "0 4");
        Set(m_pParameters, "12 - 14", "0 4");
        for (int i = 16; i <= 31; ++i)
            Set(m_pParameters, std::to_string(i).c_str(), "1");
        // The library must be in place before any connection is read:
        // WithoutLimitGroupsEveryConnectionIsRefusedSilently shows the limit groups are looked up
        // while Connection() runs.
        ST_EDS_SERVICES services = GetEdsServices();
        services.pLibraryRoot = &m_library;
        SetEdsServices(services);
    }
    // Reuses an existing value when there is one, so a later call, as for bit 3 in
    // ValidationStepsAndTheirLevels, replaces the limit instead of adding a key.
    static void Set(CAppParamGroup* pGroup, const char* pszKey, const char* pszValue)
    {
        auto* pValue = dynamic_cast<CAppParamValue*>(pGroup->_GetAt(pszKey));
        if (pValue == nullptr)
            pValue = pGroup->SetAt(pszKey, new CAppParamValue());
        pValue->SetValue(CString(pszValue));
    }
    // Only the two words differ between calls. Every other field is blank, with name "Conn" and
    // help "h".
    CUserParamConnection* Words(const char* pszTrigger, const char* pszParams, const CString& pszKey)
    {
        return Connection({pszTrigger, pszParams, " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "Conn", "h"}, pszKey);
    }

    // Owns the limit groups that the services point to, so it must live as long as the fixture.
    CAppParamGroup m_library;
    CAppParamGroup* m_pTrigger = nullptr;
    CAppParamGroup* m_pParameters = nullptr;
};

TEST_F(ConnectionLimitsTest, ValidationStepsAndTheirLevels)
{
    // Class 1, cyclic, exclusive owner, client; fixed sizes, O->T run/idle,
    // O->T point to point, T->O multicast, scheduled both ways.
    const char* const kValid = "0x04010002";
    const char* const kParams = "0x44240405";
    int nType = 0;
    // The valid pair sets nType to 4, marks the connection valid and writes nothing.
    EXPECT_TRUE(Words(kValid, kParams, "A")->CheckConnectionFields(&nType));
    EXPECT_EQ(nType, 4);
    // Looking up "A" under CONFIGURED_CONN shows that Words stored the connection under the given
    // key.
    EXPECT_TRUE(static_cast<CUserParamConnection*>(m_pConfigured->_GetAt("A"))->IsValid());
    EXPECT_TRUE(m_output.m_messages.empty());

    // Each refusal changes one of the two words and expects exactly one message. The second member
    // of each pair is its level: 2 for the client/server case, 0 for the others.
    const struct
    {
        const char* pszKey;
        const char* pszTrigger;
        const char* pszParams;
        Messages messages;
    } refusals[] = {
        {"B", "0x84010002", kParams, {{"Connection Conn: client/server type not authorized or not filled.\n", 2}}},
        {"C", "0x04010008", kParams,
            {{"Error: Trigger/Transport Class 1 of Conn:C not set. This class is the only one supported by this "
              "Tarvic. Connection is deleted from available connection list.",
                0}}},
        {"D", "0x04040002", kParams,
            {{"Error: Cyclic Trigger and /or Change of State not set in Conn:D. These trigger modes are the only ones "
              "supported by this Tarvic. Connection is deleted from available connection list.",
                0}}},
        {"E", kValid, "0x44240404",
            {{"Error: \"O->T fixed size\" not set in Conn:E. This mode is required by this Tarvic. Connection is "
              "deleted from available connection list.",
                0}}},
        {"F", kValid, "0x44240305", {{"Connection Conn: O->T Real time transfer format not authorized or not filled.\n", 0}}},
        {"G", kValid, "0x44200405",
            {{"Error: O->T Connection Type of Conn:G not set or not supported (=Reserved). Connection is deleted from "
              "available configuration list.",
                0}}},
    };
    // Messages are cleared per case, and the connection's key appears in several texts, such as
    // "Conn:C".
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.pszKey);
        m_output.m_messages.clear();
        EXPECT_FALSE(Words(c.pszTrigger, c.pszParams, c.pszKey)->CheckConnectionFields(&nType));
        EXPECT_EQ(m_output.m_messages, c.messages);
    }

    // A word given by a parameter is not a connection the tool can check.
    auto* pReferenced = Words(kValid, kParams, "H");
    // Kind 2 marks the word as a reference to a parameter rather than a number, so there is no
    // literal word to test against the limits.
    pReferenced->SetTriggerAndTransportMask("Param1", 2);
    m_output.m_messages.clear();
    EXPECT_FALSE(pReferenced->CheckConnectionFields(&nType));
    EXPECT_TRUE(m_output.m_messages.empty());

    // With bit 3 forbidden, class 3 alone is refused one step earlier, as information.
    Set(m_pTrigger, "3", "0");
    m_output.m_messages.clear();
    // The same word 0x04010008 gave a level-0 error as case C; with bit 3 set to "0" it gives one
    // level-2 message instead.
    EXPECT_FALSE(Words("0x04010008", kParams, "I")->CheckConnectionFields(&nType));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0].second, 2);

    // The tool's own rack-optimised connection needs no test.
    auto* pOwn = Words(kValid, kParams, "J");
    // The referenced word would be refused, as for "H", but SetRackOptimizedDefaults makes the
    // check pass without testing the words.
    pOwn->SetTriggerAndTransportMask("Param1", 2);
    pOwn->SetRackOptimizedDefaults(nullptr);
    EXPECT_TRUE(pOwn->CheckConnectionFields(&nType));
    EXPECT_EQ(nType, CUserParamConnection::RACK_OPT_MODULE);
}

// An empty library lacks both limit groups. The two level-2 warnings appear while the connection
// is read, before any check.
TEST_F(ConnectionTest, WithoutLimitGroupsEveryConnectionIsRefusedSilently)
{
    CAppParamGroup library;
    ST_EDS_SERVICES services = GetEdsServices();
    services.pLibraryRoot = &library;
    SetEdsServices(services);
    auto* pConnection = Connection({"0x04010002", "0x44240405", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "C", "h"});
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"\"CONN_LIMIT\\TRIGGER_AND_TRANSPORT\" not found in lib_tcp.xml. Bad version of lib_tcp.xml.", 2},
            {"\"CONN_LIMIT\\CONNECTION_PARAMETERS\" not found in lib_tcp.xml. Bad version of lib_tcp.xml.", 2}}));
    m_output.m_messages.clear();
    int nType = 0;
    // The check still writes 4 into nType while it refuses the connection, and it adds no further
    // message.
    EXPECT_FALSE(pConnection->CheckConnectionFields(&nType));
    EXPECT_EQ(nType, 4);
    EXPECT_TRUE(m_output.m_messages.empty());
}

// ---------------------------------------------------------------------------
// Settings group

TEST_F(ConnectionTest, RpiModesPrioritiesAndTrigger)
{
    // RPI fields are microseconds and the group shows milliseconds: T->O 20000 becomes 20. The
    // O->T 10000 differs, and the message says the T->O one is shown.
    auto* pConnection = Connection({"0x04010002", "0xB6660405", "10000", "4", " ", "20000", "4", " ", " ", " ", " ", " ",
        "Conn", "h"});
    pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
    EXPECT_EQ(Value(m_pRpi), 20u);
    EXPECT_EQ(Value(m_pGroup->_GetAt(KEY_CONNTYPE)), 4u);
    CString strKey;
    m_pGroup->GetValue(KEY_KEY_CONN, strKey);
    // KEY_CONN receives the connection's key, which GetConnectionDataSizes later uses to find the
    // connection again.
    EXPECT_EQ(strKey, "K");
    const std::pair<const char*, DWORD> defaults[] = {{KEY_GEN_OUTPUT_MODE, 4}, {KEY_GEN_INPUT_MODE, 2},
        {KEY_GEN_OUTPUT_PRIORITY, 4}, {KEY_GEN_INPUT_PRIORITY, 8}, {KEY_GEN_OUTPUT_TYPE, 1}, {KEY_GEN_INPUT_TRIGGER, 1}};
    // For each enumeration both the default and the current value must equal the expected entry,
    // so building sets the value from the default.
    for (const auto& [pszKey, dwDefault] : defaults) {
        SCOPED_TRACE(pszKey);
        auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(m_pGroup->_GetAt(pszKey));
        ASSERT_NE(pEnum, nullptr);
        EXPECT_EQ(pEnum->GetDefaultValue(), dwDefault);
        EXPECT_EQ(Value(pEnum), dwDefault);
    }
    // The display name carries two leading blanks, the same as the output size's name.
    EXPECT_EQ(m_pGroup->_GetAt(KEY_GEN_OUTPUT_MODE)->GetName(nullptr), "  Output Mode");
    // Priority nibble 0xB (low, high, urgent) for T->O gives the last one, 8; 0x6 for O->T has 4.
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"Connection Conn: O->T RPI and T->O RPI are different. The T->O RPI is displayed in the "
                   "connection properties.\n",
            2}}));
    EXPECT_EQ(m_pGroup->_GetAt(KEY_GEN_INPUT_TRANSFERT), nullptr); // not an advanced generic device
}

TEST_F(ConnectionTest, PriorityNibbleWithScheduledOffersItAsDefault)
{
    // T->O nibble 0x7 (low, high, scheduled) and O->T 0xF (all four, urgent last): the scheduled one, 4.
    auto* pConnection = Connection({"0x04010002", "0x7F660405", "10000", "4", " ", "20000", "4", " ", " ", " ", " ", " ",
        "Conn", "h"});
    pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
    // The T->O nibble offers three priorities and the O->T nibble four. In both, the default and
    // the value are 4.
    for (const auto& [pszKey, nEntries] : {std::pair{KEY_GEN_INPUT_PRIORITY, 3u}, std::pair{KEY_GEN_OUTPUT_PRIORITY, 4u}}) {
        SCOPED_TRACE(pszKey);
        auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(m_pGroup->_GetAt(pszKey));
        ASSERT_NE(pEnum, nullptr);
        EXPECT_EQ(pEnum->GetCount(), nEntries);
        EXPECT_EQ(pEnum->GetDefaultValue(), 4u);
        EXPECT_EQ(Value(pEnum), 4u);
    }
}

TEST_F(ConnectionTest, RpiRangeFromAnEnumerationAndTheToolsOwnRackConnection)
{
    // An enumeration RPI parameter gives the range from its entries: 2000, 5000 and 10000 µs
    // become minimum 2, value 5 and maximum 10 ms.
    auto* pEnum = m_pParams->SetAt("Param1", new CUserParamEnumSingleEIP());
    for (DWORD dw : {2000u, 5000u, 10000u})
        pEnum->AddEntry(dw, "");
    pEnum->SetValue(static_cast<DWORD>(5000));
    auto* pConnection = Connection({"0x04010002", "0x44240405", "Param1", "4", " ", " ", "4", " ", " ", " ", " ", " ",
        "Conn", "h"});
    pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
    EXPECT_EQ(Value(m_pRpi), 5u);
    EXPECT_EQ(AsDwordOf(m_pRpi->GetMinValue()), 2u);
    EXPECT_EQ(AsDwordOf(m_pRpi->GetMaxValue()), 10u);

    // Type 63: CONNTYPE only, no RPI or modes.
    auto* pOwn = Connection({"0x04010002", "0x44240405", "70000", "4", " ", " ", "4", " ", " ", " ", " ", " ", "Own",
                                "h"},
        "R");
    // After SetRackOptimizedDefaults the connection fills only CONNTYPE, with 63. The RPI value 7
    // is left as it was, and no mode enumeration is added.
    pOwn->SetRackOptimizedDefaults(nullptr);
    CAppParamGroup group;
    group.SetAt(KEY_CONNTYPE, new CAppParamValue());
    auto* pRpi = group.SetAt(KEY_GEN_RPI, new CAppParamNumeric());
    pRpi->SetValue(static_cast<long>(7));
    pOwn->BuildConnectionGroup(&group, nullptr, m_pDevice);
    EXPECT_EQ(Value(group._GetAt(KEY_CONNTYPE)), 63u);
    EXPECT_EQ(Value(pRpi), 7u);
    EXPECT_EQ(group._GetAt(KEY_GEN_OUTPUT_MODE), nullptr);
}

TEST_F(ConnectionTest, AnAdvancedGenericInputOnlyConnectionOffersHeartbeatForOutput)
{
    // The DEVICE\243_AdvanceGeneric numeric set to 1 is what makes IsAdvanceGeneric true for this
    // connection.
    auto* pDeviceSection = m_pDevice->SetAt("DEVICE", new CAppParamGroup());
    pDeviceSection->SetAt("243_AdvanceGeneric", new CAppParamNumeric())->SetValue(static_cast<long>(1));
    auto* pConnection = Connection({"0x02010002", "0x44243405", " ", "4", " ", " ", "4", " ", " ", " ", " ", " ",
        "Conn", "h"});
    ASSERT_TRUE(pConnection->IsAdvanceGeneric());
    pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
    // The output transfer offers only "Heartbeat", the input transfer three entries with an alias.
    // Building also creates the cloned-parameters group and the device's display groups.
    auto* pOutput = dynamic_cast<CAppParamEnumSingle*>(m_pGroup->_GetAt(KEY_GEN_OUTPUT_TRANSFERT));
    auto* pInput = dynamic_cast<CAppParamEnumSingle*>(m_pGroup->_GetAt(KEY_GEN_INPUT_TRANSFERT));
    ASSERT_NE(pOutput, nullptr);
    ASSERT_NE(pInput, nullptr);
    ASSERT_EQ(pOutput->GetCount(), 1u);
    DWORD dwValue = 0;
    CString strText;
    pOutput->GetEntry(0, dwValue, strText);
    EXPECT_EQ(strText, "Heartbeat");
    EXPECT_EQ(pInput->GetCount(), 3u);
    EXPECT_EQ(pInput->GetAlias(), "GEN_ALIAS_TRANSFERT");
    EXPECT_NE(m_pGroup->_GetAt(KEY_PARAMS_CLONED), nullptr);
    EXPECT_NE(m_pDevice->_GetAt(KEY_DISPLAY_GROUPS), nullptr);
}

// ---------------------------------------------------------------------------
// Sizes

TEST_F(ConnectionTest, SizesFromNumbersAssembliesAndParameters)
{
    // Three 32-bit members make 96 bits, so the T->O size given as "Assem101" becomes 12 bytes.
    // The O->T literal "32" stays 32.
    auto* pAssembly = m_pAssembly->SetAt("Assem101", new CUserParamAssembly());
    CStringArray fields = EntryFields("Assem", {"A", " ", " ", " ", " ", " ", "32", "1", "32", "2", "32", "3"});
    pAssembly->ReadEdsFields(fields);
    auto* pConnection = Connection({"0x04010002", "0x44240405", " ", "32", " ", " ", " ", "Assem101", " ", " ", " ",
        " ", "Conn", "h"});
    pConnection->BuildDataSizes(m_pGroup, nullptr, m_pDevice);
    auto* pOutput = dynamic_cast<CAppParamNumeric*>(m_pGroup->_GetAt(KEY_GEN_OUTPUT_SIZE));
    auto* pInput = dynamic_cast<CAppParamNumeric*>(m_pGroup->_GetAt(KEY_GEN_INPUT_SIZE));
    ASSERT_NE(pOutput, nullptr);
    ASSERT_NE(pInput, nullptr);
    EXPECT_EQ(Value(pOutput), 32u);
    // The output maximum is 505 and the input maximum 509, while the input minimum is 0.
    EXPECT_EQ(AsDwordOf(pOutput->GetMaxValue()), 505u);
    EXPECT_EQ(Value(pInput), 12u);
    EXPECT_EQ(AsDwordOf(pInput->GetMinValue()), 0u);
    EXPECT_EQ(AsDwordOf(pInput->GetMaxValue()), 509u);
    EXPECT_EQ(pOutput->GetName(nullptr), "  Output Size");
    // The help text repeats the default size taken from the EDS entry.
    EXPECT_EQ(pOutput->GetHelp(), "Output size in bytes.\r\nThe default size in the EDS file is 32 bytes.");
    EXPECT_TRUE(m_output.m_messages.empty());
}

// A clamped RPI range is told once per connection, also when both directions name the same parameter.
TEST_F(ConnectionTest, AClampedRpiRangeIsToldOnce)
{
    // The range is 2000 to 5000000 µs, that is 2 to 5000 ms. The maximum 5000 is above the group's
    // 3200, so the clamp message is expected.
    auto* pNumeric = NumericParam("Param1", 2000, 5000000);
    CAppVariant vDefault = U4(20000);
    pNumeric->SetDefaultValue(vDefault);
    const char* const kClamped =
        "Connection Conn: the maximum value of the RPI in the EDS is 5000 but the maximum value allowed in this Tarvic is "
        "3200. The maximum value of the RPI will be 3200.\n";
    const struct
    {
        const char* pszOTRpi;
        const char* pszTORpi;
        size_t nClamped;
    } cases[] = {{"Param1", "Param1", 1}, {"Param1", " ", 1}, {" ", "Param1", 1}, {"Param1", "10000", 1}};
    int n = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(CString(test.pszOTRpi) + "/" + test.pszTORpi);
        // The group's maximum is reset to 3200 before each case, so every case starts from the
        // same limit.
        CAppVariant vRpiMax = U4(3200);
        m_pRpi->SetMaxValue(vRpiMax);
        m_output.m_messages.clear();
        auto* pConnection = Connection({"0x04010002", "0x44240405", test.pszOTRpi, "4", " ", test.pszTORpi, "4", " ", " ",
                                           " ", " ", " ", "Conn", "h"},
            CString("K") + std::to_string(n++).c_str());
        pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
        size_t nClamped = 0;
        for (const auto& message : m_output.m_messages)
            nClamped += message.first == kClamped ? 1 : 0;
        EXPECT_EQ(nClamped, test.nClamped);
        EXPECT_EQ(AsDwordOf(m_pRpi->GetMaxValue()), 3200u);
    }
}

// The RPI's maximum is told only when the EDS entry gives one; a blank maximum still leaves the range
// its type allows.
TEST_F(ConnectionTest, TheRpiMaximumIsToldOnlyWhenTheEdsGivesOne)
{
    // A blank maximum leaves 3200 with no message. 5000000 µs clamps and tells. 1000000 µs gives
    // 1000 ms, within 3200, so the maximum becomes 1000 silently. The two-byte entry with a blank
    // maximum gives 65, that is 65535 µs in whole milliseconds.
    const struct
    {
        const char* pszEntry;
        DWORD dwRpiMax;
        const char* pszMessage; // empty: no message about the maximum
    } cases[] = {
        {"Param1 = 0,,,0x0000,0xC8,4,\"RPI\",\"us\",\"\",2000,,20000;", 3200, ""},
        {"Param1 = 0,,,0x0000,0xC8,4,\"RPI\",\"us\",\"\",2000,5000000,20000;", 3200,
            "Connection Conn: the maximum value of the RPI in the EDS is 5000 but the maximum value allowed in this "
            "Tarvic is 3200. The maximum value of the RPI will be 3200.\n"},
        {"Param1 = 0,,,0x0000,0xC8,4,\"RPI\",\"us\",\"\",2000,1000000,20000;", 1000, ""},
        {"Param1 = 0,,,0x0000,0xC7,2,\"RPI\",\"us\",\"\",2000,,20000;", 65, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszEntry);
        // Param1 is removed first, so BuildParamFromEdsEntry creates a fresh parameter from each
        // case's entry.
        m_pParams->RemoveParam("Param1");
        // Statements parses the entry text. Its argument strings are copied into the token array
        // that BuildParamFromEdsEntry reads.
        const std::vector<ST_STATEMENT> statements = Statements(c.pszEntry);
        ASSERT_EQ(statements.size(), 1u);
        CStringArray tokens;
        for (const std::string& s : statements[0].args)
            tokens.Add(s.c_str());
        CString strError;
        CAppParam* pParam = nullptr;
        WORD wDescriptor = 0;
        BOOL bWarning = FALSE;
        ASSERT_TRUE(BuildParamFromEdsEntry(tokens, m_pParams, strError, pParam, wDescriptor, bWarning)) << strError.str();
        CAppVariant vRpiMax = U4(3200);
        m_pRpi->SetMaxValue(vRpiMax);
        m_output.m_messages.clear();
        auto* pConnection = Connection({"0x04010002", "0x44240405", "Param1", "4", " ", "Param1", "4", " ", " ", " ",
                                           " ", " ", "Conn", "h"},
            CString("K") + std::to_string(n++).c_str());
        pConnection->BuildConnectionGroup(m_pGroup, nullptr, m_pDevice);
        std::vector<std::string> told;
        for (const auto& message : m_output.m_messages)
            if (message.first.find("maximum value of the RPI") != std::string::npos)
                told.push_back(message.first);
        // An empty pszMessage means that no message about the RPI maximum is expected.
        EXPECT_EQ(told, *c.pszMessage != '\0' ? std::vector<std::string>{c.pszMessage} : std::vector<std::string>{});
        EXPECT_EQ(AsDwordOf(m_pRpi->GetMaxValue()), c.dwRpiMax);
        // The minimum is 2 in every case, from the EDS minimum of 2000 µs.
        EXPECT_EQ(AsDwordOf(m_pRpi->GetMinValue()), 2u);
    }
}

TEST_F(ConnectionTest, SizesAreKeptWithinTheScannersLimits)
{
    // Param2 is a numeric from 1 to 1000 holding 8; Param3 is an enumeration of 8 and 600 whose
    // default and value are 600.
    auto* pNumeric = NumericParam("Param2", 1, 1000);
    pNumeric->SetValue(static_cast<DWORD>(8));
    auto* pEnum = m_pParams->SetAt("Param3", new CUserParamEnumSingleEIP());
    pEnum->AddEntry(8, "small");
    pEnum->AddEntry(600, "big");
    pEnum->SetDefaultValue(600);
    pEnum->SetValue(static_cast<DWORD>(600));

    struct ST_CASE
    {
        const char* pszName;
        const char* pszOTSize;
        const char* pszTOSize;
        const char* pszTOFormat;
        Messages messages;
        // The default lets the cases omit the O->T format, so only "output byte list" sets it.
        const char* pszOTFormat = " ";
    };
    // Size messages name the connection "Conn", while the "not found" ones name the display group
    // "First". The missing-reference case gives two: one for Param9, one because the input size is
    // then not found.
    const ST_CASE cases[] = {
        {"literal", "600", "4", " ",
            {{"The output size of the connection Conn exceeds 505. This size will be limited to 505.", 1},
                {"The output default size of the connection Conn exceeds 505. This size will be limited to 505.", 1}}},
        {"numeric", "4", "Param2", " ",
            {{"The maximum input size of the connection Conn exceeds 509. This maximum size will be limited to 509.",
                1}}},
        {"enumeration", "Param3", "4", " ",
            {{"Error. The output size of the connection Conn must not be superior to 505.", 0}}},
        {"byte list", "4", " ", "01 02", {{"Input size not found in EDS for connection First.\n", 0}}},
        {"output byte list", " ", "4", " ", {{"Output size not found in EDS for connection First.\n", 0}}, "01 02"},
        {"missing reference", "4", "Param9", "Assem1",
            {{"Connection Conn: the param Param9 is not found the EDS.\n", 0},
                {"Input size not found in EDS for connection First.\n", 0}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Both size parameters are removed, so each case's BuildDataSizes creates fresh ones
        // instead of reusing the previous case's.
        m_pGroup->RemoveParam(KEY_GEN_OUTPUT_SIZE);
        m_pGroup->RemoveParam(KEY_GEN_INPUT_SIZE);
        auto* pConnection = Connection({"0x04010002", "0x44240405", " ", c.pszOTSize, c.pszOTFormat, " ", c.pszTOSize,
                                           c.pszTOFormat, " ", " ", " ", " ", "Conn", "h"},
            CheckedFormat("K%d", n++));
        // Messages from reading the connection are cleared, so only those of BuildDataSizes are
        // compared.
        m_output.m_messages.clear();
        pConnection->BuildDataSizes(m_pGroup, nullptr, m_pDevice);
        EXPECT_EQ(m_output.m_messages, c.messages);
    }
    // The enumeration keeps 600; the numeric kept its own range below the limit.
    m_pGroup->RemoveParam(KEY_GEN_OUTPUT_SIZE);
    m_pGroup->RemoveParam(KEY_GEN_INPUT_SIZE);
    // The enumeration's error leaves its value at 600. The numeric input keeps its own minimum 1,
    // and only its maximum is lowered from 1000 to 509.
    Connection({"0x04010002", "0x44240405", " ", "Param3", " ", " ", "Param2", " ", " ", " ", " ", " ", "Conn", "h"}, "Z")
        ->BuildDataSizes(m_pGroup, nullptr, m_pDevice);
    EXPECT_EQ(Value(m_pGroup->_GetAt(KEY_GEN_OUTPUT_SIZE)), 600u);
    auto* pInput = dynamic_cast<CAppParamNumeric*>(m_pGroup->_GetAt(KEY_GEN_INPUT_SIZE));
    ASSERT_NE(pInput, nullptr);
    EXPECT_EQ(Value(pInput), 8u);
    EXPECT_EQ(AsDwordOf(pInput->GetMinValue()), 1u);
    EXPECT_EQ(AsDwordOf(pInput->GetMaxValue()), 509u);
}

// ---------------------------------------------------------------------------
// Path parameters, generic devices, rack-optimised defaults

TEST_F(ConnectionTest, PathReferencesGetPerConnectionCopies)
{
    // Param5 and Param7 exist and Param9 does not. Param5 is named twice in the path.
    for (const char* pszKey : {"Param5", "Param7"}) {
        auto* pParam = m_pParams->SetAt(pszKey, new CUserParamNumericEIP());
        pParam->SetValue(static_cast<DWORD>(3));
    }
    auto* pConnection = Connection({"0x04010002", "0x44240405", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "Conn",
        "h", "20 04 24 [Param5] 2C [Param5] [Param9] 2C [Param7]"});
    // Each bracketed reference that exists becomes the name of a copy, built as
    // 243_<param>_<device>_<connection>, here with D and K. [Param9] stays as it was and is
    // reported once.
    pConnection->ResolvePathParams(m_pGroup, m_pDevice, nullptr);
    CString strPath;
    BYTE byKind = 0;
    pConnection->GetPath(strPath, byKind);
    EXPECT_EQ(strPath, "20 04 24 243_Param5_D_K 2C 243_Param5_D_K [Param9] 2C 243_Param7_D_K");
    EXPECT_NE(m_pParams->_GetAt("243_Param5_D_K"), nullptr);
    EXPECT_NE(m_pParams->_GetAt("243_Param7_D_K"), nullptr);
    // Four parameters: the two originals plus one copy each; the second [Param5] reuses the first
    // copy.
    EXPECT_EQ(m_pParams->GetCount(), 4u); // one copy per referenced parameter
    EXPECT_EQ(m_output.m_messages, (Messages{{"Connection Conn: the param Param9 is not found the EDS.\n", 0}}));

    // Removing the connection removes its copies.
    pConnection->FindPathParamRefs("243_Param", m_pDevice, nullptr);
    EXPECT_EQ(m_pParams->GetCount(), 2u);
}

TEST_F(ConnectionTest, GenericParametersAndDisplayGroupsOnce)
{
    // These two EDS parameters are what CloneGenericParams copies into the group's
    // cloned-parameters group.
    m_pParams->SetAt("Param3", new CUserParamNumericEIP());
    m_pParams->SetAt("Param6", new CUserParamNumericEIP());
    auto* pInput = m_pGroup->SetAt(KEY_GEN_INPUT, new CAppParamValue());
    pInput->SetName("Inputs");
    auto* pConnection = Connection({"0x04010002", "0x44240405", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "C", "h"});
    // The input display group takes its name from the group's KEY_GEN_INPUT value and gets flag
    // 0x40 set.
    pConnection->CloneGenericParams(m_pDevice, m_pGroup);
    auto* pCloned = dynamic_cast<CAppParamGroup*>(m_pGroup->_GetAt(KEY_PARAMS_CLONED));
    ASSERT_NE(pCloned, nullptr);
    EXPECT_EQ(pCloned->GetCount(), 2u);
    CString strName;
    ASSERT_TRUE(m_pDevice->FindName("DISPLAY_GROUPS\\Input_Group", strName, nullptr));
    EXPECT_EQ(strName, "Inputs");
    EXPECT_TRUE(m_pDevice->_GetAt("DISPLAY_GROUPS\\Input_Group")->IsFlagsEnable(0x40));

    // A second connection of the same device keeps the groups the user may have named.
    m_pDevice->_GetAt("DISPLAY_GROUPS\\Input_Group")->SetName("Mine");
    pInput->SetName("Other");
    // The second call finds Input_Group already there and leaves its name "Mine", though
    // KEY_GEN_INPUT now reads "Other".
    pConnection->CloneGenericParams(m_pDevice, m_pGroup);
    ASSERT_TRUE(m_pDevice->FindName("DISPLAY_GROUPS\\Input_Group", strName, nullptr));
    EXPECT_EQ(strName, "Mine");
}

TEST_F(ConnectionTest, RackOptimisedDefaultsByAdapterKind)
{
    // The adapter file name decides the change. One file rewrites the byte after each "2C",
    // another the byte after "24", and the third leaves the path as given.
    const struct
    {
        const char* pszAdapterFile;
        const char* pszPath;
        const char* pszExpected;
    } cases[] = {
        {"0001000C006C0101.eds", "20 04 24 65 2C 01 2C 02", "20 04 24 65 2C C2 2C C1"},
        {"0001000C006C0101.eds", "20 04 24 65 2C 01", "20 04 24 65 2C C2"},
        {"0001000C006C0101.eds", "20 04 24 65 2C 0", "20 04 24 65 2C 0"}, // no two characters to replace
        {"0001000C006C0101.eds", "20 2C ", "20 2C"}, // the path is read trimmed
        {"0001000C005A0101.eds", "20 04 24 65 2C 01 2C 02", "20 04 24 03 2C 01 2C 02"},
        {"00F3000C00300101.eds", "20 04 24 65 2C 01 2C 02", "20 04 24 65 2C 01 2C 02"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszPath);
        CAppParamGroup adapter;
        // The file name sits on the adapter, two levels above the module that is passed to
        // SetRackOptimizedDefaults.
        adapter.SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(c.pszAdapterFile));
        auto* pModule = adapter.SetAt("GRP_CHASSISMODULE_0", new CAppParamGroup())->SetAt("GRP_MODULE_1", new CAppParamGroup());
        auto* pConnection = Connection({"0x04010002", "0x44240405", "10000", " ", " ", "10000", " ", " ", " ", " ", " ",
                                           " ", "C", "h", c.pszPath},
            CheckedFormat("R%d", n++));
        pConnection->SetRackOptimizedDefaults(pModule);
        CString strText;
        BYTE byKind = 0;
        pConnection->GetPath(strText, byKind);
        EXPECT_EQ(strText, c.pszExpected);
        EXPECT_EQ(byKind, 4);
        // In every case the O->T RPI becomes the number "0" of kind 1 and the rack optimisation
        // 63, whatever the path.
        pConnection->GetOTRPI(strText, byKind);
        EXPECT_EQ(strText, "0");
        EXPECT_EQ(byKind, 1);
        EXPECT_EQ(pConnection->GetRackOptimization(), 63);
    }
}

// ---------------------------------------------------------------------------
// Network sizes and transfer formats

TEST_F(ConnectionTest, NetworkSizesAndFormats)
{
    // Input (T->O) format 4, output (O->T) format 0.
    Connection({"0x04010002", "0x44244005", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "C", "h"});
    // KEY_CONN must name the connection, so GetConnectionDataSizes can find K under
    // CONFIGURED_CONN and read its formats.
    m_pGroup->SetValue(KEY_KEY_CONN, CString("K"));
    m_pGroup->SetAt(KEY_GEN_INPUT_SIZE, new CAppParamNumeric())->SetValue(static_cast<long>(8));
    m_pGroup->SetAt(KEY_GEN_OUTPUT_SIZE, new CAppParamNumeric())->SetValue(static_cast<long>(4));
    WORD wInput = 0;
    WORD wOutput = 0;
    // With mode 2 the group's sizes grow by the formats: input 8 becomes 14 and output 4 becomes
    // 6.
    ASSERT_TRUE(GetConnectionDataSizes(m_pGroup, 2, wInput, wOutput));
    EXPECT_EQ(wInput, 14);
    EXPECT_EQ(wOutput, 6);

    // A group whose connection is gone.
    m_pGroup->SetValue(KEY_KEY_CONN, CString("Gone"));
    // Once the key no longer names a connection, the call fails and reports the display group by
    // its name "First".
    EXPECT_FALSE(GetConnectionDataSizes(m_pGroup, 2, wInput, wOutput));
    EXPECT_EQ(m_output.m_messages.back(),
        std::make_pair(std::string("Connection param group corresponding to First not found.\n"), 0));
}

TEST_F(ConnectionTest, RackOptimisedModuleSizes)
{
    // Adapter D, its rack, module M with a rack-optimised connection and its display group.
    m_pDevice->SetAt(KEY_KESTRANE_NUMBER, new CAppParamNumeric())->SetValue(static_cast<long>(7));
    auto* pModule = m_pDevice->SetAt("GRP_CHASSISMODULE_0", new CAppParamGroup())->SetAt("GRP_MODULE_1", new CAppParamGroup());
    pModule->SetName("Module");
    pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString("00F3000700410202.eds"));
    auto* pConnection = pModule->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup())->SetAt("K", new CUserParamConnection());
    // SetRackOptimizedDefaults on the module's connection is what makes the three modes below take
    // the rack-optimised route.
    pConnection->SetRackOptimizedDefaults(nullptr);
    auto* pGroup = pModule->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup())->SetAt(KEY_DISPLAY_CONN, new CAppParamGroup());
    pGroup->SetAt(KEY_KEY_CONN, new CAppParamValue())->SetValue(CString("K"));
    WORD wInput = 9;
    WORD wOutput = 9;
    // Mode 1 writes 0 into both sizes, overwriting the 9 they held.
    ASSERT_TRUE(GetConnectionDataSizes(pGroup, 1, wInput, wOutput));
    EXPECT_EQ(wInput, 0);
    EXPECT_EQ(wOutput, 0);
    ASSERT_TRUE(GetConnectionDataSizes(pGroup, 0, wInput, wOutput)); // "Size OT:2 Size TO:2" in lib_tcp.xml
    EXPECT_EQ(wOutput, 2);
    EXPECT_EQ(wInput, 2);
    m_output.m_messages.clear();
    // Mode 2 refuses a rack-optimised module with a level-0 message naming the file, the module
    // and the device number.
    EXPECT_FALSE(GetConnectionDataSizes(pGroup, 2, wInput, wOutput));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"File 00F3000700410202.eds. Module. Error. Rack Optimization on device 7. Please use other "
                   "connection type\n",
            0}}));

    // The table's first child with the 12 characters decides, whatever its revision.
    auto* pModules = dynamic_cast<CAppParamGroup*>(m_pLibrary->_GetAt(KEY_RACK_OPT_MODULES));
    ASSERT_NE(pModules, nullptr);
    pModules->RemoveAll();
    // Both names differ from the module's "…0202" file only in their last four characters. The
    // first has no TO size, so the lookup fails while it comes first.
    pModules->SetAt("00F3000700410909.eds", new CAppParamValue())->SetName("Size OT:4");
    pModules->SetAt("00F3000700410101.eds", new CAppParamValue())->SetName("Size OT:4 Size TO:6");
    WORD wOT = 0;
    WORD wTO = 0;
    EXPECT_FALSE(GetRackOptimizedSizes(pModule, wOT, wTO));
    pModules->RemoveParam("00F3000700410909.eds");
    // With the incomplete entry gone, the remaining one gives 4 and 6.
    ASSERT_TRUE(GetRackOptimizedSizes(pModule, wOT, wTO));
    EXPECT_EQ(wOT, 4);
    EXPECT_EQ(wTO, 6);
    pModules->RemoveAll();
    m_output.m_messages.clear();
    // An empty table makes mode 0 fail with a single message saying the module is not found.
    EXPECT_FALSE(GetConnectionDataSizes(pGroup, 0, wInput, wOutput));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_NE(m_output.m_messages[0].first.find("The module Module is not found in RackOpt.xml."), std::string::npos);
}

TEST_F(ConnectionTest, TransferFormatLimits)
{
    CAppParamNumeric size;
    size.SetType(VT_UI4);
    size.SetValue(static_cast<DWORD>(40));
    // Format 3 sets the size to 0 and makes it read-only.
    ApplyTransferFormatLimits(&size, 3, nullptr, nullptr, FALSE);
    EXPECT_EQ(Value(&size), 0u);
    EXPECT_TRUE(size.IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY));
    size.SetValue(static_cast<DWORD>(600));
    // Format 0 clears read-only again, sets the minimum to 0 and lowers 600 to the maximum 509.
    ApplyTransferFormatLimits(&size, 0, nullptr, nullptr, FALSE);
    EXPECT_FALSE(size.IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY));
    EXPECT_EQ(Value(&size), 509u);
    EXPECT_EQ(AsDwordOf(size.GetMinValue()), 0u);
    // With the last argument TRUE, format 1 sets both the value and the default to 1.
    ApplyTransferFormatLimits(&size, 1, nullptr, nullptr, TRUE);
    EXPECT_EQ(Value(&size), 1u);
    EXPECT_EQ(AsDwordOf(size.GetDefaultValue()), 1u);
    // Format 4 sets the maximum to 505.
    ApplyTransferFormatLimits(&size, 4, nullptr, nullptr, FALSE);
    EXPECT_EQ(AsDwordOf(size.GetMaxValue()), 505u);

    // The local slave's three instances; a missing one stops with those read before.
    CAppParamGroup slave;
    // Only ASSY_0 holds LINK_IO_ASSY_INSTANCE, here 100, so the other instances are missing.
    slave.SetAt("ASSY_0", new CAppParamGroup())->SetAt("LINK_IO_ASSY_INSTANCE", new CAppParamNumeric())->SetValue(
        static_cast<long>(100));
    DWORD dw0 = 0;
    DWORD dw1 = 0;
    DWORD dw2 = 0;
    // The arguments are passed in the order dw2, dw1, dw0. The call fails, yet dw0 already holds
    // ASSY_0's 100.
    EXPECT_FALSE(GetLocalSlaveAssemblyInstances(dw2, dw1, dw0, &slave));
    EXPECT_EQ(dw0, 100u);
}

} // namespace
