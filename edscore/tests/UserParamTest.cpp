// The EDS parameter classes: registration by title, profiles, persistence,
// and each class's reading of its EDS entry.
#include "EdsTestSupport.h"

#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamProx.h"
#include "edscore/UserParamRack.h"
#include "edscore/UserParamString.h"
#include "edscore/UserParamVariant.h"
#include "edscore/UserResource.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include "platform/Format.h"

#include <clocale>
#include <cstdlib>
#include <initializer_list>

namespace {

// An entry's field list: "Param", "1", "=", then the fields.
CStringArray Fields(std::initializer_list<const char*> fields)
{
    // Fields puts the three header texts at indexes 0 to 2, so the first field passed sits at
    // index 3. With the usual twelve-field string entry, the default text therefore lands at index
    // 14.
    CStringArray a;
    a.Add("Param");
    a.Add("1");
    a.Add("=");
    for (const char* psz : fields)
        a.Add(psz);
    return a;
}

// Each byte becomes two uppercase hex digits, with a single space between bytes and none at either
// end. For example, {0x20, 0x04} gives "20 04", and an empty array gives "".
std::string Bytes(const CByteArray& arr)
{
    std::string s;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        s += CheckedFormat(i == 0 ? "%02X" : " %02X", static_cast<unsigned>(arr[i])).str();
    return s;
}

// Formats the parameter's current value rather than its default: GetData fills a local array,
// which is then formatted as above. pParam must not be null.
std::string Bytes(CAppParam* pParam)
{
    CByteArray arr;
    pParam->GetData(arr);
    return Bytes(arr);
}

// A French numeric locale made for the test (the machine need not have one).
class CFrenchNumbers
{
public:
    // IsOn stays false if the temporary directory is unusable or localedef fails. In that case
    // neither the environment nor the locale is touched.
    CFrenchNumbers()
    {
        if (!s_dir.IsValid())
            return;
        // The function-local static means localedef runs once per process, and later instances
        // reuse its result. Only exit status 0 counts as success, and its output is discarded.
        static const bool bMade = std::system(("localedef -i fr_FR -f UTF-8 " + s_dir.File("fr_FR.UTF-8")
                                                  + " >/dev/null 2>&1").c_str()) == 0;
        if (!bMade)
            return;
        // LOCPATH points the C library at the locale just compiled into s_dir. Only LC_NUMERIC is
        // switched, which changes the decimal separator used by number formatting and parsing.
        setenv("LOCPATH", s_dir.Path().c_str(), 1);
        m_bOn = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    }
    // Runs whether or not the constructor switched the locale. It puts LC_NUMERIC back to "C" and
    // removes LOCPATH, so later tests see the default numeric format.
    ~CFrenchNumbers()
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool IsOn() const { return m_bOn; }

private:
    // Shared by every instance, so the compiled locale stays on disk for the whole run.
    static CTempDir s_dir;
    bool m_bOn = false;
};
CTempDir CFrenchNumbers::s_dir;

class UserParamTest : public EdsTest
{
};

// For each title, creation by alias must give the named class. Its profile must then carry the
// link text, an icon value named by the title, and "RO" and "EX" image variants distinct from the
// plain image. Titles with a null link must have an empty profile.
TEST_F(UserParamTest, EachTitleCreatesItsClassAndProfile)
{
    const struct {
        const char* pszTitle;
        const char* pszClass;
        const char* pszLink; // null: an empty profile
    } kClasses[] = {{"Param NumEIP", "CUserParamNumericEIP", "NumEIP"},
        {"Param EnumSingleEIP", "CUserParamEnumSingleEIP", "EnumSingle"},
        {"Param ParamString", "CUserParamString", "String"}, {"Param EDSPath", "CUserParamPath", "Array"},
        {"Param EDSVariant", "CUserParamVariant", nullptr}, {"Param Variant", "CUserParamRack", nullptr},
        {"Param ProxyElement", "CUserParamProx", nullptr}, {"Param Connection", "CUserParamConnection", nullptr},
        {"Param Assembly", "CUserParamAssembly", nullptr}};

    CAppResources resources;
    resources.Init();
    for (const auto& c : kClasses) {
        SCOPED_TRACE(c.pszTitle);
        CAppParam* pParam = nullptr;
        // GetRegisterClass writes the created object into pParam. The unique_ptr then owns it, so
        // it is deleted even when a later ASSERT leaves the loop early.
        ASSERT_TRUE(CAppDynamic::GetRegisterClass(pParam, CAppDynamic::GetClassByAlias(c.pszTitle, "")));
        std::unique_ptr<CAppParam> hold(pParam);
        EXPECT_EQ(pParam->GetClassName(), c.pszClass);

        CAppParamGroup* pProfile = nullptr;
        ASSERT_TRUE(resources.GetAt(c.pszClass, pProfile));
        if (c.pszLink == nullptr) {
            EXPECT_EQ(pProfile->GetCount(), 0u);
            continue;
        }
        CString strText;
        ASSERT_TRUE(resources.FindNameWithDefault(pProfile, "SYS_LINK_0", strText));
        EXPECT_EQ(strText, c.pszLink);
        CAppParamValue* pIcon = nullptr;
        ASSERT_TRUE(pProfile->GetAt("SYS_ICON_VALUE", pIcon));
        EXPECT_EQ(pIcon->GetName(nullptr), c.pszTitle);
        const UINT nNormal = resources.GetImageIndex(c.pszTitle, "");
        EXPECT_NE(resources.GetImageIndex(c.pszTitle, "RO"), nNormal);
        EXPECT_NE(resources.GetImageIndex(c.pszTitle, "EX"), nNormal);
    }

    // The name constructors.
    EXPECT_EQ(CUserParamNumericEIP("n").GetName(nullptr), "n");
    EXPECT_EQ(CUserParamEnumSingleEIP("e").GetName(nullptr), "e");
    EXPECT_EQ(CUserParamString("s").GetName(nullptr), "s");
    EXPECT_EQ(CUserParamPath("p").GetName(nullptr), "p");
    EXPECT_EQ(CUserParamVariant("v").GetName(nullptr), "v");
    EXPECT_EQ(CUserParamRack("r").GetName(nullptr), "r");
    EXPECT_EQ(CUserParamProx("x").GetName(nullptr), "x");
}

// A tree with one filled object of each class.
std::unique_ptr<CAppParamGroup> EveryClassTree()
{
    // The root key "SYS_ROOT" is the same key the XML load in the round-trip test asks for.
    auto pRoot = std::make_unique<CAppParamGroup>();
    pRoot->SetKey("SYS_ROOT");

    auto* pNumeric = pRoot->SetAt("Param1", new CUserParamNumericEIP());
    pNumeric->SetType(VT_R4);
    UINT nError = 0;
    // After the header, the numeric fields are read in this order: path size 6, the padded path,
    // descriptor 0x0044, type 0xCA, data size 4, then name, units and help, then the three limits.
    // Next come 3, 2, 5 and -7, which feed the scaling sum checked later, and the last "2" is the
    // decimal precision.
    CStringArray numeric = Fields({" ", "6", " 20 04 24 01 ", "0x0044", "0xCA", "4", "Speed", "rpm", "help", "1.5",
        "250.0", "12.5", "3", "2", "5", "-7", " ", " ", " ", " ", "2"});
    EXPECT_TRUE(pNumeric->ReadEdsFields(numeric, 0xCA, &nError));
    EXPECT_EQ(pNumeric->GetFloatDigits(), 4); // "250.0" has 5 characters

    auto* pEnum = pRoot->SetAt("Param2", new CUserParamEnumSingleEIP());
    pEnum->AddEntry(0, "Off");
    pEnum->AddEntry(1, "On");
    // A data size of 0 is turned into the type's own size, which is 2 for VT_UI2, as the later
    // checks expect.
    pEnum->SetEdsFields(0, 3, " 20 01 ", 0x10, VT_UI2);

    auto* pString = pRoot->SetAt("Param3", new CUserParamString());
    CString strError;
    // String fields: path size 2, path "20 01", descriptor 0, type 0xD0, data size 1, name, units,
    // help, minimum 2, maximum 6 and default "abc".
    CStringArray text = Fields({" ", "2", "20 01", "0", "0xD0", "1", "Label", " ", "h", "2", "6", "abc"});
    EXPECT_TRUE(pString->ReadEdsFields(text, strError));

    auto* pPath = pRoot->SetAt("Param4", new CUserParamPath());
    // The hex reader takes element size 1, minimum 2 and maximum 8. The default "20 04 24" becomes
    // three bytes, already above the minimum.
    CStringArray path = Fields({" ", "1", "20", "0", "0xDC", "1", "Path", " ", "h", "2", "8", "20 04 24"});
    EXPECT_TRUE(pPath->ReadEdsHexFields(path, strError));

    pRoot->SetAt("Var1", new CUserParamVariant("variant"));

    auto* pRack = pRoot->SetAt("Rack1", new CUserParamRack());
    // The rack list is built without Fields: its own three-text header, five numbers, three texts
    // and the slots 1, 3 and 5. The numbers 1, 12, 37, 2 and 1 reappear as hex 0001, 000C, 0025,
    // 02 and 01 in the EDS file name checked later.
    CStringArray rack;
    for (const char* psz : {"Rack", "1", "=", "1", "12", "37", "2", "1", "x", "y", "z", "1", "3", "5"})
        rack.Add(psz);
    EXPECT_TRUE(pRack->ReadEdsFields(rack, &nError));

    auto* pProx = pRoot->SetAt("ProxyParam1", new CUserParamProx());
    // The proxy element is given the same fourteen texts and must hand all of them back.
    EXPECT_TRUE(pProx->SetArrayFields(rack, &nError));
    return pRoot;
}

// bLoaded marks a tree read back from storage. Every member is expected to survive the trip except
// the float digits, as its comment notes.
void ExpectEveryMember(CAppParamGroup* pRoot, bool bLoaded)
{
    CUserParamNumericEIP* pNumeric = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Param1", pNumeric));
    EXPECT_EQ(pNumeric->GetPathSize(), 6);
    EXPECT_EQ(pNumeric->GetCIPPath(), "20 04 24 01");
    EXPECT_EQ(pNumeric->GetDescriptor(), 0x44);
    EXPECT_EQ(pNumeric->GetDataSize(), 4);
    EXPECT_EQ(pNumeric->GetEdsType(), 0xCAu);
    EXPECT_EQ(pNumeric->GetDecimalPrecision(), 2);
    EXPECT_EQ(pNumeric->GetFloatDigits(), bLoaded ? 10 : 4); // not stored: back to its default
    BOOL bDone = FALSE;
    CAppVariant v;
    v = 1.0f;
    // (1 - 7) * 3 * 5 / 2 = -45, REAL shown in exponent form with the precision's digits.
    EXPECT_EQ(pNumeric->FormatScaledValue(v, &bDone), "-4.50e+01");
    // bDone is expected to be TRUE whenever scaling was applied. Compare the unscaled cases in the
    // locale test, where it stays FALSE.
    EXPECT_TRUE(bDone);

    CUserParamEnumSingleEIP* pEnum = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Param2", pEnum));
    EXPECT_EQ(pEnum->GetDataSize(), 2);
    EXPECT_EQ(pEnum->GetPathSize(), 3);
    EXPECT_EQ(pEnum->GetCIPPath(), "20 01");
    EXPECT_EQ(pEnum->GetDescriptor(), 0x10);
    EXPECT_EQ(pEnum->GetVurType(), static_cast<UINT>(VT_UI2));
    EXPECT_EQ(pEnum->GetCount(), 2u);

    CUserParamString* pString = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Param3", pString));
    EXPECT_EQ(pString->GetPathSize(), 2);
    EXPECT_EQ(pString->GetCIPPath(), "20 01");
    EXPECT_EQ(pString->GetMinSize(), 2u);
    EXPECT_EQ(pString->GetMaxSize(), 6u);
    EXPECT_EQ(pString->GetDefaultText(), "abc");

    CUserParamPath* pPath = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Param4", pPath));
    EXPECT_EQ(pPath->GetPathSize(), 1);
    EXPECT_EQ(pPath->GetMinSize(), 2u);
    EXPECT_EQ(pPath->GetMaxSizePath(), 8u);
    EXPECT_EQ(Bytes(pPath->GetDefaultBytes()), "20 04 24");
    EXPECT_EQ(Bytes(pPath), "20 04 24");

    CUserParamVariant* pVariant = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Var1", pVariant));
    EXPECT_EQ(pVariant->GetName(nullptr), "variant");

    CUserParamRack* pRack = nullptr;
    ASSERT_TRUE(pRoot->GetAt("Rack1", pRack));
    EXPECT_EQ(pRack->GetEdsFileName(), "0001000C00250201.eds");
    ASSERT_EQ(pRack->GetLegalSlots().GetSize(), 3);
    EXPECT_EQ(pRack->GetLegalSlots()[2], 5u);

    CUserParamProx* pProx = nullptr;
    ASSERT_TRUE(pRoot->GetAt("ProxyParam1", pProx));
    // Putting "stale" in first shows that GetArrayFields replaces the array's contents: the result
    // has 14 entries, not 15.
    CStringArray back;
    back.Add("stale");
    pProx->GetArrayFields(back);
    ASSERT_EQ(back.GetSize(), 14);
    EXPECT_EQ(back[0], "Rack");
    EXPECT_EQ(back[2], "=");
    EXPECT_EQ(back[13], "5");
}

TEST_F(UserParamTest, BinaryAndXmlRoundTripsKeepEveryMember)
{
    std::unique_ptr<CAppParamGroup> pRoot = EveryClassTree();
    ExpectEveryMember(pRoot.get(), false);
    m_output.m_messages.clear();

    // Binary: loaded and saved again, byte for byte the same.
    const CString strFirst(m_tmp.File("first.bin").c_str());
    const CString strSecond(m_tmp.File("second.bin").c_str());
    CAppStreamBin::Save(pRoot.get(), strFirst, nullptr);
    std::unique_ptr<CAppParamGroup> pBin(CAppStreamBin::Load(strFirst));
    ASSERT_NE(pBin, nullptr);
    ExpectEveryMember(pBin.get(), true);
    CAppStreamBin::Save(pBin.get(), strSecond, nullptr);
    // Both files are read as text and compared, so any member written differently on the second
    // save shows up here.
    EXPECT_EQ(CTempDir::ReadText(strSecond.str()), CTempDir::ReadText(strFirst.str()));

    // XML: the same, through each class's title.
    const CString strOldPath = CAppToolsXML::GetPath();
    const CString strOldSchema = CAppToolsXML::GetSchemaPath();
    CAppToolsXML::SetPath((m_tmp.Path().string() + "/").c_str());
    CAppToolsXML::SetSchemaPath((m_tmp.Path().string() + "/").c_str());
    // Save and Load run against this one-line schema placed in the temporary directory.
    Write("EIP-schDescription.xdr", "<Schema name=\"Description\"/>\n");
    std::unique_ptr<CAppParamGroup> pXml;
    // The catch turns a thrown CAppException into a test failure, so the path restore below still
    // runs in that case.
    try {
        ASSERT_TRUE(CAppStreamXML::Save("First", pRoot.get()));
        pXml.reset(CAppStreamXML::Load("First", nullptr, "SYS_ROOT"));
        ASSERT_NE(pXml, nullptr);
        ASSERT_TRUE(CAppStreamXML::Save("Second", pXml.get()));
    } catch (const CAppException& e) {
        ADD_FAILURE() << static_cast<const char*>(e.GetMessage());
    }
    CAppToolsXML::SetPath(strOldPath);
    CAppToolsXML::SetSchemaPath(strOldSchema);
    ASSERT_NE(pXml, nullptr);
    ExpectEveryMember(pXml.get(), true);
    const std::string strXml = CTempDir::ReadText(m_tmp.File("First.xml"));
    EXPECT_EQ(CTempDir::ReadText(m_tmp.File("Second.xml")), strXml);
    // The saved XML must name the class by its title in upper case and contain the scaling offset
    // member and the rack's VendorID. On failure, the whole text is printed.
    EXPECT_NE(strXml.find("PARAM NUMEIP"), std::string::npos) << strXml;
    EXPECT_NE(strXml.find("m_nScalingOffset"), std::string::npos);
    EXPECT_NE(strXml.find("VendorID"), std::string::npos);
}

TEST_F(UserParamTest, NumericScalingShowsAndParsesAlikeUnderEveryLocale)
{
    // The same checks run first under "C" and then under the French locale, where the decimal
    // separator is a comma. Passing under both shows that the scaled text uses a point whatever
    // LC_NUMERIC says.
    auto check = [](const char* pszLocale) {
        SCOPED_TRACE(pszLocale);
        BOOL bDone = FALSE;
        CAppVariant v;

        // Factors 1, descriptor 0x0044, precision 2: 1234 shows 12.34 and parses back.
        CUserParamNumericEIP a;
        a.SetType(VT_UI2);
        a.SetDescriptor(0x0044);
        // With factors of 1, offset 0 and precision 2, the raw 1234 is shown with two decimals
        // (12.34), and parsing reverses the step.
        a.SetScaling(1, 1, 1, 0, 2);
        v = static_cast<USHORT>(1234);
        EXPECT_EQ(a.FormatScaledValue(v, &bDone), "12.34");
        EXPECT_TRUE(bDone);
        CAppVariant vRaw;
        ASSERT_TRUE(a.ParseScaledValue("12.34", vRaw));
        EXPECT_EQ(vRaw.vt, VT_UI2);
        EXPECT_EQ(vRaw.uiVal, 1234);
        // The type cannot hold the raw value: refused, nothing written.
        vRaw = static_cast<USHORT>(7);
        // At precision 2, "700.00" would need a raw 70000, above USHORT's 65535, and "-0.05" would
        // need -5, below 0. Both are refused, and vRaw keeps its 7.
        EXPECT_FALSE(a.ParseScaledValue("700.00", vRaw));
        EXPECT_FALSE(a.ParseScaledValue("-0.05", vRaw));
        EXPECT_EQ(vRaw.uiVal, 7);

        // Offset -10, multiplier 2: INT 15 shows 10 and 10 parses back to 15; -5 stays -5.
        CUserParamNumericEIP b;
        b.SetType(VT_I2);
        b.SetDescriptor(0x0004);
        b.SetScaling(2, 1, 1, -10, 0);
        v = static_cast<SHORT>(15);
        // The raw value 15 with offset -10 and multiplier 2 gives (15 - 10) * 2 = 10. Parsing goes
        // back with 10 / 2 + 10 = 15.
        EXPECT_EQ(b.FormatScaledValue(v, &bDone), "10");
        ASSERT_TRUE(b.ParseScaledValue("10", vRaw));
        EXPECT_EQ(vRaw.vt, VT_I2);
        EXPECT_EQ(vRaw.iVal, 15);
        b.SetScaling(1, 1, 1, 0, 0);
        ASSERT_TRUE(b.ParseScaledValue("-5", vRaw));
        EXPECT_EQ(vRaw.iVal, -5);
        // With plain factors, 40000 is beyond SHORT's upper limit of 32767, so the parse fails.
        EXPECT_FALSE(b.ParseScaledValue("40000", vRaw));

        // A stored precision of 12 shows 9 digits and is 9 afterwards.
        CUserParamNumericEIP c;
        c.SetType(VT_I4);
        c.SetDescriptor(0x0044);
        c.SetScaling(1, 1, 1, 0, 12);
        v = static_cast<LONG>(1);
        EXPECT_EQ(c.FormatScaledValue(v, &bDone), "0.000000000");
        // The limit of 9 is written back into the stored precision, not applied only to this
        // output.
        EXPECT_EQ(c.GetDecimalPrecision(), 9);

        // Divider 0: no scaling, the library's text and bases.
        CUserParamNumericEIP d;
        d.SetType(VT_I4);
        d.SetDescriptor(0x0004);
        v = static_cast<LONG>(42);
        EXPECT_EQ(d.FormatScaledValue(v, &bDone), "42");
        // FALSE here means the library's own formatting was used and no scaling was applied.
        // Decimal is then the only base offered.
        EXPECT_FALSE(bDone);
        EXPECT_EQ(d.GetAllowedBases(nullptr), static_cast<UINT>(CAppTools::EN_BASE_DEC));

        // An unscaled REAL: exponent form with its float digits.
        CUserParamNumericEIP r;
        r.SetType(VT_R4);
        v = 1.5f;
        // With no descriptor or scaling set, the REAL is shown with 10 mantissa digits, the same
        // default a loaded tree returns to. Once scaling is set, it is shown with 6.
        EXPECT_EQ(r.FormatScaledValue(v, &bDone), "1.5000000000e+00");
        EXPECT_FALSE(bDone);
        r.SetDescriptor(0x0004);
        r.SetScaling(1, 1, 1, 0, 0);
        EXPECT_EQ(r.FormatScaledValue(v, &bDone), "1.500000e+00");
        ASSERT_TRUE(r.ParseScaledValue("2.25", vRaw));
        EXPECT_EQ(vRaw.vt, VT_R4);
        EXPECT_FLOAT_EQ(vRaw.fltVal, 2.25f);

        // Empty text and a leading minus pass, but "1,5" is rejected, even under the French locale
        // where a comma is the decimal separator.
        EXPECT_TRUE(CUserParamNumericEIP::IsScaledText("-12.5"));
        EXPECT_TRUE(CUserParamNumericEIP::IsScaledText(""));
        EXPECT_FALSE(CUserParamNumericEIP::IsScaledText("1,5"));
    };
    check("C");
    // The French locale is created only after the "C" run. Its destructor at the end of the test
    // restores "C".
    CFrenchNumbers french;
    ASSERT_TRUE(french.IsOn()) << "cannot make a French numeric locale (localedef of the locales package)";
    check("fr_FR.UTF-8");
}

TEST_F(UserParamTest, NumericReadsItsEdsFields)
{
    UINT nError = 0;
    // WORD: range 0..65535 whatever the fields say; data size 0 is the type's bytes.
    CUserParamNumericEIP word;
    word.SetType(VT_UI2);
    // A blank path size reads as 0 without error (nError stays 0), and the three limit texts do
    // not narrow the WORD range.
    CStringArray a = Fields({" ", " ", "", "0", "0xD2", "0", "W", " ", " ", "5", "6", "5"});
    ASSERT_TRUE(word.ReadEdsFields(a, 0xD2, &nError));
    EXPECT_EQ(static_cast<DWORD>(word.GetMinValue()), 0u);
    EXPECT_EQ(static_cast<DWORD>(word.GetMaxValue()), 65535u);
    EXPECT_EQ(word.GetDataSize(), 2);
    EXPECT_EQ(word.GetPathSize(), 0);
    EXPECT_EQ(nError, 0u);

    // A scaling descriptor on an entry that stops at the default: the missing
    // fields read as empty (11065), never past the list.
    CUserParamNumericEIP shortEntry;
    // The list ends with the default at index 14, so a descriptor that asks for scaling finds
    // those fields missing.
    CStringArray b = Fields({" ", " ", "", "0x0004", "0xC7", "2", "S", " ", " ", "0", "10", "5"});
    EXPECT_FALSE(shortEntry.ReadEdsFields(b, 0xC7, &nError));
    EXPECT_EQ(nError, static_cast<UINT>(IDS_NUMBER_EMPTY));

    // REAL: float digits from the longest limit text; none gives 65535, shown as 80.
    CUserParamNumericEIP real;
    real.SetType(VT_R4);
    CStringArray c = Fields({" ", " ", "", "0", "0xCA", "4", "R", " ", " ", "", "", ""});
    ASSERT_TRUE(real.ReadEdsFields(c, 0xCA, &nError));
    EXPECT_EQ(real.GetFloatDigits(), 65535);
    CAppVariant v;
    v = 1.0f;
    EXPECT_EQ(real.FormatScaledValue(v, nullptr).GetLength(), 86); // "1." + 80 digits + "e+00"
    // The 65535 is cut to 80 while formatting, and that 80 is stored back as the float digits.
    EXPECT_EQ(real.GetFloatDigits(), 80);

    // A bad path size stops at once.
    CUserParamNumericEIP bad;
    CStringArray d = Fields({" ", "x", "", "0"});
    // nError is reset first, so the format error seen afterwards must come from this call.
    nError = 0;
    EXPECT_FALSE(bad.ReadEdsFields(d, 0xC7, &nError));
    EXPECT_EQ(nError, static_cast<UINT>(IDS_NUMBER_FORMAT));
}

TEST_F(UserParamTest, StringPadsAndCutsItsDefault)
{
    const struct {
        const char* pszMin;
        const char* pszMax;
        const char* pszDefault;
        const char* pszExpected;
        DWORD dwMin;
        DWORD dwMax;
    } kCases[] = {
        {"4", "8", "ab", "ab00", 4, 8},
        {"4", "8", "abcdefghij", "abcdefgh", 4, 8},
        {"6", "3", "a", "a00", 6, 3},     // padded no further than the maximum
        {"x", "y", "abc", "abc", 0, 0xFFFFFFFF},
        {"0xFFFFFFFF", "0xFFFFFFFF", "a", nullptr, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszDefault);
        CUserParamString param;
        CString strError;
        CStringArray a = Fields({" ", " ", "", "0", "0xD0", "1", "N", " ", "H", c.pszMin, c.pszMax, c.pszDefault});
        ASSERT_TRUE(param.ReadEdsFields(a, strError));
        EXPECT_EQ(param.GetMinSize(), c.dwMin);
        EXPECT_EQ(param.GetMaxSize(), c.dwMax);
        CString strValue;
        param.GetValue(strValue);
        if (c.pszExpected != nullptr) {
            EXPECT_EQ(strValue, c.pszExpected);
        } else {
            // A minimum of 0xFFFFFFFF is not padded out in full. The value stops at MAX_PADDING
            // characters.
            EXPECT_EQ(strValue.GetLength(), static_cast<int>(CUserParamString::MAX_PADDING));
        }
        EXPECT_EQ(param.GetDefaultText(), strValue);
        // The padded or cut default is also written back into the field list, at index 14.
        EXPECT_EQ(a[14], strValue);
        EXPECT_EQ(param.GetName(nullptr), "N");
        EXPECT_EQ(param.GetHelp(), "H");
    }
    CUserParamString bad;
    CString strError;
    CStringArray b = Fields({" ", "z"});
    // Reading stops at the first field it cannot convert, and the message names that field. The
    // text after "z" and "q" is never needed.
    EXPECT_FALSE(bad.ReadEdsFields(b, strError));
    EXPECT_EQ(strError, "Param Param1: cannot convert field Link path size in a DWORD.");
    CStringArray c = Fields({" ", " ", "", "q"});
    EXPECT_FALSE(bad.ReadEdsFields(c, strError));
    EXPECT_EQ(strError, "Param Param1: cannot convert field Descriptor in a DWORD.");
}

TEST_F(UserParamTest, PathReadsBytesByDataType)
{
    const struct {
        const char* pszType;
        const char* pszDefault;
        const char* pszBytes;
        DWORD dwSize;
    } kCases[] = {
        {"0xC5", "-1", "FF FF FF FF FF FF FF FF", 8},
        {"0xC9", "16", "10 00 00 00 00 00 00 00", 8},
        {"0xCB", "1.5", "00 00 00 00 00 00 F8 3F", 8},
        {"0xDB", "1000", "E8 03 00 00", 4},
        {"0xDB", "soon", "00 00 00 00", 4},
        {"0xD8", "-2", "FE FF", 2},
        {"0xDD", "0x1234", "34 12", 2},
        {"0xCF", "77", "00 00 00 00 00 00", 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pszType) + " " + c.pszDefault);
        CUserParamPath param;
        CString strError;
        CStringArray a = Fields({" ", " ", "", "0", c.pszType, "1", "N", " ", " ", "0", "0", c.pszDefault});
        ASSERT_TRUE(param.ReadEdsFields(a, strError));
        EXPECT_EQ(Bytes(&param), c.pszBytes);
        EXPECT_EQ(Bytes(param.GetDefaultBytes()), c.pszBytes);
        EXPECT_EQ(param.GetMinSize(), c.dwSize);
        EXPECT_EQ(param.GetMaxSizePath(), c.dwSize);
    }
    // SHORT_STRING: sizes from the counts, no value.
    CUserParamPath str;
    CString strError;
    CStringArray s = Fields({" ", " ", "", "0", "0xDA", "1", "N", " ", " ", "1", "32", "abc"});
    // For this type the limits come from the count fields (1 and 32), and the default text yields
    // no bytes.
    ASSERT_TRUE(str.ReadEdsFields(s, strError));
    EXPECT_EQ(str.GetMinSize(), 1u);
    EXPECT_EQ(str.GetMaxSizePath(), 32u);
    EXPECT_EQ(Bytes(&str), "");
    // Unknown type: nothing changes after the common fields; a bad type fails without a text.
    CUserParamPath other;
    CStringArray u = Fields({" ", " ", "", "0", "0x99", "1", "N", " ", " ", "1", "32", "abc"});
    EXPECT_TRUE(other.ReadEdsFields(u, strError));
    // An unknown type keeps the maximum at 0xFFFFFFFF and still reports success.
    EXPECT_EQ(other.GetMaxSizePath(), 0xFFFFFFFFu);
    strError = "untouched";
    CStringArray t = Fields({" ", " ", "", "0", "0xZZ"});
    // An unreadable type fails without writing any text into strError.
    EXPECT_FALSE(other.ReadEdsFields(t, strError));
    EXPECT_EQ(strError, "untouched");
}

TEST_F(UserParamTest, PathReadsHexadecimalDefaults)
{
    std::string big;
    // The 300 bytes run 00 to FF and then wrap to 00 to 2B, so a default longer than 256 bytes
    // must come through whole.
    for (int i = 0; i < 300; ++i)
        big += CheckedFormat(i == 0 ? "%02X" : " %02X", static_cast<unsigned>(i & 0xFF)).str();
    const struct {
        const char* pszSize;
        const char* pszMin;
        const char* pszDefault;
        bool bWarning;
        const char* pszBytes; // null: checked apart
        DWORD dwMin;
    } kCases[] = {
        {"1", "0", "01 02 03 04", false, "01 02 03 04", 0},
        {"1", "0", "0102 03", true, "01 02 03", 0},
        {"x", "4", "AA", false, "AA", 0},           // no element size: 1 byte, minimum 0
        {"1", "4", "AA", false, "AA 00 00 00", 4},   // completed with zero bytes
        {"2", "0xFFFFFFFF", "AA", false, nullptr, 0xFFFFFFFE},
        {"1", "0", big.c_str(), false, big.c_str(), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pszDefault).substr(0, 20));
        // The messages are cleared for each case, so the count below belongs to that case alone.
        m_output.m_messages.clear();
        CUserParamPath param;
        CString strError;
        CStringArray a = Fields({" ", " ", "", "0", "0xDC", c.pszSize, "N", " ", " ", c.pszMin, " ", c.pszDefault});
        ASSERT_TRUE(param.ReadEdsHexFields(a, strError));
        EXPECT_EQ(param.GetMinSize(), c.dwMin);
        if (c.pszBytes != nullptr)
            EXPECT_EQ(Bytes(&param), c.pszBytes);
        else
            EXPECT_EQ(Bytes(param.GetDefaultBytes()).size(), CUserParamPath::MAX_COMPLETION * 3 - 1);
        ASSERT_EQ(m_output.m_messages.size(), c.bWarning ? 1u : 0u);
        if (c.bWarning) {
            EXPECT_EQ(m_output.m_messages[0].first, "The path 0102 03 has an unexpected format. Expected format is two "
                                                    "adjacent hexadecimal characters separated by a space.");
            EXPECT_EQ(m_output.m_messages[0].second, 1);
        }
    }
}

TEST_F(UserParamTest, RackAndProxyElement)
{
    auto rack = [](std::initializer_list<const char*> texts) {
        CStringArray a;
        for (const char* psz : texts)
            a.Add(psz);
        return a;
    };
    CAppParamGroup group;
    auto* pRack = group.SetAt("Rack7", new CUserParamRack());
    UINT nError = 0;
    CStringArray eleven = rack({"Rack", "7", "=", "1", "12", "37", "2", "1", "a", "b", "c"});
    // With eleven texts there are no slot fields, so the legal-slot list is empty. The name is the
    // key given to SetAt.
    ASSERT_TRUE(pRack->ReadEdsFields(eleven, &nError));
    EXPECT_EQ(pRack->GetLegalSlots().GetSize(), 0);
    EXPECT_EQ(pRack->GetName(nullptr), "Rack7");
    EXPECT_EQ(pRack->GetEdsFileName(), "0001000C00250201.eds");
    // Three slot texts give three slots. "0x10001" is read as hex and keeps only its low 16 bits:
    // 0x10001 becomes 0x0001, so the first slot is 1.
    CStringArray fourteen = rack({"Rack", "7", "=", "1", "12", "37", "2", "1", "a", "b", "c", "0x10001", "2", "3"});
    ASSERT_TRUE(pRack->ReadEdsFields(fourteen, &nError));
    ASSERT_EQ(pRack->GetLegalSlots().GetSize(), 3);
    EXPECT_EQ(pRack->GetLegalSlots()[0], 1u); // kept as 16 bits
    // Shorter than 8 texts: the missing fields are empty, never read past the list.
    CUserParamRack shortRack;
    CStringArray seven = rack({"Rack", "7", "=", "1", "12", "37", "2"});
    EXPECT_FALSE(shortRack.ReadEdsFields(seven, &nError));
    EXPECT_EQ(nError, static_cast<UINT>(IDS_NUMBER_EMPTY));
    CStringArray bad = rack({"Rack", "7", "=", "1", "12", "37", "2", "1", "a", "b", "c", "zz"});
    // The same object is reused. A slot text that is not a number fails with a format error.
    EXPECT_FALSE(shortRack.ReadEdsFields(bad, &nError));
    EXPECT_EQ(nError, static_cast<UINT>(IDS_NUMBER_FORMAT));

    CUserParamProx prox;
    // Given a null error pointer, the proxy still takes the list. It hands back all fourteen texts
    // in order, and its origin array stays empty.
    EXPECT_TRUE(prox.SetArrayFields(fourteen, nullptr));
    CStringArray back;
    prox.GetArrayFields(back);
    ASSERT_EQ(back.GetSize(), fourteen.GetSize());
    for (INT_PTR i = 0; i < back.GetSize(); ++i)
        EXPECT_EQ(back[i], fourteen[i]);
    EXPECT_EQ(prox.GetArrayOrigin().GetSize(), 0);
}

TEST_F(UserParamTest, EnumerationTakesItsEdsFields)
{
    CUserParamEnumSingleEIP fresh;
    // A new enumeration starts as VT_UI4 with data size 0, until SetEdsFields supplies the type.
    EXPECT_EQ(fresh.GetVurType(), static_cast<UINT>(VT_UI4));
    EXPECT_EQ(fresh.GetDataSize(), 0);
    fresh.SetEdsFields(0, 1, "  20 01 ", 4, VT_UI2);
    EXPECT_EQ(fresh.GetDataSize(), 2);
    EXPECT_EQ(fresh.GetCIPPath(), "20 01");
    // Blanks at either end alone go too; those inside stay.
    for (const char* pszPath : {"20 01\t", "\n20 01", " 20 01", "20 01"}) {
        fresh.SetEdsFields(0, 1, pszPath, 4, VT_UI2);
        EXPECT_EQ(fresh.GetCIPPath(), "20 01") << pszPath;
    }
    fresh.SetEdsFields(0, 1, "20  01", 4, VT_UI2);
    EXPECT_EQ(fresh.GetCIPPath(), "20  01");
    fresh.SetEdsFields(3, 1, "", 4, VT_UI2);
    // A nonzero data size is kept as given, even when it differs from the 2 bytes of VT_UI2.
    EXPECT_EQ(fresh.GetDataSize(), 3);
}

} // namespace
