// The parameter error report, EDS references, bit sequences, sizes and the
// Boolean conversion.
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamString.h"

#include "vantor/AppParamValue.h"

#include <memory>

namespace {

// Builds a channel tree in which DEV and MOD each hold a KEY_INF_FILE_NAME value, so reports from
// below them are prefixed with that file and the group's name. GENERAL sits directly under the
// channel with no such ancestor.
class ToolEIPTest : public EdsTest
{
protected:
    // Channel \ Dev (D.eds) \ Rack \ Mod (M.eds) \ Params \ Param1
    void SetUp() override
    {
        // The base SetUp runs first; m_output, used by the tests here, comes from EdsTest.
        EdsTest::SetUp();
        m_channel.SetKey("CHANNEL");
        m_pDevice = m_channel.SetAt("DEV", new CAppParamGroup("Dev"));
        m_pDevice->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue("D.eds");
        m_pDeviceParams = m_pDevice->SetAt("Params", new CAppParamGroup());
        auto* pRack = m_pDevice->SetAt("RACK", new CAppParamGroup());
        // The constructor text Mod is the name printed after the file in module reports.
        m_pModule = pRack->SetAt("MOD", new CAppParamGroup("Mod"));
        m_pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue("M.eds");
        m_pModuleParams = m_pModule->SetAt("Params", new CAppParamGroup());
        m_pModuleAssembly = m_pModule->SetAt("Assembly", new CAppParamGroup());
        m_pModuleParam = m_pModuleParams->SetAt("Param1", new CAppParamValue());
        m_pGeneral = m_channel.SetAt("GENERAL", new CAppParamValue());
    }

    CAppParamGroup m_channel;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pDeviceParams = nullptr;
    CAppParamGroup* m_pModule = nullptr;
    CAppParamGroup* m_pModuleParams = nullptr;
    CAppParamGroup* m_pModuleAssembly = nullptr;
    CAppParamValue* m_pModuleParam = nullptr;
    CAppParamValue* m_pGeneral = nullptr;
};

TEST_F(ToolEIPTest, ParamErrorNamesTheNearestDeviceOrModule)
{
    // This call returns 1, and each message keeps the level passed in.
    EXPECT_EQ(ReportParamError("text", 0, m_pDevice), 1);
    ReportParamError("deep", 1, m_pModuleParam);
    ReportParamError("bare", 2, m_pGeneral);
    ReportParamError("null", 1, nullptr);
    ReportParamError("device level", 0, m_pDeviceParams);
    // Param1 takes M.eds and Mod from MOD, its nearest holder of a file name, not from DEV above
    // it. GENERAL and null get the bare text.
    EXPECT_EQ(m_output.m_messages, (std::vector<std::pair<std::string, int>>{{"File D.eds. Dev. text", 0},
                                       {"File M.eds. Mod. deep", 1}, {"bare", 2}, {"null", 1},
                                       {"File D.eds. Dev. device level", 0}}));
}

TEST_F(ToolEIPTest, ReferenceKindsAndTheirSections)
{
    // Leading blanks and letter case do not change the kind: " assem3 " is 3 and "PARAMASSEM" is 2
    // like a Param text. A path of hex pairs is 4, a 0x number 1, the empty text 0, and the four
    // keywords 5 to 8.
    const std::pair<const char*, int> kKinds[] = {{"Param12", 2}, {" assem3 ", 3}, {"20 04", 4}, {"0x0001", 1},
        {"", 0}, {"PARAMASSEM", 2}, {"Variant2", 5}, {"ExternalID", 6}, {"SlotMask", 7}, {"RackSize", 8}};
    // The streamed text names the failing row.
    for (const auto& [text, kind] : kKinds)
        EXPECT_EQ(GetMemberRefKind(text), kind) << text;

    // A module's assembly member "ProxyAssem1" is "ProxiedAssem1" in the module's own Assembly group.
    auto* pOwner = m_pModuleAssembly->SetAt("Assem1", new CAppParamValue());
    CString strRef = "ProxyAssem1";
    // The reference is rewritten in place from ProxyAssem1 to ProxiedAssem1, and the module's own
    // Assembly group is returned.
    EXPECT_EQ(FindEdsReference(0, "Assembly", strRef, pOwner, m_pModule, m_pDevice), m_pModuleAssembly);
    EXPECT_EQ(strRef, "ProxiedAssem1");
    // An owner from a proxy entry: origin 0x80 looks in the adapter's section, none without adapter data.
    auto* pProxied = m_pModuleAssembly->SetAt("ProxiedAssem2", new CAppParamValue());
    strRef = "Param3";
    // With origin 0x80 the lookup goes to the device's Params and finds nothing without a device;
    // origin 0 stays in the module.
    EXPECT_EQ(FindEdsReference(0x80, "Params", strRef, pProxied, m_pModule, m_pDevice), m_pDeviceParams);
    EXPECT_EQ(FindEdsReference(0x80, "Params", strRef, pProxied, m_pModule, nullptr), nullptr);
    EXPECT_EQ(FindEdsReference(0x00, "Params", strRef, pProxied, m_pModule, m_pDevice), m_pModuleParams);
    // An ordinary member: the section of the same node; no owner, no section: none.
    EXPECT_EQ(FindEdsReference(0, "Params", strRef, pOwner, nullptr, nullptr), m_pModuleParams);
    // No owner, or a section the node lacks, gives null.
    EXPECT_EQ(FindEdsReference(0, "Params", strRef, nullptr, m_pModule, m_pDevice), nullptr);
    EXPECT_EQ(FindEdsReference(0, "Connections", strRef, pOwner, m_pModule, m_pDevice), nullptr);
}

// Copies the bits into a vector so that EXPECT_EQ can compare and print them.
std::vector<int> BitList(const CByteArray& arr)
{
    std::vector<int> bits;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        bits.push_back(arr[i]);
    return bits;
}

TEST_F(ToolEIPTest, ValuesAsBitSequences)
{
    CUserParamEnumSingleEIP enumeration;
    enumeration.AddEntry(0x1A2, "x");
    enumeration.SetValue(static_cast<DWORD>(0x1A2));
    enumeration.SetEdsFields(1, 0, "", 0, VT_UI4);
    CByteArray bits;
    bits.Add(1); // earlier bits stay in front
    AppendParamConfigData(&enumeration, bits);
    // The eight bits after the leading 1 are 0xA2, the low byte of 0x1A2, least significant bit
    // first: 0,1,0,0,0,1,0,1. The 0x100 bit is not written.
    EXPECT_EQ(BitList(bits), (std::vector<int>{1, 0, 1, 0, 0, 0, 1, 0, 1}));

    CUserParamString text;
    text.SetValue("AB");
    bits.RemoveAll();
    AppendParamConfigData(&text, bits);
    // Each character gives its 8 bits least significant first, in text order. A is 0x41, giving
    // 1,0,0,0,0,0,1,0, then B is 0x42, giving 0,1,0,0,0,0,1,0.
    EXPECT_EQ(BitList(bits), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0}));

    // A double gives 32 bits of its unsigned conversion; a float its own bits.
    bits.RemoveAll();
    CAppVariant v;
    v = 5.0;
    AppendValueBits(v, bits);
    ASSERT_EQ(bits.GetSize(), 32);
    // 5 is binary 101, so bits 0 and 2 are set.
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[2], 1);
    bits.RemoveAll();
    v = 1.0f; // 0x3F800000
    AppendValueBits(v, bits);
    ULONGLONG ull = 0;
    // BitsToNumber rebuilds the value from bits given least significant first, recovering the
    // float's own pattern.
    BitsToNumber(ull, bits);
    EXPECT_EQ(ull, 0x3F800000u);

    CByteArray forty;
    forty.SetSize(40);
    forty[35] = 1;
    ull = 1;
    // The starting 1 survives and bit 35 is added, so the bits are combined with the existing
    // value instead of replacing it.
    BitsToNumber(ull, forty);
    EXPECT_EQ(ull, (1ull << 35) + 1);
    CByteArray seventy;
    seventy.SetSize(70);
    seventy[63] = 1;
    seventy[69] = 1;
    ull = 0;
    BitsToNumber(ull, seventy);
    // BitsToNumber cuts its array to 64 entries, so bit 69 is lost and only bit 63 remains.
    EXPECT_EQ(seventy.GetSize(), 64);
    EXPECT_EQ(ull, 1ull << 63);

    // Preset to 9 so that each call must write the format.
    UINT nFormat = 9;
    // 1 bit gives format 0, 8 gives 1, 16 gives 2 and 32 gives 3; 12 bits also gives 1.
    const std::pair<BYTE, UINT> kFormats[] = {{1, 0}, {8, 1}, {16, 2}, {32, 3}, {12, 1}};
    for (const auto& [size, format] : kFormats) {
        EXPECT_TRUE(GetItemFormatFromBits(0, nFormat, size));
        EXPECT_EQ(nFormat, format);
    }
    // A first argument of 4 gives format 4 for 32 bits where 0 gave 3.
    GetItemFormatFromBits(4, nFormat, 32);
    EXPECT_EQ(nFormat, 4u);
}

TEST_F(ToolEIPTest, SizesTypesAndDescriptorWarnings)
{
    auto* pText = m_pModuleParams->SetAt("Param2", new CUserParamString());
    pText->SetValue("ABCD");
    DWORD dwBits = 0;
    // A string's size is its character count: 4 bytes, so 32 bits.
    EXPECT_EQ(GetEipParamDataSize(pText), 4u);
    EXPECT_TRUE(GetParamBitSize(pText, dwBits));
    EXPECT_EQ(dwBits, 32u);
    EXPECT_EQ(GetEipParamDataType(pText), static_cast<DWORD>(VT_BSTR));

    CUserParamNumericEIP numeric;
    numeric.SetType(VT_I2);
    // VT_I2 gives 16 bits.
    EXPECT_TRUE(GetParamBitSize(&numeric, dwBits));
    EXPECT_EQ(dwBits, 16u);
    EXPECT_EQ(GetEipParamDataType(&numeric), static_cast<DWORD>(VT_I2));

    CUserParamPath path;
    const BYTE bytes[] = {1, 2, 3};
    path.SetData(bytes, 3);
    // A path's size is its byte count, 3 bytes and 24 bits, typed VT_UI1.
    EXPECT_EQ(GetEipParamDataSize(&path), 3u);
    EXPECT_TRUE(GetParamBitSize(&path, dwBits));
    EXPECT_EQ(dwBits, 24u);
    EXPECT_EQ(GetEipParamDataType(&path), static_cast<DWORD>(VT_UI1));

    // A class without a size (a group of the module) is reported against its module.
    auto* pGroup = m_pModuleParams->SetAt("Assem9", new CAppParamGroup());
    // A group has no size, so the calls give false, 0 bytes and VT_UI4. One level-0 report carries
    // the module's file, since Assem9 lies under MOD.
    EXPECT_FALSE(GetParamBitSize(pGroup, dwBits));
    EXPECT_EQ(GetEipParamDataSize(pGroup), 0u);
    EXPECT_EQ(GetEipParamDataType(pGroup), static_cast<DWORD>(VT_UI4));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0], std::make_pair(std::string("File M.eds. Mod. Cannot get size from parameter Assem9.\n"), 0));

    m_output.m_messages.clear();
    // Of the five bits only 3 and 10 produce warnings, each at level 1 and naming the parameter's
    // key.
    ReportDescriptorWarnings(0xC00C | 0x0400, pText); // bits 2, 3, 10, 14, 15
    EXPECT_EQ(m_output.m_messages,
        (std::vector<std::pair<std::string, int>>{
            {"File M.eds. Mod. The field \"supports scaling links\" bit 3 of the descriptor of the Param2 is not supported.", 1},
            {"File M.eds. Mod. The field \"indirect parameter reference\" bit 10 of the descriptor of the Param2 is not "
             "supported.",
                1}}));
}

TEST_F(ToolEIPTest, BooleanNumericsBecomeFalseTrueEnumerations)
{
    UINT nError = 0;
    // Each call stores a new numeric under the key with the given variant type and reads the same
    // EDS tokens with the given type code. The later check expects the path as "20 01", without
    // its blanks.
    auto add = [&](const char* pszKey, DWORD dwType, UINT nVt) {
        auto* p = m_pModuleParams->SetAt(pszKey, new CUserParamNumericEIP());
        p->SetType(nVt);
        CStringArray a;
        for (const char* psz : {"Param", "9", "=", " ", "2", " 20 01 ", "0", "", "1"})
            a.Add(psz);
        p->ReadEdsFields(a, dwType, &nError);
        return p;
    };
    // Name, help, the read-only flag and value 1 are set so that the checks below can find them
    // carried into the enumeration.
    auto* pBool = add("Param5", 0xC1, VT_UI1);
    pBool->SetName("Run");
    pBool->SetHelp("Runs");
    pBool->ModifyFlags(0, CAppParam::EN_FLAG_READ_ONLY);
    pBool->SetValue(static_cast<DWORD>(1));
    add("Param6", 0xC6, VT_UI1);
    add("Enum1", 0xC1, VT_UI1);
    add("Assem2", 4, VT_UI1);
    auto* pOld = add("Param7", 4, VT_UI1);
    (void)pOld;

    CString strError;
    // The error text is streamed only on failure.
    ASSERT_TRUE(ConvertBoolParams(m_pModuleParams, strError)) << strError.str();
    CUserParamEnumSingleEIP* pEnum = nullptr;
    // The typed GetAt serves as the class check: Param5 now holds an enumeration with the
    // numeric's key and fields.
    ASSERT_TRUE(m_pModuleParams->GetAt("Param5", pEnum));
    EXPECT_EQ(pEnum->GetKey(), "Param5");
    EXPECT_EQ(pEnum->GetName(nullptr), "Run");
    EXPECT_EQ(pEnum->GetHelp(), "Runs");
    EXPECT_EQ(pEnum->GetCIPPath(), "20 01");
    // Path size 2 is the two bytes of 20 01.
    EXPECT_EQ(pEnum->GetPathSize(), 2);
    EXPECT_EQ(pEnum->GetDataSize(), 1);
    EXPECT_EQ(pEnum->GetVurType(), static_cast<UINT>(VT_UI1));
    EXPECT_TRUE(pEnum->IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY));
    ASSERT_EQ(pEnum->GetCount(), 2u);
    DWORD dwValue = 0;
    CString strText;
    // Entry 0 is FALSE and entry 1 is TRUE; the value 1 is kept.
    pEnum->GetEntry(0, dwValue, strText);
    EXPECT_EQ(strText, "FALSE");
    pEnum->GetEntry(1, dwValue, strText);
    EXPECT_EQ(strText, "TRUE");
    DWORD dwCurrent = 0;
    pEnum->GetValue(dwCurrent);
    EXPECT_EQ(dwCurrent, 1u);
    EXPECT_TRUE(m_pModuleParams->GetAt("Param7", pEnum)); // the old BOOL code 4 too

    CUserParamNumericEIP* pNumeric = nullptr;
    // Type code 0xC6 stays numeric. So do Enum1 and Assem2, although their codes match Param5 and
    // Param7: the key matters as well as the code.
    EXPECT_TRUE(m_pModuleParams->GetAt("Param6", pNumeric));
    EXPECT_TRUE(m_pModuleParams->GetAt("Enum1", pNumeric));
    EXPECT_TRUE(m_pModuleParams->GetAt("Assem2", pNumeric));
    // A parameter of another class is left alone.
    EXPECT_TRUE(ConvertBoolParam(m_pModuleParam, m_pModuleParams, strError));
}

// The enumeration takes the numeric parameter's place, key and fields; one whose key
// the group does not hold is refused and leaves the parameter as it was, and one not
// the member under its key gives copies of its texts.
TEST_F(ToolEIPTest, AnEnumerationTakesTheNumericPlaceOrLeavesItWhole)
{
    // Each call makes a fresh numeric with the same name, help, path and value 1, so every check
    // can expect the same fields.
    auto numeric = [](const char* pszKey) {
        auto* p = new CUserParamNumericEIP();
        p->SetKey(pszKey);
        p->SetType(VT_UI2);
        p->SetName("Speed of the motor");
        p->SetHelp("The speed the motor runs at, in revolutions");
        CStringArray a;
        UINT nError = 0;
        for (const char* psz : {"Param", "1", "=", " ", "6", " 20 04 24 01 30 03 ", "0", "", "2"})
            a.Add(psz);
        p->ReadEdsFields(a, 0xC7, &nError);
        p->SetValue(static_cast<DWORD>(1));
        return p;
    };
    auto entries = [] {
        auto* p = new CUserParamEnumSingleEIP();
        p->AddEntry(0, "Off");
        p->AddEntry(1, "On");
        return p;
    };
    // Reads the path through whichever class the object now is, trimmed before comparing.
    auto expectFields = [](CAppParam* pParam, const char* pszKey) {
        SCOPED_TRACE(pszKey);
        CString strPath;
        if (auto* pNumeric = dynamic_cast<CUserParamNumericEIP*>(pParam))
            strPath = pNumeric->GetCIPPath();
        else if (auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(pParam))
            strPath = pEnum->GetCIPPath();
        EXPECT_EQ(pParam->GetKey(), pszKey);
        EXPECT_EQ(pParam->GetName(nullptr), "Speed of the motor");
        EXPECT_EQ(pParam->GetHelp(), "The speed the motor runs at, in revolutions");
        strPath.Trim();
        EXPECT_EQ(strPath, "20 04 24 01 30 03");
    };
    CString strError;
    m_pModuleParams->SetAt("Param11", numeric("Param11"));
    m_pModuleParams->SetAt("Param12", numeric("Param12"));
    CUserParamEnumSingleEIP* pEnum = entries();
    // Param11 is converted in place of the group's own member.
    ASSERT_TRUE(ConvertNumericToEnumParam(static_cast<CUserParamNumericEIP*>(m_pModuleParams->_GetAt("Param11")), pEnum,
        m_pModuleParams, strError));
    EXPECT_EQ(m_pModuleParams->_GetAt("Param11"), pEnum);
    // The enumeration is now the last key: the order Param11, Param12 becomes Param12, Param11.
    EXPECT_EQ(m_pModuleParams->GetKeyAt(m_pModuleParams->GetCount() - 1), "Param11");
    expectFields(pEnum, "Param11");
    DWORD dwValue = 0;
    pEnum->GetValue(dwValue);
    // The numeric value 1 carries over.
    EXPECT_EQ(dwValue, 1u);

    // Refused: the key is not the group's.
    std::unique_ptr<CUserParamNumericEIP> pStray(numeric("Param19"));
    std::unique_ptr<CUserParamEnumSingleEIP> pRefused(entries());
    // Param19 is not a key of the group, so the conversion fails with error text and changes
    // nothing.
    EXPECT_FALSE(ConvertNumericToEnumParam(pStray.get(), pRefused.get(), m_pModuleParams, strError));
    EXPECT_FALSE(strError.IsEmpty());
    expectFields(pStray.get(), "Param19");
    EXPECT_EQ(m_pModuleParams->_GetAt("Param19"), nullptr);

    // Another object under a key the group holds: the member goes, the object stays whole.
    pStray->SetKey("Param12");
    pEnum = entries();
    // The group's Param12 member is replaced; pStray keeps its own fields and the enumeration gets
    // copies.
    ASSERT_TRUE(ConvertNumericToEnumParam(pStray.get(), pEnum, m_pModuleParams, strError));
    EXPECT_EQ(m_pModuleParams->_GetAt("Param12"), pEnum);
    expectFields(pStray.get(), "Param12");
    expectFields(pEnum, "Param12");

    // A value outside the entries is reported under the key and name the enumeration took.
    auto* pOutside = numeric("Param13");
    pOutside->SetValue(static_cast<DWORD>(7));
    m_pModuleParams->SetAt("Param13", pOutside);
    // Cleared so that the single message left is this conversion's.
    m_output.m_messages.clear();
    // Value 7 is neither 0 nor 1, so one message names the value, the key and the name.
    ASSERT_TRUE(ConvertNumericToEnumParam(pOutside, entries(), m_pModuleParams, strError));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_NE(m_output.m_messages[0].first.find("The value 7 cannot be set in Param13 (Speed of the motor)"),
        std::string::npos)
        << m_output.m_messages[0].first;
}

} // namespace
