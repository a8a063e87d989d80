/*
 * Drives the Serialize of several parameter kinds through recording CAppRecord subclasses. In save
 * mode, TableRecord notes each field's name in call order, with its type code and its elements as
 * text. In load mode it answers GetField, GetCount and Serialize from that same map, so a saved
 * map copied into a load record round-trips a parameter. Erasing or editing a map entry stands for
 * a stored medium that lacks or changes a field. The tests check field order per kind, type codes,
 * the GetField/Validate frame, refused stored values, how a group takes loaded children under each
 * add mode, and what each Do overload sends.
 */
#include "vantor/AppRecord.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamMail.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Writes every field it is given into a flat table (one row per field and
// element); the same table loads back in load mode.
class TableRecord : public CAppRecord
{
public:
    // One stored field: the type code read when the field is opened, its elements as text, and in
    // save mode the child pointers of a 0x2802 field.
    struct Field
    {
        UINT nType = 0;
        std::vector<std::string> elements; // numbers as text, or the text
        std::vector<CAppParam*> children;
    };

    // Defaults to save mode with EN_ADD_KEY; the group tests pass other modes to choose how loaded
    // children join the group.
    explicit TableRecord(BOOL bLoad = FALSE, CAppParamGroup::EN_ADD_MODE nMode = CAppParamGroup::EN_ADD_KEY)
        : m_bLoad(bLoad), m_nMode(nMode)
    {
    }

    BOOL IsModeLoad() override { return m_bLoad; }
    CAppParamGroup::EN_ADD_MODE GetAddMode() override { return m_nMode; }

    std::vector<std::string> m_order;
    std::map<std::string, Field> m_fields;
    std::vector<std::string> m_calls;
    std::vector<CAppParam*> m_newChildren; // load: what Serialize hands out for "Param"

protected:
    // In save mode, the name is appended to m_order and its entry is replaced by a fresh one
    // carrying the current type. In load mode it returns TRUE only for names present in the map,
    // so a field erased from it, as Help below, is skipped and the parameter keeps its value.
    BOOL GetField() override
    {
        m_calls.push_back("GetField " + std::string(GetName()));
        if (!m_bLoad) {
            m_order.push_back(static_cast<const char*>(GetName()));
            m_fields[static_cast<const char*>(GetName())] = Field{GetType(), {}, {}};
            return TRUE;
        }
        return m_fields.count(static_cast<const char*>(GetName())) != 0;
    }
    // operator[] adds an empty entry for an unknown name, which gives 0. For 0x2802 the count
    // comes from m_newChildren, not from the saved children, so a load hands out fresh objects.
    UINT GetCount() override
    {
        const Field& f = m_fields[static_cast<const char*>(GetName())];
        return static_cast<UINT>(f.nType == 0x2802 ? m_newChildren.size() : f.elements.size());
    }
    void Validate() override { m_calls.push_back("Validate " + std::string(GetName())); }
    // Load converts element nIndex back into the member's type; at() throws std::out_of_range past
    // the stored elements, and an unhandled type fails the test. Save appends one text element per
    // call, or the child pointer for 0x2802.
    void Serialize(void* pData, UINT nIndex) override
    {
        Field& f = m_fields[static_cast<const char*>(GetName())];
        const UINT nType = GetType();
        if (m_bLoad) {
            if (nType == 0x2802) {
                *static_cast<CAppParam**>(pData) = m_newChildren.at(nIndex);
                return;
            }
            const std::string& s = f.elements.at(nIndex);
            switch (nType) {
            case 0x800:
            case 0x2800: *static_cast<CString*>(pData) = s.c_str(); break;
            case 0x03: *static_cast<int*>(pData) = std::stoi(s); break;
            case 0x13:
            case 0x2013: *static_cast<UINT*>(pData) = static_cast<UINT>(std::stoul(s)); break;
            // The cast keeps only the low byte of a stored value above 255.
            case 0x2011: *static_cast<BYTE*>(pData) = static_cast<BYTE>(std::stoul(s)); break;
            case 0x801: *static_cast<CAppTools::Flags*>(pData) = static_cast<unsigned int>(std::stoul(s)); break;
            default: FAIL() << "type " << nType;
            }
            return;
        }
        switch (nType) {
        case 0x800:
        case 0x2800: f.elements.push_back(static_cast<const char*>(*static_cast<CString*>(pData))); break;
        case 0x03: f.elements.push_back(std::to_string(*static_cast<int*>(pData))); break;
        case 0x13:
        case 0x2013: f.elements.push_back(std::to_string(*static_cast<UINT*>(pData))); break;
        case 0x2011: f.elements.push_back(std::to_string(*static_cast<BYTE*>(pData))); break;
        case 0x801: f.elements.push_back(std::to_string(static_cast<unsigned int>(*static_cast<CAppTools::Flags*>(pData)))); break;
        case 0x2802: f.children.push_back(*static_cast<CAppParam**>(pData)); break;
        default: ADD_FAILURE() << "type " << nType;
        }
    }

private:
    BOOL m_bLoad;
    CAppParamGroup::EN_ADD_MODE m_nMode;
};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every kind writes these fields first, in this order; array kinds append five more, and the
// address builds on those.
const std::vector<std::string> kParam = {"Key", "Name", "Help", "Flags", "Alias"};
const std::vector<std::string> kArray = Concat(kParam, {"MaxSize", "Format", "Value", "DumpOptions", "BitSize"});

} // namespace

TEST(Record, MembersInOrderAndTheirTypes)
{
    struct Case {
        CAppParam* pParam;
        std::vector<std::string> order;
    };
    CAppParam param;
    CAppParamGroup group;
    CAppParamArray array;
    CAppParamAddress address;
    CAppParamMail mail;
    CAppParamListKey list;
    Case cases[] = {
        {&param, kParam},
        {&group, Concat(kParam, {"AutoIndex", "Parent", "Param"})},
        {&array, kArray},
        {&address, Concat(kArray, {"PartNumber", "Default", "MaxPartValue", "Separator", "ReadOnlyValue"})},
        {&mail, kArray},
        {&list, Concat(kParam, {"List"})},
    };
    // Each kind writes into a fresh record, so m_order holds exactly that kind's field names.
    for (const Case& c : cases) {
        TableRecord record;
        c.pParam->Serialize(&record);
        EXPECT_EQ(record.m_order, c.order) << static_cast<const char*>(c.pParam->GetClassNameA());
    }

    // The address writes base, array and address fields, so one record covers every code checked,
    // e.g. Key 0x800, Value 0x2011, PartNumber 0x03.
    TableRecord record;
    address.Serialize(&record);
    const std::map<std::string, UINT> types = {{"Key", 0x800}, {"Flags", 0x801}, {"MaxSize", 0x13},
        {"Value", 0x2011}, {"DumpOptions", 0x13}, {"BitSize", 0x13}, {"PartNumber", 0x03}, {"Default", 0x2011}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(record.m_fields[name].nType, type) << name;

    EXPECT_EQ(ThrownMessage([&] { param.Serialize(nullptr); }), "Exception >Bad pointer");
}

TEST(Record, FieldFrameAndEmptyContainers)
{
    CAppParamGroup group;
    group.SetKey("G");
    TableRecord record;
    group.Serialize(&record);
    // An empty group still opens and closes its field.
    const std::vector<std::string> tail(record.m_calls.end() - 2, record.m_calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"GetField Param", "Validate Param"}));
    EXPECT_TRUE(record.m_fields["Param"].children.empty());

    // The base record cannot read.
    struct BaseLoad : CAppRecord {
        BOOL IsModeLoad() override { return TRUE; }
        void Serialize(void*, UINT) override {}
    } base;
    EXPECT_EQ(ThrownMessage([&] { group.Serialize(&base); }), "Exception >Error");
}

TEST(Record, LoadRoundTripKeepsAbsentFields)
{
    CAppParamAddress source;
    source.SetKey("GEN_IPADDR");
    source.SetName("IP address");
    // Each byte is formatted as a part padded to three places, so 1 shows as "  1".
    const BYTE abyIp[] = {192, 168, 1, 2};
    source.SetData(abyIp, 4);
    TableRecord record;
    source.Serialize(&record);

    record.m_fields.erase("Help"); // not in the medium: keeps its value
    CAppParamAddress target;
    target.SetHelp("kept");
    TableRecord load(TRUE);
    // Every stored field except the erased Help is loaded, so key, name and value are overwritten
    // while Help stays "kept".
    load.m_fields = record.m_fields;
    target.Serialize(&load);
    EXPECT_EQ(target.GetKey(), "GEN_IPADDR");
    EXPECT_EQ(target.GetName(nullptr), "IP address");
    EXPECT_EQ(target.GetHelp(), "kept");
    EXPECT_EQ(target.GetFmtValue(nullptr), "192.168.  1.  2");
}

TEST(Record, StoredSizesAreBounded)
{
    CAppParamAddress source;
    TableRecord record;
    source.Serialize(&record);

    // Part counts of -1, 17 and 100000000 are refused with "Invalid Data", and the target keeps
    // its 4 parts and size 4.
    for (const char* pszParts : {"-1", "17", "100000000"}) {
        TableRecord load(TRUE);
        load.m_fields = record.m_fields;
        load.m_fields["PartNumber"].elements = {pszParts};
        CAppParamAddress target;
        EXPECT_EQ(ThrownMessage([&] { target.Serialize(&load); }), "Exception >Invalid Data") << pszParts;
        EXPECT_EQ(target.GetPartNumber(), 4);
        EXPECT_EQ(target.GetSize(), 4u);
    }
    TableRecord load(TRUE);
    load.m_fields = record.m_fields;
    // 16 parts are accepted and size the value to 16; the same target then loads 0 parts, which
    // leaves size 0 and an empty formatted value.
    load.m_fields["PartNumber"].elements = {"16"};
    CAppParamAddress target;
    target.Serialize(&load);
    EXPECT_EQ(target.GetSize(), 16u);
    load.m_fields["PartNumber"].elements = {"0"};
    target.Serialize(&load);
    EXPECT_EQ(target.GetSize(), 0u);
    EXPECT_EQ(target.GetFmtValue(nullptr), "");

    // A stored mailbox shorter than its layout is brought back to it.
    CAppParamMail mail;
    TableRecord mailRecord;
    mail.Serialize(&mailRecord);
    // Only two bytes are stored; the load brings the size back to 1584, and 52 and 18 read as 18 ×
    // 256 + 52 = 4660.
    mailRecord.m_fields["Value"].elements = {"52", "18"};
    TableRecord mailLoad(TRUE);
    mailLoad.m_fields = mailRecord.m_fields;
    CAppParamMail loaded;
    loaded.Serialize(&mailLoad);
    EXPECT_EQ(loaded.GetSize(), 1584u);
    EXPECT_EQ(loaded.GetFmtValue(nullptr), "Codef : 4660");
}

TEST(Record, GroupLoadByAddMode)
{
    CAppParamGroup source;
    source.SetAt("A", new CAppParam);
    source.SetAt("B", new CAppParam);
    TableRecord record;
    // The saved record supplies the Param field; in load mode, the children handed out come from
    // m_newChildren instead.
    source.Serialize(&record);

    auto child = [](const char* pszKey) {
        auto* p = new CAppParam;
        p->SetKey(pszKey);
        return p;
    };

    // Modes 0 and 1 empty the group first.
    CAppParamGroup target;
    target.SetAt("OLD", new CAppParam);
    TableRecord load(TRUE);
    load.m_fields = record.m_fields;
    // Under EN_ADD_KEY the member OLD goes, and A and B are loaded in the order handed out.
    load.m_newChildren = {child("A"), child("B")};
    target.Serialize(&load);
    EXPECT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target.GetKeyAt(0), "A");

    // Mode 2 keeps the existing members; a duplicate it is handed is freed,
    // a member it already holds is kept.
    CAppParam* pExisting = nullptr;
    target.GetAt("A", pExisting);
    TableRecord merge(TRUE, CAppParamGroup::EN_ADD_IF_ABSENT);
    merge.m_fields = record.m_fields;
    // pExisting is the A already held and is kept; the new B repeats a held key and is freed; C is
    // new, so the count goes from 2 to 3 with C last.
    merge.m_newChildren = {pExisting, child("B"), child("C")};
    target.Serialize(&merge);
    EXPECT_EQ(target.GetCount(), 3u);
    EXPECT_EQ(target.GetKeyAt(2), "C");

    // A stored key never routes into another group.
    TableRecord routed(TRUE);
    routed.m_fields = record.m_fields;
    // A stored key such as ..\X is refused with "Invalid Data".
    routed.m_newChildren = {child("..\\X")};
    EXPECT_EQ(ThrownMessage([&] { target.Serialize(&routed); }), "Exception >Invalid Data");

    // An unknown mode leaves the group as it was.
    CAppParamGroup kept;
    kept.SetAt("K", new CAppParam);
    // Mode 5 is refused with "Invalid Data", and K is left in place.
    TableRecord bad(TRUE, CAppParamGroup::EN_ADD_MODE(5));
    bad.m_fields = record.m_fields;
    EXPECT_EQ(ThrownMessage([&] { kept.Serialize(&bad); }), "Exception >Invalid Data");
    EXPECT_EQ(kept.GetCount(), 1u);
}

TEST(Record, EveryMemberTypeCarriesItsCode)
{
    // Notes the type code and the element indexes of each field.
    struct CodeRecord : CAppRecord {
        BOOL IsModeLoad() override { return m_bLoad; }
        BOOL GetField() override { return TRUE; }
        UINT GetCount() override { return 2; }
        void Serialize(void*, UINT nIndex) override
        {
            m_seen.push_back(std::string(GetName()) + ":" + std::to_string(GetType()) + "#" + std::to_string(nIndex));
        }
        BOOL m_bLoad = FALSE;
        std::vector<std::string> m_seen;
    } record;

    signed char c = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned int ui = 0;
    LONGLONG ll = 0;
    ULONGLONG ull = 0;
    long long lll = 0;
    CAppVariant v;
    CString str;
    CAppTools::Flags flags;
    CAppTools::Type type;
    CByteArray bytes;
    // bytes and list hold one element each, so each writes once; words and strings are empty and
    // send no Serialize call, so neither appears in the saved list.
    bytes.SetSize(1);
    CDWordArray words;
    CStringArray strings;
    CStringList list;
    list.AddTail("x");
    record.Do("c", c);
    record.Do("uc", uc);
    record.Do("s", s);
    record.Do("us", us);
    record.Do("i", i);
    record.Do("ui", ui);
    record.Do("ll", ll);
    record.Do("ull", ull);
    record.Do("lll", lll);
    record.Do("v", v);
    record.Do("str", str);
    record.Do("flags", flags);
    record.Do("type", type);
    record.Do("bytes", bytes);
    record.Do("words", words);
    record.Do("strings", strings);
    record.Do("list", list);
    // long long shares LONGLONG's code 20, string arrays and string lists share 10240, and
    // CAppVariant sends 12.
    EXPECT_EQ(record.m_seen, (std::vector<std::string>{"c:16#0", "uc:17#0", "s:2#0", "us:18#0", "i:3#0", "ui:19#0",
                                 "ll:20#0", "ull:21#0", "lll:20#0", "v:12#0", "str:2048#0", "flags:2049#0",
                                 "type:2052#0", "bytes:8209#0", "list:10240#0"}));

    // Loading sizes the containers to the stored count first.
    record.m_bLoad = TRUE;
    record.m_seen.clear();
    // The list held one element before and ends with two; words load under code 8211.
    record.Do("words", words);
    record.Do("strings", strings);
    record.Do("list", list);
    EXPECT_EQ(words.GetSize(), 2);
    EXPECT_EQ(strings.GetSize(), 2);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(record.m_seen, (std::vector<std::string>{"words:8211#0", "words:8211#1", "strings:10240#0",
                                 "strings:10240#1", "list:10240#0", "list:10240#1"}));
}
