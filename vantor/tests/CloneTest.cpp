/*
 * Tests CAppStreamBin's copy operations on parameter trees. CloneRecord::GetClone copies into a
 * new or an existing object, and members are matched between different classes. The tests also
 * cover undo images, MergeParam, AddParams and AddGroupParams, and the guards against null and
 * ancestor destinations. Trees come from BuildEveryKindTree and are compared through Dump text, so
 * equality means every member and child printed the same. Independence is shown by changing the
 * copy and dumping the source again.
 */
#include "StreamBinFixtures.h"

#include <gtest/gtest.h>

using namespace streambin_test;

namespace {

// Two classes that name some members alike and some differently.
class CWideSource : public CAppParam
{
public:
    int m_nCount = 7;
    CString m_strLabel = "source label";
    std::int64_t m_nBig = -0x123456789ALL;
    std::uint64_t m_nHuge = 0xFEDCBA9876543210ull;
    CStringList m_list;
    CAppVariant m_vText = CAppVariant(CString("text"));

    // The record names given to Do are the keys the copy matches on. CWideDest uses the same names
    // with other kinds or another case.
    void Serialize(CAppRecord* pRecord) override
    {
        CAppParam::Serialize(pRecord);
        pRecord->Do("Count", m_nCount);
        pRecord->Do("label", m_strLabel);
        pRecord->Do("Big", m_nBig);
        pRecord->Do("Huge", m_nHuge);
        pRecord->Do("List", m_list);
        pRecord->Do("Text", m_vText);
    }
};

class CWideDest : public CAppParam
{
public:
    CString m_strCount = "unchanged";       // "Count" of another kind
    CString m_strLabel = "dest label";      // "LABEL": the same field in another case
    std::int64_t m_nBig = 0;
    std::uint64_t m_nHuge = 0;
    CStringArray m_list;                    // the same code as a string list
    CByteArray m_text;                      // "Text" of another kind, not resized

    // The single byte 9 lets the test show that the "Text" member of another kind was neither
    // filled nor resized.
    CWideDest() { m_text.Add(9); }

    void Serialize(CAppRecord* pRecord) override
    {
        CAppParam::Serialize(pRecord);
        pRecord->Do("Count", m_strCount);
        pRecord->Do("LABEL", m_strLabel);
        pRecord->Do("Big", m_nBig);
        pRecord->Do("Huge", m_nHuge);
        pRecord->Do("List", m_list);
        pRecord->Do("Text", m_text);
    }
};

// GetClone with a null destination creates the copy, which the caller then owns.
CAppParam* Clone(CAppParam* pSrc)
{
    CAppParam* pCopy = nullptr;
    CAppStreamBin::CloneRecord clone;
    clone.GetClone(pCopy, pSrc);
    return pCopy;
}

} // namespace

TEST(Clone, CopyOfEveryKindIsEqualAndIndependent)
{
    auto pSource = BuildEveryKindTree();
    const std::string before = Dump(pSource.get());
    std::unique_ptr<CAppParam> pCopy(Clone(pSource.get()));
    ASSERT_NE(pCopy, nullptr);
    // The copy has the source's run-time class, not the static type CAppParam.
    EXPECT_EQ(pCopy->GetClassNameA(), "CAppParamGroup");
    EXPECT_EQ(Dump(pCopy.get()), before);

    // Changing the copy leaves the source alone: strings, variants and children are its own.
    CAppParamGroup* pGroup = pCopy->GetGroup();
    // This is a child three levels down. Its different address, and a parent chain that leads back
    // to the copied group, show the children were rebuilt rather than shared.
    CAppParam* pText = pGroup->_GetAt("NET\\INNER\\TEXT");
    ASSERT_NE(pText, nullptr);
    EXPECT_NE(pText, pSource->_GetAt("NET\\INNER\\TEXT"));
    EXPECT_EQ(pText->GetParent()->GetParent()->GetParent(), pGroup);
    pText->SetValue(CString("changed"));
    pGroup->SetName("Other");
    CAppParamListKey* pKeys = nullptr;
    ASSERT_TRUE(pGroup->GetAt("KEYS", pKeys));
    // Emptying a key list and removing a child would show in the source dump if any container were
    // shared.
    pKeys->RemoveAll();
    pGroup->RemoveParam("SPEED");
    EXPECT_EQ(Dump(pSource.get()), before);
}

TEST(Clone, IntoAnExistingDestinationReplacesMembersAndChildren)
{
    auto pSource = BuildEveryKindTree();
    CAppParamGroup dest;
    dest.SetName("Old");
    CAppParam* pOldOnly = Add(&dest, "OLD_ONLY", new CAppParamValue);
    Add(&dest, "NET", new CAppParamValue);
    ASSERT_NE(pOldOnly, nullptr);

    CAppParam* pDest = &dest;
    // EN_ADD_KEY is passed as the clone's group mode. The destination object is kept, its name and
    // children become the source's, and NET, which was a value here, now matches the source's
    // group.
    CAppStreamBin::CloneRecord clone(CAppParamGroup::EN_ADD_KEY);
    clone.GetClone(pDest, pSource.get());
    // The destination pointer still names dest, so the existing object was filled and not
    // replaced.
    EXPECT_EQ(pDest, &dest);
    EXPECT_EQ(Dump(&dest), Dump(pSource.get()));
    EXPECT_EQ(dest._GetAt("OLD_ONLY"), nullptr);
}

// Members match by record name without regard to case, so LABEL takes label. A name whose kind
// differs keeps the destination's value: Count as text, Text as bytes. The key, both 64-bit fields
// and the list copy across, the list being a CStringList on one side and a CStringArray on the
// other.
TEST(Clone, MembersMatchByNameIgnoringCaseAndKindChangesAreLeftAlone)
{
    CWideSource source;
    source.SetKey("SRC");
    source.m_list.AddTail("a");
    source.m_list.AddTail("b");
    CWideDest dest;
    CAppParam* pDest = &dest;
    CAppStreamBin::CloneRecord clone;
    clone.GetClone(pDest, &source);

    EXPECT_EQ(dest.GetKey(), "SRC");
    EXPECT_EQ(dest.m_strLabel, "source label");
    EXPECT_EQ(dest.m_strCount, "unchanged");
    ASSERT_EQ(dest.m_text.GetSize(), 1);
    EXPECT_EQ(dest.m_text[0], 9);
    // The 64-bit members are copied like the others.
    EXPECT_EQ(dest.m_nBig, -0x123456789ALL);
    EXPECT_EQ(dest.m_nHuge, 0xFEDCBA9876543210ull);
    ASSERT_EQ(dest.m_list.GetSize(), 2);
    EXPECT_EQ(dest.m_list[1], "b");
}

TEST(Clone, SixtyFourBitMembersSurviveAnUndoImage)
{
    CWideSource source;
    // CreateUndo records the members as they are now. MakeUndo writes them back after the changes,
    // so every field returns to its value at CreateUndo.
    std::unique_ptr<CAppToolsBin::Stream> pUndo(CAppStreamBin::CreateUndo(&source));
    source.m_nBig = 1;
    source.m_nHuge = 2;
    source.m_vText = CAppVariant(CString("other"));
    CAppStreamBin::MakeUndo(pUndo.get(), &source);
    EXPECT_EQ(source.m_nBig, -0x123456789ALL);
    EXPECT_EQ(source.m_nHuge, 0xFEDCBA9876543210ull);
    EXPECT_EQ(static_cast<CString>(source.m_vText), "text");
}

// MergeParam fills the destination in place. Children found under the same key keep their objects
// and take the source's name and value; "net" matches "NET". Children only the destination has
// stay, and children only the source has are added as copies at the end. The source keeps both its
// children.
TEST(Clone, MergeKeepsExistingChildrenAndAddsMissingOnes)
{
    CAppParamGroup source;
    source.SetName("Merged name");
    CAppParamGroup* pSrcNet = Add(&source, "NET", new CAppParamGroup, "Source net");
    Add(pSrcNet, "IP", new CAppParamValue)->SetValue(CString("10.0.0.1"));
    Add(pSrcNet, "MASK", new CAppParamValue)->SetValue(CString("255.0.0.0"));
    Add(&source, "NEW", new CAppParamValue)->SetValue(CString("new"));

    CAppParamGroup dest;
    CAppParamGroup* pDestNet = Add(&dest, "net", new CAppParamGroup, "Dest net");
    CAppParamValue* pDestIp = Add(pDestNet, "IP", new CAppParamValue);
    pDestIp->SetValue(CString("192.168.0.1"));
    CAppParamValue* pGateway = Add(pDestNet, "GATEWAY", new CAppParamValue);
    CAppParamValue* pKept = Add(&dest, "KEPT", new CAppParamValue);

    CAppStreamBin::MergeParam(&dest, &source);

    EXPECT_EQ(dest.GetName(nullptr), "Merged name");
    // The same objects remain, filled from the source.
    EXPECT_EQ(dest._GetAt("NET"), pDestNet);
    EXPECT_EQ(pDestNet->GetName(nullptr), "Source net");
    EXPECT_EQ(pDestNet->_GetAt("IP"), pDestIp);
    CString strIp;
    pDestIp->GetValue(strIp);
    EXPECT_EQ(strIp, "10.0.0.1");
    EXPECT_EQ(pDestNet->_GetAt("GATEWAY"), pGateway);
    EXPECT_EQ(dest._GetAt("KEPT"), pKept);
    // Missing keys come as copies.
    CAppParam* pMask = pDestNet->_GetAt("MASK");
    ASSERT_NE(pMask, nullptr);
    EXPECT_NE(pMask, pSrcNet->_GetAt("MASK"));
    ASSERT_NE(dest._GetAt("NEW"), nullptr);
    // dest already held net and KEPT, so the added NEW lands at index 2.
    EXPECT_EQ(dest.GetKeyAt(2), "NEW");
    EXPECT_EQ(source.GetCount(), 2u);

    // A null destination is refused with "Bad pointer".
    EXPECT_EQ(Thrown([&] { CAppStreamBin::MergeParam(nullptr, &source); }), "Exception >Bad pointer");
}

// AddParams walks the given keys. A key the source lacks is skipped, and one the destination lacks
// is copied whole. A key present in both gains only the children the destination lacks, and the
// existing children keep their objects and values.
TEST(Clone, AddParamsCompletesOrCopiesByKey)
{
    CAppParamGroup source;
    CAppParamGroup* pSrcBoth = Add(&source, "BOTH", new CAppParamGroup);
    Add(pSrcBoth, "SHARED", new CAppParamValue)->SetValue(CString("source"));
    CAppParamGroup* pSrcInner = Add(pSrcBoth, "MISSING", new CAppParamGroup);
    Add(pSrcInner, "DEEP", new CAppParamValue);
    Add(&source, "SOURCE_ONLY", new CAppParamValue)->SetValue(CString("only"));

    CAppParamGroup dest;
    CAppParamGroup* pDestBoth = Add(&dest, "BOTH", new CAppParamGroup);
    CAppParamValue* pShared = Add(pDestBoth, "SHARED", new CAppParamValue);
    pShared->SetValue(CString("dest"));

    CStringArray keys;
    keys.Add("ABSENT");
    keys.Add("SOURCE_ONLY");
    keys.Add("BOTH");
    CAppStreamBin::AddParams(&dest, &source, keys);

    EXPECT_EQ(dest._GetAt("ABSENT"), nullptr);
    CAppParam* pCopy = dest._GetAt("SOURCE_ONLY");
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, source._GetAt("SOURCE_ONLY"));
    EXPECT_EQ(Dump(pCopy), Dump(source._GetAt("SOURCE_ONLY")));
    // In both: only the children the destination lacks, whole; the others untouched.
    EXPECT_EQ(pDestBoth->_GetAt("SHARED"), pShared);
    CString strShared;
    pShared->GetValue(strShared);
    EXPECT_EQ(strShared, "dest");
    ASSERT_NE(dest._GetAt("BOTH\\MISSING\\DEEP"), nullptr);
    // The two are BOTH and SOURCE_ONLY; ABSENT added nothing.
    EXPECT_EQ(dest.GetCount(), 2u);

    // Adding again changes nothing.
    const std::string after = Dump(&dest);
    CAppStreamBin::AddParams(&dest, &source, keys);
    EXPECT_EQ(Dump(&dest), after);

    // A parameter that is not a group, or whose key the source lacks, stops quietly.
    CAppStreamBin::AddGroupParams(pShared, &source);
    CAppStreamBin::AddGroupParams(&dest, &source);
    EXPECT_EQ(Dump(&dest), after);
}

// Copying a group into its own ancestor throws "Clone Error" and leaves the child in place. A null
// source throws "Bad pointer".
TEST(Clone, RefusesToCopyIntoItsOwnAncestor)
{
    CAppParamGroup root;
    CAppParamGroup* pChild = Add(&root, "CHILD", new CAppParamGroup);
    Add(pChild, "LEAF", new CAppParamValue);
    CAppParam* pDest = &root;
    CAppStreamBin::CloneRecord clone;
    EXPECT_EQ(Thrown([&] { clone.GetClone(pDest, pChild); }), "Exception >Clone Error");
    EXPECT_EQ(root._GetAt("CHILD"), pChild);

    // Onto itself: nothing to do.
    pDest = pChild;
    clone.GetClone(pDest, pChild);
    EXPECT_NE(pChild->_GetAt("LEAF"), nullptr);
    EXPECT_EQ(Thrown([&] { CAppParam* p = nullptr; clone.GetClone(p, nullptr); }), "Exception >Bad pointer");
}

TEST(Clone, StoreKeepsValuesHandedOverAsLocalCopies)
{
    // A Serialize may check a member through a local copy (the address's part number does):
    // the store must keep the value, since the local is gone before the copy is made.
    CAppStreamBin::CloneStore store;
    {
        // Every value, including the CAppTools::Type, is overwritten after Do. The checks below
        // can pass only if the store kept its own copy.
        int nLocal = 7;
        BYTE byLocal = 0x5A;
        std::uint64_t nWide = 0xFEDCBA9876543210ull;
        CAppTools::Type type(CAppTools::Type::VT_APP_STRING);
        store.Do("Int", nLocal);
        store.Do("Byte", byLocal);
        store.Do("Wide", nWide);
        store.Do("Type", type);
        nLocal = 99;
        byLocal = 0;
        nWide = 0;
        type = CAppTools::Type(0);
    }
    // Each Find is followed by GetValue(0), which must point to the kept copy, of the type that
    // was handed in.
    ASSERT_TRUE(store.Find("Int"));
    EXPECT_EQ(*static_cast<int*>(store.GetValue(0)), 7);
    ASSERT_TRUE(store.Find("Byte"));
    EXPECT_EQ(*static_cast<BYTE*>(store.GetValue(0)), 0x5A);
    ASSERT_TRUE(store.Find("Wide"));
    EXPECT_EQ(*static_cast<std::uint64_t*>(store.GetValue(0)), 0xFEDCBA9876543210ull);
    ASSERT_TRUE(store.Find("Type"));
    EXPECT_EQ(static_cast<UINT>(*static_cast<CAppTools::Type*>(store.GetValue(0))), CAppTools::Type::VT_APP_STRING);
}
