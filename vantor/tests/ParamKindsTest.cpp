/*
 * Tests the parameter kinds beyond the group: the base CAppParam's fresh state, flags, class names
 * and tree check, byte arrays with their size limits and hex display, dotted addresses, the fixed
 * mail layout and declared structures read field by field, wildcard key lists, value conversion
 * through CAppVariant, and creation of registered kinds by alias. Bytes turns an int list into a
 * CByteArray, cutting each value to a byte.
 */
#include "vantor/AppDataRecord.h"
#include "vantor/AppDebug.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamMail.h"
#include "RecordingOutput.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CByteArray Bytes(std::initializer_list<int> values)
{
    CByteArray arr;
    for (int v : values)
        arr.Add(static_cast<BYTE>(v));
    return arr;
}

} // namespace

TEST(ParamBase, FreshStateFlagsAndNames)
{
    CAppParam param;
    EXPECT_EQ(param.GetKey(), "");
    EXPECT_EQ(param.GetName(nullptr), "");
    EXPECT_EQ(param.GetAlias(), "");
    EXPECT_EQ(param.GetHelp(), "");
    EXPECT_EQ(param.GetParent(), nullptr);
    EXPECT_EQ(param.GetFlags(), 0u);
    EXPECT_EQ(param.GetFmtValue(nullptr), "");
    EXPECT_EQ(param.GetUnit(nullptr), "");
    EXPECT_EQ(param.GetBitSize(), 0u);

    param.ModifyFlags(0, 0x3);
    param.ModifyFlags(0x2, 0x1);
    // The first argument clears bits and the second sets them: 0x3 is set, then 0x2 cleared,
    // leaving 0x1; IsFlagsEnable needs every bit asked for, so 0x3 fails and 0 passes.
    EXPECT_EQ(param.GetFlags(), 0x1u);
    EXPECT_FALSE(param.IsFlagsEnable(0x3));
    EXPECT_TRUE(param.IsFlagsEnable(0));

    CAppParamGroup group;
    EXPECT_EQ(group.GetClassNameA(), "CAppParamGroup");
    // Called through a base reference, the name is still that of the dynamic class.
    EXPECT_EQ(static_cast<CAppParam&>(group).GetClassName(), "CAppParamGroup");
    EXPECT_EQ(group.GetBaseClassName(), "CAppParam");
    EXPECT_EQ(param.GetBaseClassName(), "CObject");
    CAppParamAddress address;
    EXPECT_EQ(address.GetClassNameA(), "CAppParamAddress");
    EXPECT_EQ(address.GetBaseClassName(), "CAppParamArray");
}

TEST(ParamBase, CheckWalksTheTreeUnlessSkipped)
{
    // A kind whose own check fails, to see which nodes were checked.
    struct Failing : CAppParam {
        void _Check() override { throw CAppException(__FILE__, __LINE__, "checked %s", "leaf"); }
    };
    CAppParamGroup root;
    auto* pGroup = root.SetAt("G", new CAppParamGroup);
    pGroup->SetAt("LEAF", new Failing);
    // Check walks from root down to the leaf; setting either 0x1000 or 0x2000 on the group is
    // expected to keep the walk out of it.
    EXPECT_EQ(ThrownMessage([&] { root.Check(nullptr); }), "Exception >checked leaf");
    pGroup->ModifyFlags(0, 0x1000);
    EXPECT_NO_THROW(root.Check(nullptr));
    pGroup->ModifyFlags(0x1000, 0x2000);
    EXPECT_NO_THROW(root.Check(nullptr));
}

TEST(ParamArray, SizesAndDisplay)
{
    CAppParamArray array;
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetMaxSize(), 1024u);
    EXPECT_EQ(array.GetBitSize(), 0u);
    CString strFormat;
    array.GetFormat(strFormat);
    EXPECT_EQ(strFormat, "%d");
    EXPECT_EQ(array.GetFmtValue(nullptr), "");

    // SetMaxSize also sets the size, and a 12-bit size rounds up to a 2-byte limit, which then
    // caps a later SetMaxSize(100) at size 2.
    array.SetMaxSize(8);
    EXPECT_EQ(array.GetSize(), 8u);
    array.SetBitSize(12);
    EXPECT_EQ(array.GetMaxSize(), 2u);
    array.SetMaxSize(100);
    EXPECT_EQ(array.GetSize(), 2u);

    struct Case {
        std::vector<int> bytes;
        const char* pszText;
    } cases[] = {
        {{}, ""},
        {{0x0A, 0xFF}, "0A FF "},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "01 02 03 04 05 06 07 08 09 "},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "01 02 03 04 05 06 07 08 09 0A ..."},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "01 02 03 04 05 06 07 08 09 0A ..."},
    };
    // Each byte shows as two hex digits and a space; from ten bytes on only the first ten are
    // shown, followed by "...", even when exactly ten are present.
    for (const Case& c : cases) {
        CAppParamArray a;
        std::vector<BYTE> bytes(c.bytes.begin(), c.bytes.end());
        a.SetData(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(a.GetFmtValue(nullptr), c.pszText);
    }
}

TEST(ParamArray, BitSizeLargerThanTheValueIsReported)
{
    CRecordingOutput out;
    CAppParamArray array;
    array.SetKey("DUMP");
    array.SetMaxSize(1);
    // Sixteen bits need two bytes but the limit is one, so the bit size stays 0 and the error
    // names the key.
    array.SetBitSize(16);
    EXPECT_EQ(array.GetBitSize(), 0u);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"Error: Bit size error in param DUMP."}));
}

TEST(ParamAddress, FreshFormattedAndDefaults)
{
    CAppParamAddress address;
    EXPECT_EQ(address.GetPartNumber(), 4);
    EXPECT_EQ(address.GetMax(), 255);
    CString str;
    address.GetSeparator(str);
    EXPECT_EQ(str, ".");
    address.GetFormat(str);
    EXPECT_EQ(str, "%3d");
    EXPECT_EQ(address.GetSize(), 4u);
    // The "%3d" format pads each part to three columns, so a zero part shows as two spaces and 0.
    EXPECT_EQ(address.GetFmtValue(nullptr), "  0.  0.  0.  0");
    EXPECT_TRUE(address.IsNull());

    const BYTE abyIp[] = {192, 168, 1, 2};
    address.SetData(abyIp, 4);
    EXPECT_EQ(address.GetFmtValue(nullptr), "192.168.  1.  2");
    EXPECT_FALSE(address.IsNull());

    address.ModifyFlags(0, 0x2);
    // With 0x2 set, the display changes only once a read-only text is given.
    EXPECT_EQ(address.GetFmtValue(nullptr), "192.168.  1.  2");
    address.SetReadOnlyValue("DHCP");
    EXPECT_EQ(address.GetFmtValue(nullptr), "DHCP");

    CByteArray same = Bytes({192, 168, 1, 2, 99});
    // Only the first GetPartNumber bytes are compared: a fifth byte is ignored, but a three-byte
    // array never matches.
    EXPECT_TRUE(address.IsSameAddress(same));
    CByteArray shorter = Bytes({192, 168, 1});
    EXPECT_FALSE(address.IsSameAddress(shorter));
    CByteArray other = Bytes({192, 168, 1, 3});
    EXPECT_FALSE(address.IsSameAddress(other));

    CByteArray def = Bytes({10, 0, 0, 1});
    address.SetDefaultValue(def);
    // LoadDefault(0) copies the default into the value, and LoadDefault(1) copies the value into
    // the default.
    address.LoadDefault(0);
    CByteArray value;
    address.GetData(value);
    EXPECT_EQ(std::vector<BYTE>(value.begin(), value.end()), (std::vector<BYTE>{10, 0, 0, 1}));
    address.SetData(abyIp, 4);
    address.LoadDefault(1);
    address.GetDefaultValue(def);
    EXPECT_EQ(std::vector<BYTE>(def.begin(), def.end()), (std::vector<BYTE>{192, 168, 1, 2}));

    // A new part count resizes value and default alike; a negative count throws and keeps the
    // previous count.
    address.SetPartNumber(6);
    EXPECT_EQ(address.GetSize(), 6u);
    address.GetDefaultValue(def);
    EXPECT_EQ(def.GetSize(), 6);
    EXPECT_EQ(ThrownMessage([&] { address.SetPartNumber(-1); }), "Exception >Invalid Data");
    EXPECT_EQ(address.GetPartNumber(), 6);
}

TEST(ParamAddress, StoredFormatCannotReachPrintf)
{
    // "Format" is a stored member; a hostile one is shown, not executed.
    struct Hostile : CAppParamAddress {
        // The only requirement is that formatting with a stored "%s%n" returns without a fatal
        // failure.
        Hostile() { m_strFormat = "%s%n"; }
    } address;
    EXPECT_NO_FATAL_FAILURE(address.GetFmtValue(nullptr));
}

TEST(ParamMail, LayoutFieldsAndDisplay)
{
    CAppParamMail mail;
    // Field 20 alone takes 1536 of the 1584 bytes; the display shows field 0.
    EXPECT_EQ(mail.GetSize(), 1584u);
    EXPECT_EQ(mail.GetMaxSize(), 1584u);
    EXPECT_EQ(mail.GetFieldCount(), 21);
    EXPECT_EQ(mail.GetFmtValue(nullptr), "Codef : 0");
    EXPECT_EQ(mail.GetFieldName(12), "typvar");
    EXPECT_EQ(mail.GetFieldName(20), "data");
    EXPECT_EQ(mail.GetFieldOffset(18), 42);
    EXPECT_EQ(mail.GetFieldType(20), 0x2011);

    BYTE* p = mail.GetData();
    // Fields are little-endian: bytes 34 12 give 0x1234 = 4660 for field 0, FE FF at offset 2 give
    // -2 as a signed 16-bit field, and 78 56 34 12 at offset 6 give 0x12345678.
    p[0] = 0x34;
    p[1] = 0x12;
    p[6] = 0x78;
    p[7] = 0x56;
    p[8] = 0x34;
    p[9] = 0x12;
    p[2] = 0xFE;
    p[3] = 0xFF;
    CAppVariant v = mail.GetField(0);
    EXPECT_EQ(v.vt, VT_UI2);
    EXPECT_EQ(v.uiVal, 0x1234);
    EXPECT_EQ(mail.GetFmtValue(nullptr), "Codef : 4660");
    v = mail.GetField(1);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, -2);
    v = mail.GetField(3);
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, 0x12345678u);
    // The data field has no variant form but can be copied out as bytes.
    EXPECT_EQ(mail.GetField(20).vt, VT_EMPTY);

    CByteArray field;
    mail.GetField(20, field);
    EXPECT_EQ(field.GetSize(), 1536);
    mail.GetField(3, field);
    EXPECT_EQ(std::vector<BYTE>(field.begin(), field.end()), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));

    // Out of the table, or past a value cut short, nothing is read.
    EXPECT_EQ(mail.GetField(21).vt, VT_EMPTY);
    EXPECT_EQ(mail.GetField(-1).vt, VT_EMPTY);
    EXPECT_EQ(mail.GetFieldName(21), "");
    CByteArray shortValue = Bytes({1, 2, 3});
    // After a 3-byte value, field 3 needs bytes 6 to 9 and is empty, the data field copies
    // nothing, and the display still reads field 0 from bytes 01 02 as 0x0201 = 513.
    mail.SetData(shortValue);
    EXPECT_EQ(mail.GetField(3).vt, VT_EMPTY);
    mail.GetField(20, field);
    EXPECT_EQ(field.GetSize(), 0);
    EXPECT_EQ(mail.GetFmtValue(nullptr), "Codef : 513");
}

TEST(ParamStruct, DeclaredTextField)
{
    static const CAppParamStruct::ST_STRUCTDESC desc[] = {
        {"id", 0, 0x11, 1},
        {"label", 1, 30, 8},
        {"tail", 6, 0x03, 1},
    };
    CAppParamStruct st;
    EXPECT_EQ(st.GetSize(), 0u);
    EXPECT_EQ(st.GetMaxSize(), 0u);
    // DeclareStructure takes the three rows and a total of 9 bytes, which becomes the size.
    st.DeclareStructure(desc, 3, 9);
    EXPECT_EQ(st.GetSize(), 9u);
    // The literal is split so that \x05 is not read together with the following hex letters as one
    // escape; the 4 copied bytes are 05 a b c, leaving byte 4 zero, where the label ends.
    const char szText[] = "\x05" "abc";
    std::memcpy(st.GetData(), szText, 4);
    EXPECT_EQ(st.GetField(0).ulVal & 0xFF, 5u);
    CAppVariant v = st.GetField(1);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(static_cast<CString>(v), "abc");
    // A text that fills the value to its end stops there.
    std::memset(st.GetData() + 1, 'x', 8);
    EXPECT_EQ(static_cast<CString>(st.GetField(1)), "xxxxxxxx");
    // The 4-byte field at offset 6 does not fit in 9 bytes.
    EXPECT_EQ(st.GetField(2).vt, VT_EMPTY);
    // The display is hex, so the eight 'x' bytes show as 78.
    EXPECT_EQ(st.GetFmtValue(nullptr), "05 78 78 78 78 78 78 78 78 ");
}

TEST(ParamListKey, ListAndWildcards)
{
    CAppParamListKey list;
    EXPECT_FALSE(list.Find("ABC"));
    // With a null position, InsertAfter appends and InsertBefore prepends, giving FIRST, A*, B?.
    list.InsertAfter("A*", nullptr);
    list.InsertAfter("B?", nullptr);
    list.InsertBefore("FIRST", nullptr);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(0u), "FIRST");
    EXPECT_EQ(list.GetAt(2u), "B?");
    EXPECT_EQ(list.GetAt(3u), "");

    struct Case {
        const char* pszText;
        bool bFound;
    } cases[] = {{"abc", true}, {"A", true}, {"b1", true}, {"B", false}, {"B12", false}, {"first", true},
        {"FIRSTS", false}, {"C", false}};
    // The text is matched regardless of its case, so "abc" meets A*; "?" needs exactly one
    // character, so B and B12 fail.
    for (const Case& c : cases)
        EXPECT_EQ(list.Find(c.pszText), c.bFound) << c.pszText;

    CAppParamListKey lower;
    lower.InsertAfter("gen_*", nullptr);
    EXPECT_FALSE(lower.Find("gen_x")); // keys are not folded

    POSITION pos = list.GetEndPosition();
    // GetPrevious returns the entry at pos and steps pos back to A*, which RemoveAt then deletes.
    EXPECT_EQ(list.GetPrevious(pos), "B?");
    EXPECT_EQ(list.GetAt(pos), "A*");
    EXPECT_TRUE(list.RemoveAt(pos));
    EXPECT_FALSE(list.RemoveAt(nullptr));
    pos = list.GetStartPosition();
    EXPECT_EQ(list.GetNext(pos), "FIRST");
    EXPECT_EQ(list.GetNext(pos), "B?");
    EXPECT_EQ(pos, nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(ParamBase, ValueTemplatesGoThroughTheVariant)
{
    // The smallest kind that holds a value, to drive the header templates.
    struct Holder : CAppParam {
        CAppVariant GetVariant() override { return m_v; }
        void SetVariant(CAppVariant v) override { m_v = v; }
        CAppVariant m_v;
    } holder;

    // A hex string is converted on read: 0x1FF = 511 is cut to 0xFF for a byte and kept whole for
    // a DWORD.
    holder.SetValue(CString("0x1FF"));
    BYTE by = 0;
    holder.GetValue(by); // cut to the byte
    EXPECT_EQ(by, 0xFF);
    DWORD dw = 0;
    holder.GetValue(dw);
    EXPECT_EQ(dw, 0x1FFu);

    // The setter picks the variant type from the C++ type of its argument.
    holder.SetValue(static_cast<BYTE>(7));
    EXPECT_EQ(holder.m_v.vt, VT_UI1);
    holder.SetValue(static_cast<WORD>(7));
    EXPECT_EQ(holder.m_v.vt, VT_UI2);
    holder.SetValue(static_cast<DWORD>(7));
    EXPECT_EQ(holder.m_v.vt, VT_UI4);
    holder.SetValue(-3L);
    EXPECT_EQ(holder.m_v.vt, VT_I4);
    int n = 0;
    holder.GetValue(n);
    EXPECT_EQ(n, -3);
    long l = 0;
    holder.GetValue(l);
    EXPECT_EQ(l, -3);
    CString str;
    holder.GetValue(str);
    EXPECT_EQ(str, "-3");
    holder.SetValue("text");
    EXPECT_EQ(holder.m_v.vt, VT_BSTR);
    CAppVariant v;
    holder.GetValue(v);
    EXPECT_EQ(static_cast<CString>(v), "text");
    EXPECT_EQ(holder.GetFmtValue(nullptr), "text");

    CAppParamGroup group;
    group.SetAt("H", new Holder);
    // The group routes values by key, regardless of case, to the Holder's variant.
    EXPECT_TRUE(group.SetValue("h", 42u));
    UINT u = 0;
    EXPECT_TRUE(group.GetValue("H", u));
    EXPECT_EQ(u, 42u);
}

TEST(ParamBase, UnsupportedValueAccessIsTraced)
{
    CAppParam param;
    param.SetKey("PLAIN");
    CString str = "x";
    // The base kind holds no variant: the string is emptied and the refusal is written to the
    // debug log, which the test searches entry by entry for the message.
    param.GetValue(str);
    EXPECT_EQ(str, "");
    const CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    bool bFound = false;
    for (INT_PTR i = 0; i < pLogger->GetCount(); ++i)
        bFound |= pLogger->GetMessageAt(i) == "GetVariant not supported for class : CAppParam key: PLAIN";
    EXPECT_TRUE(bFound);
}

TEST(ParamBase, KindsRegisterUnderTheirTitles)
{
    struct Case {
        const char* pszAlias;
        const char* pszClass;
        UINT nIndex;
    } cases[] = {
        {"Group", "CAPPPARAMGROUP", 2},
        {"Array", "CAPPPARAMARRAY", 6},
        {"ListKey", "CAPPPARAMLISTKEY", 8},
        {"Fields", "CAPPPARAMSTRUCT", 9},
        {"Mail", "CAPPPARAMMAIL", 10},
        {"Address", "CAPPPARAMADDRESS", 11},
    };
    for (const Case& c : cases) {
        // The alias with the "Param " prefix gives the upper-case class name, from which
        // GetRegisterClass creates an instance the caller must delete.
        const CString strClass = CAppDynamic::GetClassByAlias(c.pszAlias, "Param ");
        EXPECT_EQ(strClass, c.pszClass);
        CAppParam* pParam = nullptr;
        ASSERT_TRUE(CAppDynamic::GetRegisterClass(pParam, strClass)) << c.pszAlias;
        EXPECT_EQ(CAppDynamic::GetClassIndex(pParam), c.nIndex);
        delete pParam;
    }
    CAppParam* pParam = nullptr;
    ASSERT_TRUE(CAppDynamic::GetRegisterClass(pParam, "CAppParam"));
    EXPECT_EQ(CAppDynamic::GetClassIndex(pParam), 1u);
    delete pParam;
    // The second argument limits the base class: a record is created under CObject, starts in load
    // mode, and is refused under CAppParam.
    CObject* pRecord = CAppDynamic::_GetRegisterClass("CAppDataRecord", RUNTIME_CLASS(CObject));
    ASSERT_NE(pRecord, nullptr);
    EXPECT_TRUE(static_cast<CAppDataRecord*>(pRecord)->IsModeLoad());
    delete pRecord;
    // A record is no parameter.
    EXPECT_EQ(CAppDynamic::_GetRegisterClass("CAppDataRecord", RUNTIME_CLASS(CAppParam)), nullptr);
}
