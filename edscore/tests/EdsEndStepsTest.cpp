// The port, connection, assembly, capacity and modular readers, the end-of-file
// steps (enumerations, EDS type, required keys) and the rack-optimised
// connections added to listed adapters.
#include "EdsModelExercise.h"
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"

#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

namespace {

using Messages = std::vector<std::pair<std::string, int>>;

const char kFile[] = "[File]\nDescText = \"t\";\nCreateDate = 01-15-2026;\nCreateTime = 09:00:00;\nRevision = 1.0;\n";
// A [Device] section with each required identity key and values inside their ranges.
const char kDeviceSection[] = "[Device]\nVendCode = 1;\nVendName = \"v\";\nProdType = 12;\nProdTypeStr = \"t\";\n"
                              "ProdCode = 1;\nMajRev = 1;\nMinRev = 1;\nProdName = \"p\";\n";
// The device class that lets a plain device pass the EDS type step.
const char kEip[] = "[Device Classification]\nClass1 = EtherNetIP;\n";

class EdsEndStepsTest : public EdsTest
{
protected:
    // Analyses the text as strName into a root that, like a device node, has EDS_TYPE.
    bool Analyse(const std::string& text, const char* pszName = "e.eds", int nMode = CAnalyzeEDS::EN_MODE_FULL)
    {
        // A fresh analyser per call, so no table or error text carries over between cases.
        CAnalyzeEDS analyzer;
        EXPECT_TRUE(analyzer.Init(nMode));
        m_root.RemoveAll();
        // Seeds EDS_TYPE with -1, as a device node has it; the run writes the type there, and on
        // failure it stays -1.
        m_root.SetAt(KEY_EDS_TYPE, new CAppParamNumeric())->SetValue(static_cast<long>(-1));
        m_output.m_messages.clear();
        const BOOL bOk = analyzer.RunMemory(pszName, text.data(), text.size(), &m_root, nullptr);
        // Kept so a test can check the error text after the analyser is gone.
        m_strError = analyzer.GetErrorText();
        return bOk != FALSE;
    }
    long Type()
    {
        // -2 means the root has no EDS_TYPE member.
        long n = -2;
        m_root.GetValue(KEY_EDS_TYPE, n);
        return n;
    }
    std::string Text(const char* pszPath)
    {
        CString s;
        if (!m_root.GetValue(pszPath, s))
            return "(none)";
        return s.str();
    }

    CAppParamGroup m_root;
    std::string m_strError;
};

TEST_F(EdsEndStepsTest, EdsTypeFromClassesAndModularSection)
{
    const std::string identity = std::string(kFile) + kDeviceSection;
    const struct
    {
        const char* pszName;
        std::string text;
        bool bOk;
        long nType;
        const char* pszError;
    } cases[] = {
        {"both classes", identity + "[Device Classification]\nClass1 = ControlNet;\nClass2 = \" etherNetIP \";\n", true,
            2, ""},
        {"ControlNet", identity + "[Device Classification]\nClass1 = ControlNet;\n", false, -1,
            "Error during e.eds file analyze. this EDS is a ControlNet EDS. It will not be inserted in this Tarvic. \n"},
        {"neither", identity, false, -1,
            "Error during e.eds file analyze. This EDS has neither the EtherNet/IP device class nor modular section. "
            "This EDS cannot be added in the device library. \n"},
        {"module", identity + "[Modular]\nWidth = 1;\n", true, 1, ""},
        {"chassis", identity + "[Modular]\nWidth = 10;\nDefineSlotsInRack = \"1 2\";\n", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A class written with spaces and mixed case (" etherNetIP ") still counts, and alongside
        // ControlNet it gives 2; a [Modular] Width alone gives 1, with DefineSlotsInRack 0; each
        // failure leaves the -1 seed.
        EXPECT_EQ(Analyse(c.text), c.bOk);
        EXPECT_EQ(Type(), c.nType);
        EXPECT_EQ(m_strError, c.pszError);
    }
    // A library entry's template root needs neither.
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    CAppParamGroup entry;
    entry.SetKey(KEY_TEMPLATE_EDS);
    EXPECT_TRUE(analyzer.RunMemory("entry.eds", identity.data(), identity.size(), &entry, nullptr));
}

TEST_F(EdsEndStepsTest, AnEmptyCatalogueNumberIsTakenFromTheEds)
{
    const std::string text = std::string(kFile) + kDeviceSection + "Catalog = \"CAT-7\";\n" + kEip;
    const struct
    {
        const char* pszBefore; // nullptr: the root has no INF_CATALOG
        const char* pszAfter;
    } cases[] = {{"", "CAT-7"}, {"KEPT", "KEPT"}, {nullptr, "(none)"}};
    for (const auto& c : cases) {
        CAnalyzeEDS analyzer;
        ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
        m_root.RemoveAll();
        m_root.SetAt(KEY_EDS_TYPE, new CAppParamNumeric())->SetValue(static_cast<long>(-1));
        if (c.pszBefore != nullptr)
            m_root.SetAt(KEY_INF_CATALOG, new CAppParamValue())->SetValue(CString(c.pszBefore));
        ASSERT_TRUE(analyzer.RunMemory("c.eds", text.data(), text.size(), &m_root, nullptr));
        EXPECT_EQ(Text(KEY_INF_CATALOG), c.pszAfter) << (c.pszBefore ? c.pszBefore : "(none)");
    }
}

TEST_F(EdsEndStepsTest, RequiredKeysAndIdentityRanges)
{
    // MajRev 256 is one over its limit of 255, so the run fails with that one message.
    EXPECT_FALSE(Analyse(std::string(kFile) + "[Device]\nVendCode = 1;\nVendName = \"v\";\nProdType = 12;\n"
                                              "ProdTypeStr = \"t\";\nProdCode = 1;\nMajRev = 256;\nMinRev = 1;\n"
                                              "ProdName = \"p\";\n" +
                         kEip));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"Error in the file e.eds. The field MAJREV equal to 256. The maximum value authorized is 255.", 0}}));

    // Without [File]: FILE alone is missing, and [Device] is still checked.
    EXPECT_FALSE(Analyse(std::string("[Device]\nVendCode = 1;\nVendName = \"v\";\n") + kEip));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"Error: the required key FILE of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key PRODTYPE of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key PRODTYPESTR of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key PRODCODE of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key MAJREV of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key MINREV of the EDS file e.eds is not found.\n", 0},
            {"Error: the required key PRODNAME of the EDS file e.eds is not found.\n", 0},
            {"Error in the file e.eds. The field PRODTYPE equal to 4294967295. The maximum value authorized is 65535.",
                0}}));

    // Templates (".qn") are not checked.
    EXPECT_TRUE(Analyse(kEip, "x.qn"));
    EXPECT_TRUE(m_output.m_messages.empty());
}

TEST_F(EdsEndStepsTest, EnumerationsAreFoldedIntoTheirParameters)
{
    EXPECT_TRUE(Analyse(std::string(kFile) + kDeviceSection + kEip +
                        "[Params]\nParam1 = 0,,,0,0xC6,1,\"Mode\",\"\",\"\",0,2,1;\n"
                        "Enum1 = 0,\"Off\",1,\"On\";\nEnum3 = 0,\"Lost\";\n"
                        "Param4 = 0,,,0,0xC1,1,\"Flag\",\"\",\"\",0,1,0;\n"))
        << m_strError;
    // Param1 becomes an enumeration with Enum1's two entries and keeps its own name; Enum1
    // disappears.
    auto* pMode = dynamic_cast<CUserParamEnumSingleEIP*>(m_root._GetAt("Params\\Param1"));
    ASSERT_NE(pMode, nullptr);
    EXPECT_EQ(pMode->GetCount(), 2u);
    EXPECT_EQ(pMode->GetName(nullptr), "Mode");
    EXPECT_EQ(m_root._GetAt("Params\\Enum1"), nullptr);
    // Enum3 has no Param3, so it stays as read and a message recorded with 1 names it.
    EXPECT_NE(m_root._GetAt("Params\\Enum3"), nullptr); // no Param3: it stays
    auto* pFlag = dynamic_cast<CUserParamEnumSingleEIP*>(m_root._GetAt("Params\\Param4"));
    // Param4 has no enumeration and becomes FALSE/TRUE with two entries.
    ASSERT_NE(pFlag, nullptr); // a Boolean becomes FALSE/TRUE
    EXPECT_EQ(pFlag->GetCount(), 2u);
    EXPECT_EQ(m_output.m_messages, (Messages{{"No Param associated to Enum3 could be found in the EDS e.eds.", 1}}));
}

// The value and text of each entry, folded or left as "Value<n>"/"Text<n>" members.
std::string EnumEntries(CAppParam* pNode)
{
    // Folded enumerations list value=text; unfolded ones list each member as key(class)=value, so
    // the way unfolded values are stored shows in their text.
    std::string s;
    if (auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(pNode)) {
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            s += std::to_string(dwValue) + "=" + strText.str() + ";";
        }
        return s;
    }
    CAppParamGroup* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return "(none)";
    for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;) {
        CAppParam* pMember = pGroup->GetNextPtr(pos);
        CString strValue;
        pMember->GetValue(strValue);
        s += pMember->GetKey().str() + "(" + pMember->GetClassName().str() + ")=" + strValue.str() + ";";
    }
    return s;
}

TEST_F(EdsEndStepsTest, EnumerationEntriesAreTheSameFoldedOrLeft)
{
    const std::string head = std::string(kFile) + kDeviceSection + kEip;
    const std::string enums = "[Params]\nParam1 = 0,,,0,0xC8,4,\"Big\",\"\",\"\",0,0xFFFFFFFF,1;\n"
                              "Enum1 = 0x80000000,\"High\",0xFFFFFFFF,\"All\",7;\n"
                              "Enum1 = 5,\"Second\";\n" // a repeated key keeps the first
                              "Enum2 = 3,\"Alone\",4;\n"; // no Param2: it stays
    EXPECT_TRUE(Analyse(head + enums)) << m_strError;
    // Folded entries show values unsigned: 0x80000000 as 2147483648 and 0xFFFFFFFF as 4294967295;
    // the entry 7 with no text takes its value as text, and the second Enum1 line adds nothing.
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param1")), "2147483648=High;4294967295=All;7=7;");
    const std::string strLeft = "Value0(CUserParamNumericEIP)=3;Text0(CAppParamValue)=Alone;"
                                "Value1(CUserParamNumericEIP)=4;Text1(CAppParamValue)=;";
    // Enum2 has no Param2 and keeps its members; the text of its second entry, 4, is empty.
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Enum2")), strLeft);
    // A run that stops later leaves its enumerations with their members.
    EXPECT_FALSE(Analyse(head + enums + "Param3 = 0,,,0,0xC6;\n"));
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Enum1")),
        "Value0(CUserParamNumericEIP)=-2147483648;Text0(CAppParamValue)=High;"
        "Value1(CUserParamNumericEIP)=-1;Text1(CAppParamValue)=All;"
        "Value2(CUserParamNumericEIP)=7;Text2(CAppParamValue)=;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Enum2")), strLeft);
}

// The members of a group in their order: key and class, a group's own members in brackets.
std::string Layout(CAppParam* pNode)
{
    // Walks members in group order, marking folded enumerations (enum) and nesting sub-groups in
    // brackets.
    CAppParamGroup* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return "(none)";
    std::string s;
    for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;) {
        CAppParam* pMember = pGroup->GetNextPtr(pos);
        s += (s.empty() ? "" : " ") + pMember->GetKey().str();
        if (pMember->GetClassName() == "CUserParamEnumSingleEIP")
            s += "(enum)";
        else if (pMember->GetGroup() != nullptr)
            s += "[" + Layout(pMember) + "]";
    }
    return s;
}

// Enumerations of numeric parameters read before them wait without their group; the
// tree, the keys they hold and the messages are those of a group per entry.
TEST_F(EdsEndStepsTest, EnumerationsKeepTheirPlacesKeysAndMessages)
{
    const std::string head = std::string(kFile) + kDeviceSection + kEip;
    const std::string params = "[Params]\nParam1 = 0,,,0,0xC6,1,\"A\",\"\",\"\",0,2,1;\n"
                               "Enum1 = 0,\"Off\",1,\"On\";\n"
                               "Param2 = 0,,,0,0xD0,4,\"S\",\"\",\"\",,,\"x\";\n"
                               "Enum2 = 1,\"s\";\n"     // not numeric: it stays
                               "Enum7 = 5,\"none\";\n"  // no Param7: it stays
                               "Param3 = 0,,,0,0xC6,1,\"C\",\"\",\"\",0,2,1;\n"
                               "Enum3 = 2,\"t\",1,\"u\";\n"
                               "ENUM3 = 9,\"repeated\";\n" // the key is taken in any case
                               "ENUM5 = 4,\"odd\";\n"  // not the spelling that folds: it stays
                               "Param4 = 0,,,0,0xC6,1,\"D\",\"\",\"\",0,2,1;\n"
                               "Enum6 = 1,\"early\";\n" // before its parameter: it has a group
                               "Param6 = 0,,,0,0xC6,1,\"F\",\"\",\"\",0,2,1;\n"
                               "Enum6 = 7,\"again\";\n"
                               "[EnumPar]\nParam3 = \"p\";\nParam4 = \"q\",\"r\";\n"; // Enum3 is taken, Enum4 made
    // In a complete run unfolded enumerations stay where read and folded parameters follow them:
    // Param1 and Param3, whose enumerations come right after them, then Param6, whose Enum6 came
    // first, then Param4, built from [EnumPar].
    EXPECT_TRUE(Analyse(head + params)) << m_strError;
    EXPECT_EQ(Layout(m_root._GetAt(EDS_PARAMS)),
        "Param2 Enum2[Value0 Text0] Enum7[Value0 Text0] ENUM5[Value0 Text0] Param1(enum) Param3(enum) Param6(enum) "
        "Param4(enum)");
    // Param3 keeps Enum3's entries: the later ENUM3 line and the [EnumPar] text add nothing;
    // Param4 has no enumeration, so [EnumPar] makes one, numbering its texts 0 and 1; Param6 keeps
    // the first Enum6 line only.
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param3")), "2=t;1=u;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param4")), "0=q;1=r;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param6")), "1=early;");
    EXPECT_EQ(m_output.m_messages, (Messages{{"No Param associated to Enum7 could be found in the EDS e.eds.", 1}}));

    // A run that stops gives each enumeration its group where it was read.
    EXPECT_FALSE(Analyse(head + params + "[Params]\nParam9 = 0,,,0,0xC6;\n"));
    EXPECT_EQ(Layout(m_root._GetAt(EDS_PARAMS)),
        "Param1 Enum1[Value0 Text0 Value1 Text1] Param2 Enum2[Value0 Text0] Enum7[Value0 Text0] Param3 "
        "Enum3[Value0 Text0 Value1 Text1] ENUM5[Value0 Text0] Param4 Enum6[Value0 Text0] Param6 "
        "Enum4[Value0 Text0 Value1 Text1]");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Enum3")),
        "Value0(CUserParamNumericEIP)=2;Text0(CAppParamValue)=t;Value1(CUserParamNumericEIP)=1;Text1(CAppParamValue)=u;");
}

// A Boolean parameter with an enumeration takes that one's entries, whichever way it
// was folded; the others become FALSE/TRUE after the folds, in the order of the group.
TEST_F(EdsEndStepsTest, BooleansWithoutEnumerationsBecomeFalseTrueLast)
{
    // Builds ParamN with data type 0xC1 and limits 0 to 1, the parameters this test treats as
    // Booleans.
    auto boolean = [](int n) {
        return "Param" + std::to_string(n) + " = 0,,,0,0xC1,1,\"B\",\"\",\"\",0,1,1;\n";
    };
    EXPECT_TRUE(Analyse(std::string(kFile) + kDeviceSection + kEip + "[Params]\n" + boolean(1) +
                        "Enum1 = 0,\"No\",1,\"Yes\";\n" + boolean(2) + boolean(3) +
                        "Param4 = 0,,,0,0xC6,1,\"N\",\"\",\"\",0,2,1;\n"
                        "Enum3 = 0,\"Zero\",1,\"One\";\n" // not right after its parameter
                        "Enum5 = 1,\"early\";\n" +          // before its parameter: it has a group
                        boolean(5) + boolean(6)))
        << m_strError;
    // Booleans with an enumeration fold like others: Param1 (enumeration right after it), Param3
    // (enumeration further on) and Param5 (enumeration before it); Param2 and Param6, without one,
    // follow as FALSE/TRUE in group order.
    EXPECT_EQ(Layout(m_root._GetAt(EDS_PARAMS)),
        "Param4 Param1(enum) Param3(enum) Param5(enum) Param2(enum) Param6(enum)");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param1")), "0=No;1=Yes;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param3")), "0=Zero;1=One;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param5")), "1=early;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param2")), "0=FALSE;1=TRUE;");
    EXPECT_EQ(EnumEntries(m_root._GetAt("Params\\Param6")), "0=FALSE;1=TRUE;");
    // No message, since each enumeration found its parameter.
    EXPECT_TRUE(m_output.m_messages.empty());
}

TEST_F(EdsEndStepsTest, PortModularAndCapacityReaders)
{
    ASSERT_TRUE(Analyse(std::string(kFile) + kDeviceSection + kEip +
                        "[Port]\nPort1 = TCP, \"Ethernet\", \"20 F5 24 01\", 2;\nPort2 = TCP, \"B\", \"20 F5\", ;\n"
                        "[Modular]\nWidth = 10, 0;\nQuery = \"20 01 24 01\", 0x0E, 2, \"01 02\";\n"
                        "[Capacity]\nTSpec2 = Rx, 32, 500;\n"))
        << m_strError;
    // Port fields are stored under named members, and the port group takes its key as name.
    EXPECT_EQ(Text("Port\\Port1\\Port Type Name"), "TCP");
    EXPECT_EQ(Text("Port\\Port1\\Port Name"), "Ethernet");
    EXPECT_EQ(Text("Port\\Port1\\Port Object"), "20 F5 24 01");
    DWORD dw = 0;
    ASSERT_TRUE(m_root.GetValue("Port\\Port1\\Port Number", dw));
    EXPECT_EQ(dw, 2u);
    EXPECT_EQ(m_root._GetAt("Port\\Port1")->GetName(nullptr), "Port1");
    // An empty port number still makes the member, left unset.
    ASSERT_NE(m_root._GetAt("Port\\Port2\\Port Number"), nullptr); // an empty number stays unset
    long n = -1;
    ASSERT_TRUE(m_root.GetValue("Modular\\Width", n));
    EXPECT_EQ(n, 10);
    // A second Width field makes CONNECTING_SLOT, named Connection Slot.
    ASSERT_TRUE(m_root.GetValue("Modular\\CONNECTING_SLOT", n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m_root._GetAt("Modular\\CONNECTING_SLOT")->GetName(nullptr), "Connection Slot");
    EXPECT_EQ(Text(EDS_MODULAR_QUERY_PATH), "20 01 24 01");
    ASSERT_TRUE(m_root.GetValue(EDS_MODULAR_QUERY_SERVICE, n));
    // The service written 0x0E is stored as 14.
    EXPECT_EQ(n, 14);
    EXPECT_EQ(Text(EDS_MODULAR_QUERY_PATTERN), "01 02");
    // The TSpec fields become one descriptive text.
    EXPECT_EQ(Text("Capacity\\TSpec2"), "Rx Connection Size 32 Packet Per Second 500");

    // Width alone makes no connecting slot.
    ASSERT_TRUE(Analyse(std::string(kFile) + kDeviceSection + kEip + "[Modular]\nWidth = 10;\n"));
    EXPECT_EQ(m_root._GetAt("Modular\\CONNECTING_SLOT"), nullptr);

    // Short entries stop with "Syntax Error".
    for (const char* pszEntry : {"[Port]\nPort1 = TCP, \"E\", \"20 F5\";\n", "[Modular]\nQuery = \"20\", 1, 2;\n",
             "[Capacity]\nTSpec1 = Tx, 32;\n"}) {
        SCOPED_TRACE(pszEntry);
        EXPECT_FALSE(Analyse(std::string(kFile) + kDeviceSection + kEip + pszEntry));
        EXPECT_NE(m_strError.find("Syntax Error"), std::string::npos);
    }
}

TEST_F(EdsEndStepsTest, ConnectionEntriesReadDroppedOrStopping)
{
    const std::string head = std::string(kFile) + kDeviceSection + kEip + "[Connection Manager]\n";
    // Fourteen fields, the fewest a connection is read with here.
    const char kFourteen[] = "Connection1 = 0x04010002, 0x44240405, , , , , , , , , , , \"C1\", \"h\";\n";
    ASSERT_TRUE(Analyse(head + kFourteen + "Connection2 = , 0x44240405, , , , , , , , , , , \"C2\", \"h\", \"20 04\";\n"
                               "Connection3 = 0x04010002, 0x44240405, , , , , , , , , , , \"C3\", \"h\", \"20 04\";\n"))
        << m_strError;
    EXPECT_NE(dynamic_cast<CUserParamConnection*>(m_root._GetAt("CONNECTIONMANAGER\\Connection1")), nullptr);
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\Connection2"), nullptr);
    auto* pThird = dynamic_cast<CUserParamConnection*>(m_root._GetAt("CONNECTIONMANAGER\\Connection3"));
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(pThird->GetName(nullptr), "C3");
    EXPECT_EQ(pThird->GetHelp(), "h");
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0].first.rfind("Error during e.eds file analyze line 19. Error: the required "
                                                 "\"Trigger And Transport\" field is not present in C2:Connection2.",
                  0),
        0u);

    EXPECT_FALSE(Analyse(head + "Connection1 = 0x04010002, 0x44240405, , , , , , , , , , \"C1\", \"h\";\n"));
    EXPECT_EQ(m_strError, "Error during e.eds file analyze line 18. Syntax Error \n");
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\Connection1"), nullptr);
}

TEST_F(EdsEndStepsTest, VariantAndRackRefusalsStopWithTheirText)
{
    const std::string head = std::string(kFile) + kDeviceSection + kEip;
    EXPECT_FALSE(Analyse(head + "[Assembly]\nVariant1 = \"v\", \"h\", , , , , 1, Param1;\n"));
    EXPECT_EQ(m_strError, "Error during e.eds file analyze line 18. No switch selector in variant. \n");
    // 0x1G is not a number, so the Rack line is a format error.
    EXPECT_FALSE(Analyse(head + "[Modular]\nRack1 = 1, 2, 0x1G, 1, 1, , , , 1;\n"));
    EXPECT_EQ(m_strError, "Error during e.eds file analyze line 18. Format error. \n");
    // An Assem line with two fields is too short.
    EXPECT_FALSE(Analyse(head + "[Assembly]\nAssem1 = \"a\", \"\";\n"));
    EXPECT_EQ(m_strError, "Error during e.eds file analyze line 18. Syntax Error \n");
}

TEST_F(EdsEndStepsTest, TheModelFixtureIsReadAndPutToWork)
{
    const std::vector<unsigned char> bytes = CTempDir::Read(FixtureDir() + "/model.eds");
    // The fixture file analyses with the model's connections, rack and proxy assembly, and type 2.
    ASSERT_TRUE(Analyse(std::string(bytes.begin(), bytes.end()), "model.eds")) << m_strError;
    for (const char* pszKey : {"Connection1", "Connection2", "ProxiedConnect1"})
        EXPECT_NE(dynamic_cast<CUserParamConnection*>(m_root._GetAt(CString("CONNECTIONMANAGER\\") + pszKey)), nullptr)
            << pszKey;
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\243_Adapter_Model_Connection1"), nullptr); // not in the keyword list
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\Connection3"), nullptr);
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\Connection4"), nullptr);
    EXPECT_NE(m_root._GetAt("Modular\\Rack1"), nullptr);
    EXPECT_NE(m_root._GetAt("Assembly\\ProxyAssem1"), nullptr);
    EXPECT_EQ(Type(), 2);
    m_output.m_messages.clear();
    // The tree goes through ExerciseEdsModel with a fresh message record, so only its messages are
    // searched below.
    ExerciseEdsModel(m_root);
    // Assem3 names itself, Assem5 and Assem6 each other: reported, never endless.
    bool bNesting = false;
    for (const auto& message : m_output.m_messages)
        bNesting = bNesting || message.first.find("has a member on itself") != std::string::npos;
    EXPECT_TRUE(bNesting);
}

class RackOptimisationTest : public EdsEndStepsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first; then a resource tree holding SYS_CONST\HELP_RO_CONN is
        // installed in the services, so the connection and assembly added for an adapter take that
        // text as help.
        EdsEndStepsTest::SetUp();
        auto* pConst = m_resources.SetAt("SYS_CONST", new CAppParamGroup());
        pConst->SetAt("HELP_RO_CONN", new CAppParamValue())->SetValue(CString("Read-only connection"));
        ST_EDS_SERVICES services = GetEdsServices();
        services.pResources = &m_resources;
        SetEdsServices(services);
    }
    CAppResources m_resources;
};

TEST_F(RackOptimisationTest, ListedAdaptersGetTheTemplatesConnectionAndAssembly)
{
    const std::string adapter = std::string(kFile) + kDeviceSection + kEip;
    // Listed as 00F3000C00300101.eds: another revision matches too.
    ASSERT_TRUE(Analyse(adapter, "00F3000C00300203.eds")) << m_strError;
    auto* pConnection =
        dynamic_cast<CUserParamConnection*>(m_root._GetAt("CONNECTIONMANAGER\\243_Adapter_RackAdapter_Connection1"));
    ASSERT_NE(pConnection, nullptr);
    EXPECT_EQ(pConnection->GetRackOptimization(), CUserParamConnection::RACK_OPT_ADAPTER);
    EXPECT_EQ(pConnection->GetHelp(), "Read-only connection");
    CAppParam* pAssembly = m_root._GetAt("Assembly\\243_RackAdapter_Assem1");
    ASSERT_NE(pAssembly, nullptr);
    EXPECT_EQ(pAssembly->GetHelp(), "Read-only connection");
    EXPECT_TRUE(m_output.m_messages.empty());

    // Nothing for the template itself, for modules and chassis, or in the fast mode.
    const struct
    {
        const char* pszName;
        std::string text;
        const char* pszFile;
        int nMode;
    } none[] = {
        {"template", adapter, "rackopt/00F3000C00300101.eds", CAnalyzeEDS::EN_MODE_FULL},
        {"module", std::string(kFile) + kDeviceSection + "[Modular]\nWidth = 1;\n", "00F3000C00300101.eds",
            CAnalyzeEDS::EN_MODE_FULL},
        {"chassis", std::string(kFile) + kDeviceSection + "[Modular]\nWidth = 4;\nDefineSlotsInRack = 1;\n",
            "00F3000C00300101.eds", CAnalyzeEDS::EN_MODE_FULL},
        {"fast", adapter, "00F3000C00300101.eds", CAnalyzeEDS::EN_MODE_FAST},
        {"not listed", adapter, "00F3000C00310101.eds", CAnalyzeEDS::EN_MODE_FULL},
    };
    // None of these cases gets the added connection or assembly.
    for (const auto& c : none) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(Analyse(c.text, c.pszFile, c.nMode)) << m_strError;
        EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\243_Adapter_RackAdapter_Connection1"), nullptr);
        EXPECT_EQ(m_root._GetAt("Assembly\\243_RackAdapter_Assem1"), nullptr);
    }

    // The template is analysed on its own: a listed adapter keeps its own required-key check.
    EXPECT_FALSE(Analyse(std::string(kFile) + "[Device]\nVendCode = 1;\nVendName = \"v\";\nProdType = 12;\n"
                                              "ProdTypeStr = \"t\";\nProdCode = 1;\nMajRev = 1;\nMinRev = 1;\n" +
                             kEip,
        "00F3000C00300101.eds"));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"Error: the required key PRODNAME of the EDS file 00F3000C00300101.eds is not found.\n", 0}}));
    EXPECT_NE(m_root._GetAt("CONNECTIONMANAGER\\243_Adapter_RackAdapter_Connection1"), nullptr);
}

TEST_F(RackOptimisationTest, AMissingTemplateOrListIsReported)
{
    ST_EDS_SERVICES services = GetEdsServices();
    // Points the EDS library path at the scratch folder, so the template cannot be opened: the
    // open failure and the rack optimisation error are logged, yet Run succeeds and nothing is
    // added.
    services.strEdsLibraryPath = (m_tmp.File("") + "/").c_str();
    SetEdsServices(services);
    const std::string adapter = std::string(kFile) + kDeviceSection + kEip;
    EXPECT_TRUE(Analyse(adapter, "00F3000C00300101.eds"));
    ASSERT_EQ(m_output.m_messages.size(), 2u);
    EXPECT_EQ(m_output.m_messages[0].first.rfind("impossible to open", 0), 0u);
    EXPECT_EQ(m_output.m_messages[1], std::make_pair(std::string("Error during testing or adding rack optimization.\n"), 0));
    EXPECT_EQ(m_root._GetAt("CONNECTIONMANAGER\\243_Adapter_RackAdapter_Connection1"), nullptr);
}

} // namespace
