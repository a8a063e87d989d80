/*
 * Tests CAppParamGroup as a keyed, ordered container: routes through nested groups, lookups that
 * ignore key case, the add modes and auto-index counter, wildcard walks, reordering, ownership,
 * replacement and values read by path. Tree builds a small fixed hierarchy and keeps raw member
 * pointers, so cases compare lookup results by identity. Reported failures are read from a
 * CRecordingOutput through Texts, and thrown errors are turned into text by ThrownMessage.
 */
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamArray.h"
#include "RecordingOutput.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// root{SYS_CONST{FTP_PATH}, TCPIP{GEN_IPADDR}, A{B{C}}}
struct Tree
{
    // The groups adopt each new member, as OwnershipAndCounts shows, so root frees the whole tree
    // when Tree goes; the stored pointers do not own and stay valid only while root lives.
    Tree()
    {
        auto* pConst = root.SetAt("SYS_CONST", new CAppParamGroup("Constants"));
        pFtp = pConst->SetAt("FTP_PATH", new CAppParam);
        auto* pTcp = root.SetAt("TCPIP", new CAppParamGroup("TCP/IP"));
        pIp = pTcp->SetAt("GEN_IPADDR", new CAppParam);
        auto* pA = root.SetAt("A", new CAppParamGroup);
        pB = pA->SetAt("B", new CAppParamGroup);
        pC = pB->SetAt("C", new CAppParam);
    }
    CAppParam* Get(CAppParamGroup& from, const char* pszPath)
    {
        // p starts null, so a lookup that does not set it yields nullptr, which the failing cases
        // expect.
        CAppParam* p = nullptr;
        from.GetAt(pszPath, p);
        return p;
    }
    CAppParamGroup root;
    CAppParam* pFtp = nullptr;
    CAppParam* pIp = nullptr;
    CAppParamGroup* pB = nullptr;
    CAppParam* pC = nullptr;
};

std::vector<std::string> Keys(const CAppParamGroup& group)
{
    std::vector<std::string> keys;
    for (POSITION pos = group.GetStartPosition(); pos != nullptr;)
        keys.push_back(static_cast<const char*>(group.GetNextPtr(pos)->GetKey()));
    return keys;
}

// Counts its own destructions, so a test can see who freed it.
struct CountedParam : CAppParam
{
    explicit CountedParam(int& nDeleted) : m_nDeleted(nDeleted) {}
    ~CountedParam() override { ++m_nDeleted; }
    int& m_nDeleted;
};

// Looks two members up in its group as it goes, as a member that unhooks
// itself from its neighbours would.
struct LookingParam : CAppParam
{
    explicit LookingParam(std::vector<std::pair<bool, bool>>& seen) : m_seen(seen) {}
    // GetParent is followed without a test, so this kind must only be destroyed while it still
    // belongs to a group.
    ~LookingParam() override
    {
        m_seen.emplace_back(GetParent()->_GetAt("M0") != nullptr, GetParent()->_GetAt("M19") != nullptr);
    }
    std::vector<std::pair<bool, bool>>& m_seen;
};

} // namespace

TEST(ParamGroup, KeyPaths)
{
    Tree t;
    CAppParamGroup* pConst = nullptr;
    ASSERT_TRUE(t.root.GetAt("SYS_CONST", pConst));
    CAppParamGroup* pTcp = nullptr;
    ASSERT_TRUE(t.root.GetAt("tcpip\\", pTcp));

    // Worked routes: ".." in "..\TCPIP\GEN_IPADDR" climbs from SYS_CONST to root, "." stays put, a
    // dot between names also separates them as in A.B, and "\" alone gives root itself. Runs of
    // separators (A...B, A\\B) and ".." above root give nullptr. From pB, "\A\B" and
    // "\TCPIP\GEN_IPADDR" are routes only root holds, while C lives in pB, so finding pC with "\C"
    // shows that lookup began at pB.
    struct Case {
        CAppParamGroup* pFrom;
        const char* pszPath;
        CAppParam* pExpected;
    } cases[] = {
        {&t.root, "SYS_CONST\\FTP_PATH", t.pFtp},
        {&t.root, "sys_const\\ftp_path", t.pFtp},
        {pConst, "..\\TCPIP\\GEN_IPADDR", t.pIp},
        {t.pB, "\\A\\B", t.pB},
        {t.pB, "\\TCPIP\\GEN_IPADDR", t.pIp},
        {t.pB, "\\C", t.pC}, // one backslash only: from the group asked
        {&t.root, "TCPIP\\", pTcp},
        {&t.root, "A.B\\C", t.pC},
        {&t.root, "A\\B\\C", t.pC},
        {&t.root, ".\\A\\.\\B\\C", t.pC},
        {&t.root, "\\", &t.root},
        {&t.root, "..", nullptr},
        {&t.root, "..\\A", nullptr},
        {&t.root, "NOGROUP\\X", nullptr},
        {&t.root, "SYS_CONST\\FTP_PATH\\X", nullptr}, // a leaf is no route
        {&t.root, "A...B\\C", nullptr},
        {&t.root, "A\\\\B\\C", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Get(*c.pFrom, c.pszPath), c.pExpected) << c.pszPath;

    // GetFullKey carries a leading backslash and GetPath does not.
    EXPECT_EQ(t.pIp->GetFullKey(), "\\TCPIP\\GEN_IPADDR");
    EXPECT_EQ(t.pIp->GetPath(), "TCPIP\\GEN_IPADDR");
    CString strPath;
    // The out-parameter form also returns the top group reached; for a parameter with no group it
    // returns nullptr and writes "\".
    EXPECT_EQ(t.pC->GetPath(strPath), &t.root);
    EXPECT_EQ(strPath, "A\\B\\C");
    EXPECT_EQ(t.root.GetPath(), "\\");
    CAppParam loose;
    EXPECT_EQ(loose.GetPath(strPath), nullptr);
    EXPECT_EQ(strPath, "\\");
}

TEST(ParamGroup, LookupFailuresAndReports)
{
    Tree t;
    CRecordingOutput out;
    CAppParam* p = nullptr;
    // An empty key fails and is reported; the empty root key and name show as the blank and "()"
    // in the text.
    EXPECT_FALSE(t.root.GetAt("", p));
    EXPECT_EQ(Texts(out), (std::vector<std::string>{
                                  "Error: Trying to get a param from  () but the key is empty."}));
    out.m_messages.clear();

    CAppParamGroup* pGroup = nullptr;
    EXPECT_TRUE(t.root.Lookup("A\\B", pGroup));
    EXPECT_EQ(pGroup, t.pB);
    // Lookup into a group pointer throws, rather than returning false, when the route ends on a
    // plain parameter.
    EXPECT_EQ(ThrownMessage([&] { t.root.Lookup("TCPIP\\GEN_IPADDR", pGroup); }),
        "Exception >Not an derived class for this pointer");

    t.root.SetKey("ROOT");
    t.root.SetName("Root");
    // A route through a missing group is reported with its last segment and the key and name of
    // the group asked, whereas a plain absent key fails silently.
    EXPECT_FALSE(t.root.RemoveParam("NOGROUP\\X"));
    EXPECT_EQ(Texts(out), (std::vector<std::string>{
                                  "Error: Trying to get the param X from ROOT (Root) but the param is not found."}));
    out.m_messages.clear();
    EXPECT_FALSE(t.root.RemoveParam("X"));
    EXPECT_TRUE(Texts(out).empty());
    EXPECT_TRUE(t.root.RemoveParam("a\\b\\c"));
    EXPECT_EQ(t.pB->GetCount(), 0u);

    CString strName;
    EXPECT_TRUE(t.root.FindName("TCPIP", strName, nullptr));
    EXPECT_EQ(strName, "TCP/IP");
    EXPECT_FALSE(t.root.FindName("NOPE", strName, nullptr));
    // Setting 0x3 then resetting 0x1 leaves 0x3 & ~0x1 = 0x2.
    EXPECT_TRUE(t.root.FindSetFlags("TCPIP\\GEN_IPADDR", 0x3));
    EXPECT_TRUE(t.root.FindResetFlags("TCPIP\\GEN_IPADDR", 0x1));
    EXPECT_EQ(t.pIp->GetFlags(), 0x2u);
}

TEST(ParamGroup, AddModes)
{
    CAppParamGroup group;
    // The suffix comes from the group's counter, not from the keys present: removing CONN_0 does
    // not free index 0, and after three adds the counter is 3.
    EXPECT_EQ(group.SetAt("CONN", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetKey(), "CONN_0");
    EXPECT_EQ(group.SetAt("CONN", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetKey(), "CONN_1");
    EXPECT_TRUE(group.RemoveParam("CONN_0"));
    EXPECT_EQ(group.SetAt("CONN", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetKey(), "CONN_2");
    EXPECT_EQ(group.GetAutoIndex(), 3u);

    // A key already taken by a hand-made member is passed over.
    group.SetAt("SLOT_3", new CAppParam);
    // With the counter at 3, SLOT_3 clashes regardless of case, so the index moves to 4; the base
    // keeps its own case, and an empty base yields "_5".
    EXPECT_EQ(group.SetAt("slot", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetKey(), "slot_4");
    EXPECT_EQ(group.SetAt("", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetKey(), "_5");

    // If absent: the second add comes back untouched, the first stays.
    auto* pFirst = group.SetAt("GEN_IPADDR", new CAppParam, CAppParamGroup::EN_ADD_IF_ABSENT);
    CAppParam second;
    // The refused parameter is handed back, not adopted, so the caller still owns it.
    EXPECT_EQ(group.SetAt("gen_ipaddr", &second, CAppParamGroup::EN_ADD_IF_ABSENT), &second);
    EXPECT_EQ(second.GetKey(), "");
    EXPECT_EQ(second.GetParent(), nullptr);
    CAppParam* p = nullptr;
    ASSERT_TRUE(group.GetAt("GEN_IPADDR", p));
    EXPECT_EQ(p, pFirst);

    // A plain add under a taken key is refused and leaves the parameter alone.
    CAppParam third;
    EXPECT_EQ(group.SetAt("GEN_IPADDR", &third), nullptr);
    EXPECT_EQ(third.GetKey(), "");
    EXPECT_EQ(third.GetParent(), nullptr);

    // An unknown mode frees the parameter.
    int nDeleted = 0;
    // For this mode the group deletes the parameter and throws, so nDeleted reaches 1, while a
    // null pointer throws with nothing to free.
    EXPECT_EQ(ThrownMessage([&] { group.SetAt("X", new CountedParam(nDeleted), CAppParamGroup::EN_ADD_MODE(3)); }),
        "Exception >Invalid Data");
    EXPECT_EQ(nDeleted, 1);
    EXPECT_EQ(ThrownMessage([&] { group.SetAt<CAppParam>("X", nullptr); }), "Exception >Bad pointer");

    // A route that cannot be followed keeps the parameter with the caller.
    CRecordingOutput out;
    CountedParam orphan(nDeleted);
    // Only the missing-group route is reported; the trailing-backslash and empty keys return
    // nullptr too, and nDeleted staying at 1 shows none freed the stack parameter.
    EXPECT_EQ(group.SetAt("NOGROUP\\X", &orphan), nullptr);
    EXPECT_EQ(Texts(out).size(), 1u);
    EXPECT_EQ(group.SetAt("NOGROUP\\", &orphan), nullptr);
    EXPECT_EQ(group.SetAt("", &orphan), nullptr);
    EXPECT_EQ(group.SetAt("", &orphan, CAppParamGroup::EN_ADD_IF_ABSENT), nullptr);
    EXPECT_EQ(nDeleted, 1);
    EXPECT_EQ(orphan.GetParent(), nullptr);

    // Adding through a route counts on the group asked.
    CAppParamGroup root;
    auto* pSub = root.SetAt("SUB", new CAppParamGroup);
    // The suffix is taken from root's counter, which advances to 1, while the sub-group's counter
    // stays at 0 even though ITEM_0 lands there.
    EXPECT_EQ(root.SetAt("SUB\\ITEM", new CAppParam, CAppParamGroup::EN_ADD_AUTO_INDEX)->GetParent(), pSub);
    EXPECT_EQ(root.GetAutoIndex(), 1u);
    EXPECT_EQ(pSub->GetAutoIndex(), 0u);
    EXPECT_EQ(pSub->GetKeyAt(0), "ITEM_0");
}

TEST(ParamGroup, KeysOrderAndPatterns)
{
    CAppParamGroup group;
    for (const char* pszKey : {"CONN_0", "Conn_1", "CON", "CONN_7", "CONN_12"})
        group.SetAt(pszKey, new CAppParam);

    CAppParam* p = nullptr;
    // Lookup ignores case, but the stored key keeps the case it was added with.
    EXPECT_TRUE(group.GetAt("conn_1", p));
    EXPECT_EQ(p->GetKey(), "Conn_1");
    EXPECT_EQ(group.GetKeyAt(1), "Conn_1");
    EXPECT_EQ(group.GetKeyAt(5), "");

    auto match = [&](const char* pszPattern) {
        std::vector<std::string> keys;
        POSITION pos = group.GetStartPosition();
        while (CAppParam* pFound = group.GetNextPtr(pszPattern, pos))
            keys.push_back(static_cast<const char*>(pFound->GetKey()));
        EXPECT_EQ(pos, nullptr);
        return keys;
    };
    // An upper-case pattern matches keys in any case, yet "conn*" matches nothing; "?" stands for
    // exactly one character, so CONN_12 is left out, and a pattern without wildcards matches only
    // the exact key.
    EXPECT_EQ(match("CONN*"), (std::vector<std::string>{"CONN_0", "Conn_1", "CONN_7", "CONN_12"}));
    EXPECT_EQ(match("CONN_?"), (std::vector<std::string>{"CONN_0", "Conn_1", "CONN_7"}));
    EXPECT_EQ(match("CON"), (std::vector<std::string>{"CON"}));
    EXPECT_EQ(match("conn*"), (std::vector<std::string>{}));
    EXPECT_EQ(match("*"), Keys(group));

    // Move Up goes towards the start, whatever the case of the key given.
    CAppParamGroup order;
    for (const char* pszKey : {"B", "a", "C"})
        order.SetAt(pszKey, new CAppParam);
    // MoveUp on "A" finds "a" and swaps it with B; moving the first member up, the last down, or
    // an unknown key changes nothing.
    order.MoveUp("A");
    EXPECT_EQ(Keys(order), (std::vector<std::string>{"a", "B", "C"}));
    order.MoveUp("a");
    EXPECT_EQ(Keys(order), (std::vector<std::string>{"a", "B", "C"}));
    order.MoveDown("a");
    EXPECT_EQ(Keys(order), (std::vector<std::string>{"B", "a", "C"}));
    order.MoveDown("c");
    order.MoveDown("nope");
    EXPECT_EQ(Keys(order), (std::vector<std::string>{"B", "a", "C"}));
    order.MoveUp("c");
    EXPECT_EQ(Keys(order), (std::vector<std::string>{"B", "C", "a"}));
}

TEST(ParamGroup, OwnershipAndCounts)
{
    int nDeleted = 0;
    {
        CAppParamGroup group;
        group.SetAt("A", new CountedParam(nDeleted));
        group.SetAt("B", new CountedParam(nDeleted));
        group.SetAt("G", new CAppParamGroup);
        // The count includes the group itself beside its three members, and the size counts the
        // two groups and the two plain parameters.
        EXPECT_EQ(group.ObjectCount(), 4u);
        // CountedParam has no run-time class of its own: it counts as a CAppParam.
        EXPECT_EQ(group.ObjectSize(), 2 * sizeof(CAppParamGroup) + 2 * sizeof(CAppParam));
        // Removing a member deletes it, and the group's destruction frees the rest, bringing
        // nDeleted to 2.
        EXPECT_TRUE(group.RemoveParam("a"));
        EXPECT_EQ(nDeleted, 1);
    }
    EXPECT_EQ(nDeleted, 2);

    // A member going with its group finds the members not yet gone and none of
    // those already gone (enough members for the group to index them).
    std::vector<std::pair<bool, bool>> seen;
    {
        CAppParamGroup group;
        for (int i = 0; i < 20; ++i)
            group.SetAt(CString(("M" + std::to_string(i)).c_str()), new LookingParam(seen));
        group.RemoveAll();
        EXPECT_EQ(group.GetCount(), 0u);
    }
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(seen.front(), std::make_pair(false, true));
    EXPECT_EQ(seen.back(), std::make_pair(false, false));

    CountedParam kept(nDeleted);
    {
        CAppParamGroup group;
        group.SetAt("K", &kept);
        // With auto-delete off the group leaves its members alive, which kept needs since it lives
        // on the stack.
        group.SetAutoDelete(FALSE);
    }
    EXPECT_EQ(nDeleted, 2);
}

// A replacement takes the key it is given and the end of the group, as a removal and
// an add would, in a small group (found by a walk) and an indexed one alike.
TEST(ParamGroup, ReplaceParamTakesTheKeyAndTheEnd)
{
    for (const int nCount : {3, 20}) {
        int nDeleted = 0;
        CAppParamGroup group;
        std::vector<std::string> keys;
        for (int i = 0; i < nCount; ++i) {
            keys.push_back("Param" + std::to_string(i));
            group.SetAt(CString(keys.back().c_str()), new CountedParam(nDeleted));
        }
        auto* pNew = new CAppParam;
        // The old Param1 is deleted, and the new one takes key Param1 at the end: for three
        // members the order becomes Param0, Param2, Param1.
        ASSERT_TRUE(group.ReplaceParam("Param1", pNew)) << nCount;
        EXPECT_EQ(nDeleted, 1);
        keys.erase(keys.begin() + 1);
        keys.push_back("Param1");
        EXPECT_EQ(Keys(group), keys) << nCount;
        EXPECT_EQ(group._GetAt("PARAM1"), pNew);
        EXPECT_EQ(pNew->GetParent(), &group);
        EXPECT_EQ(group.GetCount(), static_cast<UINT>(nCount));

        // An absent key changes nothing and leaves the parameter to the caller.
        CountedParam stray(nDeleted);
        EXPECT_FALSE(group.ReplaceParam("Param99", &stray));
        EXPECT_FALSE(group.ReplaceParam("Param0", nullptr));
        EXPECT_EQ(Keys(group), keys) << nCount;
        EXPECT_EQ(stray.GetParent(), nullptr);
        EXPECT_EQ(nDeleted, 1);
        // Every key must still lead to the member carrying it, so the lookup has kept in step with
        // the reorder.
        for (const std::string& key : keys)
            EXPECT_EQ(group._GetAt(CString(key.c_str()))->GetKey(), key.c_str()) << nCount;
    }
}

TEST(ParamGroup, ValuesThroughPaths)
{
    CAppParamGroup group;
    group.SetAt("X", new CAppParam);
    CString strValue = "unchanged";
    // On a missing key GetValue and SetValue return false; on a present base parameter both return
    // true, and GetValue writes an empty string.
    EXPECT_FALSE(group.GetValue("NOPE", strValue));
    EXPECT_TRUE(group.GetValue("X", strValue)); // the base holds no value
    EXPECT_EQ(strValue, "");
    EXPECT_FALSE(group.SetValue("NOPE", 5u));
    EXPECT_TRUE(group.SetValue("X", 5u));
}
