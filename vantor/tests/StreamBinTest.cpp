/*
 * Checks CAppStreamBin end to end: the exact bytes of a saved file against a golden image, loading
 * back through Load and through MakeUndo with a CreateUndo image, the filters passed to Save, and
 * how damaged or refused input fails. Most tests build a tree and turn it into bytes with
 * SaveToBytes or Save. They then compare a Dump of what loads back with a Dump of the source, so a
 * member lost or changed in either direction shows as a text difference. Failures are checked by
 * the exact text that Thrown returns, which is "no exception" when nothing is thrown. File tests
 * work in a fresh CTempDir each; the others stay in memory.
 */
#include "StreamBinFixtures.h"

#include "vantor/AppRuleInterface.h"

#include "platform/RegularFile.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace streambin_test;
namespace fs = std::filesystem;

namespace {

// The golden image of WorkedExampleParam, read from the source tree; several tests below patch it
// at fixed offsets, so they depend on its exact layout.
const std::string kGolden = std::string(TARVIC_SOURCE_DIR) + "/vantor/tests/data/WorkedExample.bin";

// A fresh scratch folder per test, removed afterwards.
class StreamBinFiles : public ::testing::Test
{
protected:
    // Every test using Path stops here if the scratch folder could not be made, rather than
    // failing later on a missing file.
    void SetUp() override { ASSERT_TRUE(m_scratch.IsValid()); }
    std::string Path(const char* pszName) const { return m_scratch.File(pszName); }

    CTempDir m_scratch;
};

// The parameter of the worked example: key K1, name Speed, the rest empty.
std::unique_ptr<CAppParam> WorkedExampleParam()
{
    auto pParam = std::make_unique<CAppParam>();
    pParam->SetKey("K1");
    pParam->SetName("Speed");
    return pParam;
}

// Accepts what its predicate accepts; tells when it is deleted.
class TestFilter : public CAppRuleParam
{
public:
    // pDeleted may be null; when given, it lets a test see that Save took the filter and deleted
    // it, after a normal save and after a failed one alike.
    TestFilter(std::function<BOOL(CAppParam*)> fn, bool* pDeleted = nullptr) : m_fn(std::move(fn)), m_pDeleted(pDeleted) {}
    ~TestFilter() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    // Save asks this for each parameter it reaches; FALSE leaves that parameter and everything
    // under it out of the image.
    BOOL Run(CAppParam* pParam) override { return m_fn(pParam); }

private:
    std::function<BOOL(CAppParam*)> m_fn;
    bool* m_pDeleted;
};

} // namespace

TEST_F(StreamBinFiles, WorkedExampleIsWrittenByteForByte)
{
    const Bytes golden = ReadFile(kGolden);
    // The offsets patched in DamagedStreamsFailWithTheirTexts assume exactly this file.
    ASSERT_EQ(golden.size(), 206u);
    auto pParam = WorkedExampleParam();

    // A null filter saves every parameter; the file and the undo image must both equal the golden
    // bytes, so Save and CreateUndo write the same format.
    CAppStreamBin::Save(pParam.get(), CString(Path("example.bin").c_str()), nullptr);
    EXPECT_EQ(ReadFile(Path("example.bin")), golden);

    std::unique_ptr<CAppToolsBin::Stream> pUndo(CAppStreamBin::CreateUndo(pParam.get()));
    EXPECT_EQ(StreamBytes(*pUndo), golden);
}

// A save's image is kept in chunks of memory: an image of several of them is written, imaged
// for undo and loaded back exactly as through one plain memory stream.
TEST_F(StreamBinFiles, ImagesOfManyChunksMatchAPlainMemoryStream)
{
    auto pRoot = BuildEveryKindTree();
    CAppParamGroup* pMany = Add(pRoot.get(), "MANY", new CAppParamGroup);
    // Value lengths run from 0 to 96 with i % 97, and letters cycle with i % 26; for i = 100 the
    // value is three 'w' characters.
    for (int i = 0; i < 4000; ++i) {
        // Texts of uneven lengths put element headers and values across the chunk ends.
        const std::string strKey = "P" + std::to_string(i);
        const std::string strText(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        Add(pMany, strKey.c_str(), new CAppParamValue)->SetValue(CString(strText.c_str()));
    }
    const Bytes expected = SaveToBytes(pRoot.get());
    ASSERT_GT(expected.size(), 2u * 256 * 1024);  // three chunks at least

    // The same tree goes through a file save, an undo image and a file load, and each must match
    // the single in-memory image, so a byte lost or repeated at a chunk end shows up.
    const CString strPath(Path("large.bin").c_str());
    CAppStreamBin::Save(pRoot.get(), strPath, nullptr);
    EXPECT_EQ(ReadFile(static_cast<const char*>(strPath)), expected);
    std::unique_ptr<CAppToolsBin::Stream> pUndo(CAppStreamBin::CreateUndo(pRoot.get()));
    EXPECT_EQ(StreamBytes(*pUndo), expected);
    std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamBin::Load(strPath));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(Dump(pLoaded.get()), Dump(pRoot.get()));
}

TEST(StreamBin, WorkedExampleLoadsBackAndIsNoGroupForLoad)
{
    const Bytes golden = ReadFile(kGolden);
    auto pLoaded = LoadFromBytes(golden);
    ASSERT_NE(pLoaded, nullptr);
    // The golden root is a plain CAppParam: LoadFromBytes accepts it, while Load, which returns a
    // group, refuses it below.
    EXPECT_EQ(pLoaded->GetClassNameA(), "CAppParam");
    EXPECT_EQ(pLoaded->GetKey(), "K1");
    EXPECT_EQ(pLoaded->GetName(nullptr), "Speed");
    EXPECT_EQ(Dump(pLoaded.get()), Dump(WorkedExampleParam().get()));

    // Load hands back a group: a file whose root is something else is refused.
    EXPECT_EQ(Thrown([&] { delete CAppStreamBin::Load(CString(kGolden.c_str())); }), "Exception >Root is not a group");
}

TEST_F(StreamBinFiles, FilterRejectingTheRootWritesNoTree)
{
    auto pRoot = BuildEveryKindTree();
    bool bDeleted = false;
    // The filter refuses everything including the root; Save still writes a file of just the three
    // sections and deletes the filter.
    CAppStreamBin::Save(pRoot.get(), CString(Path("none.bin").c_str()),
        new TestFilter([](CAppParam*) { return FALSE; }, &bDeleted));
    EXPECT_TRUE(bDeleted);

    const Bytes bytes = ReadFile(Path("none.bin"));
    ASSERT_EQ(bytes.size(), 68u);
    // Each element starts with three little-endian dwords: its end offset, its id and its type.
    // The header section ends at 44, which is its own 12 bytes plus two 16-byte value elements (a
    // 12-byte header and a 4-byte payload each). The data and string sections are bare headers
    // ending at 56 and 68.
    const Bytes expected = {
        0x2c, 0, 0, 0, 0x02, 0, 0xff, 0xff, 0x03, 0x08, 0, 0,  // header section
        0x1c, 0, 0, 0, 0x00, 0, 0xff, 0xff, 0x13, 0, 0, 0, 0x78, 0x56, 0x34, 0x12,
        0x2c, 0, 0, 0, 0x01, 0, 0xff, 0xff, 0x13, 0, 0, 0, 0x01, 0x20, 0x08, 0x07,
        0x38, 0, 0, 0, 0x03, 0, 0xff, 0xff, 0x03, 0x08, 0, 0, // empty data section, end 56
        0x44, 0, 0, 0, 0x04, 0, 0xff, 0xff, 0x03, 0x08, 0, 0, // empty string section, end 68
    };
    EXPECT_EQ(bytes, expected);

    // A file with an empty data section loads as null: not as an empty group, and not as an error.
    EXPECT_EQ(CAppStreamBin::Load(CString(Path("none.bin").c_str())), nullptr);

    const std::string before = Dump(pRoot.get());
    CAppParam* pFirst = pRoot->_GetAt("NET");
    auto pImage = ToStream(bytes);
    // An empty image used as undo changes nothing, and the children are not even rebuilt, as the
    // unchanged NET pointer shows.
    CAppStreamBin::MakeUndo(pImage.get(), pRoot.get());
    EXPECT_EQ(Dump(pRoot.get()), before);
    EXPECT_EQ(pRoot->_GetAt("NET"), pFirst);
}

TEST(StreamBin, FilterRejectingChildrenStoresTheOthers)
{
    auto pRoot = BuildEveryKindTree();
    std::set<std::string> seen;
    // The predicate records every key it is asked about and rejects NET and SPEED.
    const Bytes bytes = SaveToBytes(pRoot.get(), new TestFilter([&](CAppParam* p) {
        seen.insert(static_cast<const char*>(p->GetKey()));
        return p->GetKey() != "NET" && p->GetKey() != "SPEED";
    }));
    // Asked once for the root and each child reached; nothing below NET.
    EXPECT_TRUE(seen.count("ROOT") && seen.count("NET") && seen.count("SPEED"));
    EXPECT_FALSE(seen.count("INNER"));

    auto pLoaded = LoadFromBytes(bytes);
    CAppParamGroup* pGroup = pLoaded->GetGroup();
    ASSERT_NE(pGroup, nullptr);
    // Exactly the two rejected children are missing; MODE stands for those that were kept.
    EXPECT_EQ(pGroup->GetCount(), pRoot->GetCount() - 2);
    EXPECT_EQ(pGroup->_GetAt("NET"), nullptr);
    EXPECT_EQ(pGroup->_GetAt("SPEED"), nullptr);
    EXPECT_NE(pGroup->_GetAt("MODE"), nullptr);
    // No trace of the rejected ones in the string table either.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("INNER"), std::string::npos);
}

TEST_F(StreamBinFiles, EveryKindRoundTripsByteIdentical)
{
    auto pRoot = BuildEveryKindTree();
    const CString strFirst(Path("first.bin").c_str());
    const CString strSecond(Path("second.bin").c_str());
    // Saving what was loaded must give the same bytes, so nothing the loader fills in differs from
    // what the saver wrote.
    CAppStreamBin::Save(pRoot.get(), strFirst, nullptr);

    std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamBin::Load(strFirst));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(Dump(pLoaded.get()), Dump(pRoot.get()));
    CAppStreamBin::Save(pLoaded.get(), strSecond, nullptr);
    EXPECT_EQ(ReadFile(static_cast<const char*>(strSecond)), ReadFile(static_cast<const char*>(strFirst)));

    // A few members by their own accessors, beyond the dump.
    CAppParamValue* pText = nullptr;
    // GetAt takes a backslash-separated path and reports whether it found the member; the
    // assertion stops the test before a null pointer is used.
    ASSERT_TRUE(pLoaded->GetAt("NET\\INNER\\TEXT", pText));
    CString strText;
    pText->GetValue(strText);
    EXPECT_EQ(strText, "hello");
    CAppParamNumeric* pSpeed = nullptr;
    ASSERT_TRUE(pLoaded->GetAt("SPEED", pSpeed));
    EXPECT_EQ(pSpeed->GetFlags(), 0x80000001u);
    EXPECT_EQ(pSpeed->GetMinValue().lVal, -100);
    CAppParamValue* pEmpty = nullptr;
    ASSERT_TRUE(pLoaded->GetAt("NET\\EMPTY", pEmpty));
    EXPECT_EQ(static_cast<CAppParam*>(pEmpty)->GetVariant().vt, VT_EMPTY);
    CAppParamValue* pR8 = nullptr;
    ASSERT_TRUE(pLoaded->GetAt("V_R8", pR8));
    EXPECT_DOUBLE_EQ(static_cast<CAppParam*>(pR8)->GetVariant().dblVal, 3.141592653589793);
    CAppParamGroup* pEmptyGroup = nullptr;
    ASSERT_TRUE(pLoaded->GetAt("EMPTY_GROUP", pEmptyGroup));
    EXPECT_EQ(pEmptyGroup->GetCount(), 0u);
    EXPECT_EQ(pLoaded->GetKeyAt(0), "NET"); // order kept
}

TEST(StreamBin, EmptyMembersAreBareFieldElements)
{
    // An empty group: its "Param" field is a 12-byte element with no payload.
    CAppParamGroup group;
    group.SetKey("G");
    const Bytes bytes = SaveToBytes(&group);
    auto pLoaded = LoadFromBytes(bytes);
    EXPECT_EQ(Dump(pLoaded.get()), Dump(&group));
    const std::string text(bytes.begin(), bytes.end());
    // The name is searched with its closing zero so that a longer name beginning with Param does
    // not count.
    const size_t nParamName = text.find(std::string("Param\0", 6));
    ASSERT_NE(nParamName, std::string::npos);

    // Find the field whose end is its own offset + 12 and whose type is 0x2802.
    bool bFound = false;
    // Scanning starts at 56, where the data section's first child begins: after the 44-byte header
    // section and the data section's own 12-byte header, as in the 68-byte file above.
    for (size_t i = 56; i + 12 <= bytes.size(); i += 4) {
        // An element with no payload and no children ends exactly 12 bytes after its start.
        const DWORD dwEnd = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<DWORD>(bytes[i + 3]) << 24;
        // Only the low two bytes of the type are compared; 0x2802 is the kArray | kParam
        // combination that OneNameManyTimes builds for a group's parameters.
        const DWORD dwType = bytes[i + 8] | bytes[i + 9] << 8;
        if (dwType == 0x2802 && dwEnd == i + 12)
            bFound = true;
    }
    EXPECT_TRUE(bFound);
}

TEST(StreamBin, DamagedStreamsFailWithTheirTexts)
{
    const Bytes golden = ReadFile(kGolden);
    struct Case
    {
        const char* pszWhat;
        std::function<void(Bytes&)> damage;
        std::string expected;
    };
    // Each offset lands on a field of a 12-byte element header (end, id, type) or on a payload.
    // The header section is laid out as in the 68-byte file above, so 16 and 32 are the ids of the
    // identification and version elements, and 24 and 43 fall inside their values.
    const Case cases[] = {
        {"identification", [](Bytes& b) { b[24] = 0x79; }, "Exception >Bad file"},
        {"no identification", [](Bytes& b) { PutDword(b, 16, 0xFFFF0003); }, "Exception >Bad file"},
        {"no version", [](Bytes& b) { PutDword(b, 32, 0xFFFF0003); }, "Exception >Bad file version"},
        {"version", [](Bytes& b) { b[43] = 0x08; }, "Exception >Bad file version"},
        {"cut inside a header", [](Bytes& b) { b.resize(150); }, "Exception >Bad file size"},
        {"cut inside the string section", [](Bytes& b) { b.resize(200); }, "Exception >Bad file size"},
        {"end beyond its parent", [](Bytes& b) { PutDword(b, 68, 0x98); }, "Exception >Bad file size"},
        {"end before its payload", [](Bytes& b) { PutDword(b, 68, 0x4C); }, "Exception >Bad file size"},
        {"a string twice", [](Bytes& b) { b[173] = 'K'; b[174] = 'e'; b[175] = 'y'; b[176] = 0; },
            "Exception >Bad file format"},
        // The library's exception, not the string table's integer one, which no caller catches.
        {"string index outside the table", [](Bytes& b) { PutDword(b, 80, 9); }, "Exception >Bad file format"},
        {"name outside the table", [](Bytes& b) { PutDword(b, 72, 200); }, "Exception >Bad file format"},
        {"two fields named alike", [](Bytes& b) { PutDword(b, 88, 1); }, "Exception >Record name already exist"},
        {"a bare parameter at field level", [](Bytes& b) { PutDword(b, 76, 0x802); }, "Exception >Bad data format"},
        {"a type without width", [](Bytes& b) { PutDword(b, 76, 0x0B); }, "Exception >Invalid Data"},
        {"a data section that holds a value", [](Bytes& b) { PutDword(b, 64, 0x13); }, "Exception >Bad file"},
        {"a top-level element that is no section", [](Bytes& b) { PutDword(b, 156, 0x13); },
            "Exception >Invalid Data"},
        {"two sections named alike", [](Bytes& b) { PutDword(b, 152, 0xFFFF0002); }, "Exception >Record name already exist"},
        {"no string section", [](Bytes& b) { PutDword(b, 152, 0xFFFF0000); }, "Exception >Bad pointer"},
        {"unknown class", [](Bytes& b) { b[197] = 'X'; }, "Exception >Bad pointer"},
        {"a member that asks for more than its field holds", [](Bytes& b) { PutDword(b, 124, 0x05); },
            "Exception >Bad index"},
        {"empty stream", [](Bytes& b) { b.clear(); }, "Exception >Bad pointer"},
    };
    // Each case damages a fresh copy of the golden bytes, so the damage of one case never carries
    // into the next.
    for (const Case& c : cases) {
        Bytes bytes = golden;
        c.damage(bytes);
        EXPECT_EQ(Thrown([&] { LoadFromBytes(bytes); }), c.expected) << c.pszWhat;
    }
}

TEST(StreamBin, FieldsAreFoundByNameIgnoringCaseAndMissingOnesKeepTheirValue)
{
    // Patching two bytes of the string table turns the stored field name into KEY; the key still
    // loads, so field names are matched regardless of case.
    Bytes bytes = ReadFile(kGolden);
    bytes[164] = 'E';
    bytes[165] = 'Y'; // "Key" is stored as "KEY"
    // Loaded in place into a value parameter: its own members are not in the
    // file and keep their values; the base members come from the file.
    CAppParamValue value;
    value.SetValue(CString("kept"));
    value.SetTextLimit(17);
    auto pImage = ToStream(bytes);
    // MakeUndo loads into an existing object of another class than the file's root. Fields the
    // file has overwrite the target's members, and the members it lacks keep their values.
    CAppStreamBin::MakeUndo(pImage.get(), &value);
    EXPECT_EQ(value.GetKey(), "K1");
    EXPECT_EQ(value.GetName(nullptr), "Speed");
    CString strValue;
    value.GetValue(strValue);
    EXPECT_EQ(strValue, "kept");
    EXPECT_EQ(value.GetTextLimit(), 17u);
}

TEST(StreamBin, VariantsKeepTheirStoredType)
{
    CAppParamValue text;
    text.SetValue(CString("Value")); // the text is also a field name: stored once
    const Bytes bytes = SaveToBytes(&text);
    const std::string table(bytes.begin(), bytes.end());
    // Zeros on both sides match a whole table entry, not part of a longer string; the first and
    // the last match being the same proves there is only one entry.
    const std::string entry("\0Value\0", 7);
    ASSERT_NE(table.find(entry), std::string::npos);
    EXPECT_EQ(table.find(entry), table.rfind(entry));
    auto pLoaded = LoadFromBytes(bytes);
    // The text comes back as a BSTR variant, the type it was saved with.
    EXPECT_EQ(pLoaded->GetVariant().vt, VT_BSTR);

    // A variant of a type the format has no code for cannot be saved.
    CAppParamValue boolean;
    boolean.SetValue(Variant(VT_BOOL, 1));
    // The refusal happens while writing, so such a tree never reaches a file.
    EXPECT_EQ(Thrown([&] { SaveToBytes(&boolean); }), "Exception >Invalid Data");
}

TEST(StreamBin, DuplicateChildKeysFailByName)
{
    CAppParamGroup root;
    Add(&root, "A1", new CAppParamValue);
    CAppParamValue* pSecond = Add(&root, "B1", new CAppParamValue);
    // Added under B1 but keyed a1: the save writes both, and the load refuses the second as a
    // case-insensitive duplicate of A1, naming it in its own spelling.
    pSecond->SetKey("a1"); // stored under the first one's key
    const Bytes bytes = SaveToBytes(&root);
    EXPECT_EQ(Thrown([&] { LoadFromBytes(bytes); }), "Exception >Duplicate key a1");
}

TEST_F(StreamBinFiles, FailedSavesKeepThePreviousFile)
{
    auto pRoot = BuildEveryKindTree();
    const std::string strPath = Path("kept.bin");
    CAppStreamBin::Save(pRoot.get(), CString(strPath.c_str()), nullptr);
    // The reference bytes that the failed saves below must leave untouched.
    const Bytes before = ReadFile(strPath);

    // A VT_BOOL value cannot be saved, so the next save throws partway through the tree.
    Add(pRoot.get(), "BAD", new CAppParamValue)->SetValue(Variant(VT_BOOL, 1));
    bool bDeleted = false;
    EXPECT_EQ(Thrown([&] {
        CAppStreamBin::Save(pRoot.get(), CString(strPath.c_str()), new TestFilter([](CAppParam*) { return TRUE; }, &bDeleted));
    }),
        "Exception >Invalid Data");
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(ReadFile(strPath), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.Path()), fs::directory_iterator()), 1); // no temporary left

    bDeleted = false;
    EXPECT_EQ(Thrown([&] {
        // A folder that does not exist makes the file impossible to create; the filter is deleted
        // on this path too.
        CAppStreamBin::Save(WorkedExampleParam().get(), CString(Path("missing/x.bin").c_str()),
            new TestFilter([](CAppParam*) { return TRUE; }, &bDeleted));
    }),
        "Exception >File not create");
    EXPECT_TRUE(bDeleted);
    // A null root is refused with the file left as it was.
    EXPECT_EQ(Thrown([&] { CAppStreamBin::Save(nullptr, CString(strPath.c_str()), nullptr); }), "Exception >Bad pointer");
    EXPECT_EQ(ReadFile(strPath), before);

    // A missing file loads as null rather than throwing.
    EXPECT_EQ(CAppStreamBin::Load(CString(Path("absent.bin").c_str())), nullptr);
}

TEST_F(StreamBinFiles, AFileOverTheCapIsRefusedBeforeItIsRead)
{
    // Sparse files: what a load would read is never on disk, so a read shows as time and memory.
    const std::string strPath = Path("big.bin");
    // One byte over MAX_PARAM_FILE_SIZE, and 6 GiB, a size that does not fit in 32 bits; each must
    // be refused from its size alone.
    for (std::uintmax_t nSize : {std::uintmax_t{MAX_PARAM_FILE_SIZE + 1}, std::uintmax_t{6} << 30}) {
        // Creates or empties the file before the resize, so each size starts from a fresh sparse
        // file.
        std::ofstream(strPath, std::ios::binary | std::ios::trunc).close();
        fs::resize_file(strPath, nSize);
        EXPECT_EQ(Thrown([&] { delete CAppStreamBin::Load(CString(strPath.c_str())); }), "Exception >File too large")
            << nSize;
    }
}

TEST(StreamBinUndo, RestoresEveryMemberAfterAChange)
{
    auto pRoot = BuildEveryKindTree();
    const std::string before = Dump(pRoot.get());
    // The image is taken before the changes below, which touch the root's own members, remove one
    // child, add another and alter members inside two other kinds of children.
    std::unique_ptr<CAppToolsBin::Stream> pUndo(CAppStreamBin::CreateUndo(pRoot.get()));

    pRoot->SetName("Changed");
    pRoot->ModifyFlags(0, 0x10);
    pRoot->RemoveParam("NET");
    Add(pRoot.get(), "NEW", new CAppParamValue);
    CAppParamNumeric* pSpeed = nullptr;
    ASSERT_TRUE(pRoot->GetAt("SPEED", pSpeed));
    pSpeed->SetUnit("m/s");
    CAppParamListKey* pKeys = nullptr;
    ASSERT_TRUE(pRoot->GetAt("KEYS", pKeys));
    pKeys->RemoveAll();
    ASSERT_NE(Dump(pRoot.get()), before);

    // One MakeUndo reverts all of them, which includes putting NET back and dropping NEW.
    CAppStreamBin::MakeUndo(pUndo.get(), pRoot.get());
    EXPECT_EQ(Dump(pRoot.get()), before);
    // The image stays usable, and the children are new objects with their parent set.
    CAppStreamBin::MakeUndo(pUndo.get(), pRoot.get());
    EXPECT_EQ(Dump(pRoot.get()), before);
    CAppParam* pInner = pRoot->_GetAt("NET\\INNER\\TEXT");
    ASSERT_NE(pInner, nullptr);
    // TEXT sits two groups down, so three GetParent steps must reach the root.
    EXPECT_EQ(pInner->GetParent()->GetParent()->GetParent(), pRoot.get());
}

TEST(StreamBinUndo, AFailedUndoLeavesTheTargetAsItWas)
{
    auto pRoot = BuildEveryKindTree();
    const Bytes image = SaveToBytes(pRoot.get());
    pRoot->SetName("Changed");
    pRoot->RemoveParam("MODE");
    const std::string before = Dump(pRoot.get());
    CAppParam* pNet = pRoot->_GetAt("NET");

    // The last children name a class that does not exist: the load fails
    // after most of the tree was read.
    Bytes damaged = image;
    const std::string text(damaged.begin(), damaged.end());
    const size_t nClass = text.find(std::string("CAppParamListKey\0", 17));
    ASSERT_NE(nClass, std::string::npos);
    // Index 15 is the last letter of CAppParamListKey, so that class name no longer names a class
    // and the load fails only when those elements are reached.
    damaged[nClass + 15] = 'z';
    // Only the fact that something is thrown is checked; what matters is the target's state
    // afterwards.
    EXPECT_NE(Thrown([&] { auto p = ToStream(damaged); CAppStreamBin::MakeUndo(p.get(), pRoot.get()); }), "no exception");
    EXPECT_EQ(Dump(pRoot.get()), before);
    // NET is still the same object, so nothing of the partly read tree reached the target.
    EXPECT_EQ(pRoot->_GetAt("NET"), pNet);

    EXPECT_EQ(Thrown([&] { CAppStreamBin::MakeUndo(nullptr, pRoot.get()); }), "Exception >Bad pointer");
    EXPECT_EQ(Thrown([&] { auto p = ToStream(image); CAppStreamBin::MakeUndo(p.get(), nullptr); }), "Exception >Bad pointer");
}
