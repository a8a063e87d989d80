#include "vantor/AppKeyToPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
struct CCounted
{
    explicit CCounted(const char* psz) : m_strKey(psz) { ++s_nAlive; }
    virtual ~CCounted() { --s_nAlive; }
    CString m_strKey;
    static int s_nAlive;
};
int CCounted::s_nAlive = 0;

CString Order(const CAppKeyToPtr<CCounted>& map)
{
    CString s;
    for (POSITION pos = map.GetStartPosition(); pos;)
        s += map.GetNext(pos)->m_strKey;
    return s;
}
}

TEST(KeyToPtrTest, KeysIgnoreCaseAndKeepInsertionOrder)
{
    CAppKeyToPtr<CCounted> map(TRUE);
    CCounted* pConn = new CCounted("Conn");
    EXPECT_NE(map.SetAt("Conn", pConn), nullptr);
    EXPECT_EQ(map.Lookup("CONN"), pConn);
    EXPECT_EQ(map.Lookup("conn"), pConn);
    CCounted other("x");
    EXPECT_EQ(map.SetAt("CONN", &other), nullptr);
    EXPECT_EQ(map.SetAt("", &other), nullptr);
    EXPECT_EQ(map.SetAt("k", nullptr), nullptr);
    EXPECT_EQ(map.Lookup("Conn"), pConn);
    EXPECT_EQ(map.GetKeyAt(map.GetStartPosition()), "CONN");
    map.RemoveAll(TRUE);

    POSITION posB = map.SetAt("B", new CCounted("B"));
    map.SetAt("A", new CCounted("A"));
    map.SetAt("C", new CCounted("C"));
    EXPECT_EQ(Order(map), "BAC");
    map.SetAt("D", new CCounted("D"), posB);
    EXPECT_EQ(Order(map), "BDAC");
    EXPECT_EQ(map.FindIndex(4), nullptr);
    EXPECT_EQ(map.FindIndex(-1), nullptr);
    EXPECT_EQ(map.GetKeyAt(map.FindIndex(1)), "D");
}

// Keys fold only the letters a-z, whatever their length and wherever the byte falls in
// the eight read at a time; the bytes beside the letters and those above 0x7F stay.
TEST(KeyToPtrTest, KeysFoldOnlyAsciiLettersAtAnyLength)
{
    // Every byte at every place of a word, among every other byte: no fold reaches a neighbour.
    const auto upperByBytes = [](uint64_t w) {
        uint64_t upper = 0;
        for (int i = 0; i < 8; ++i)
            upper |= uint64_t(static_cast<unsigned char>(CString::UpperChar(static_cast<char>(w >> 8 * i)))) << 8 * i;
        return upper;
    };
    for (uint64_t nByte = 0; nByte < 256; ++nByte)
        for (uint64_t nOther = 0; nOther < 256; ++nOther)
            for (int nShift = 0; nShift < 64; nShift += 8) {
                const uint64_t w = (WordScan::kEachByte * nOther & ~(uint64_t(0xFF) << nShift)) | nByte << nShift;
                ASSERT_EQ(WordScan::UpperAscii(w), upperByBytes(w)) << nByte << " among " << nOther << " at " << nShift;
            }
    CAppKeyToPtr<CCounted> map(TRUE);
    std::vector<std::string> keys;
    for (size_t n = 1; n <= 20; ++n) {
        // Mixed case of every length, with the bytes on either side of a-z and one above 0x7F.
        std::string key;
        for (size_t i = 0; i < n; ++i)
            key += "aZ`{@[z\xE9"[i % 8];
        keys.push_back(key);
        ASSERT_NE(map.SetAt(key.c_str(), new CCounted(key.c_str())), nullptr) << key;
    }
    for (const std::string& key : keys) {
        std::string other = key;
        for (char& ch : other)
            ch = ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch;
        ASSERT_NE(map.Lookup(other.c_str()), nullptr) << other;
        EXPECT_EQ(map.Lookup(other.c_str())->m_strKey, key.c_str());
        // The bytes beside the letters are not letters: '`' is not '@' nor '{' '['.
        for (auto [from, to] : {std::pair{'`', '@'}, std::pair{'{', '['}})
            if (const size_t at = key.find(from); at != std::string::npos) {
                std::string near = key;
                near[at] = to;
                EXPECT_EQ(map.Lookup(near.c_str()), nullptr) << near;
            }
    }
}

// A replacement keeps the member's node, so its position and key, and takes it to the end.
TEST(KeyToPtrTest, ReplaceAtTailKeepsThePositionAndMovesToTheEnd)
{
    for (const int nCount : {3, 12}) {
        CAppKeyToPtr<CCounted> map(TRUE);
        std::vector<POSITION> positions;
        std::string order;
        for (int i = 0; i < nCount; ++i) {
            const std::string key(1, char('A' + i));
            positions.push_back(map.SetAt(key.c_str(), new CCounted(key.c_str())));
            order += key;
        }
        auto* pNew = new CCounted("b");
        CCounted* pOld = map.ReplaceAtTail("b", pNew);
        ASSERT_NE(pOld, nullptr);
        EXPECT_EQ(pOld->m_strKey, "B");
        delete pOld;
        order.erase(1, 1);
        EXPECT_EQ(Order(map), (order + "b").c_str()) << nCount;
        EXPECT_EQ(map.Lookup("B"), pNew);
        EXPECT_EQ(map.GetKeyAt(positions[1]), "B");
        EXPECT_EQ(map.GetNext(positions[1]), pNew);
        EXPECT_EQ(positions[1], nullptr);
        // The last member replaced stays last; absent keys and null objects change nothing.
        CCounted* pSame = new CCounted("b2");
        delete map.ReplaceAtTail("B", pSame);
        CCounted stray("x");
        EXPECT_EQ(map.ReplaceAtTail("Z", &stray), nullptr);
        EXPECT_EQ(map.ReplaceAtTail("A", nullptr), nullptr);
        EXPECT_EQ(Order(map), (order + "b2").c_str()) << nCount;
        EXPECT_EQ(map.GetCount(), nCount);
        EXPECT_TRUE(map.RemoveKey("b", TRUE));
        EXPECT_EQ(map.Lookup("B"), nullptr);
    }
    EXPECT_EQ(CCounted::s_nAlive, 0);
}

// A place kept from the insert spares the search only while it still holds the key's
// node: a removal since, or another key, sends the replacement to the index (a freed
// node is never read, which the address sanitizer would report).
TEST(KeyToPtrTest, AKeptPlaceIsTrustedOnlyWhileNoMemberLeft)
{
    for (const int nCount : {3, 12}) {
        CAppKeyToPtr<CCounted> map(TRUE);
        std::string order;
        for (int i = 0; i < nCount; ++i) {
            const std::string key(1, char('A' + i));
            map.SetAt(key.c_str(), new CCounted(key.c_str()));
            order += key;
        }
        const CString strLast(order.substr(order.size() - 1));
        const auto place = map.GetTailPlace(map.Lookup(strLast));
        ASSERT_NE(place.pos, nullptr);
        EXPECT_EQ(map.GetTailPlace(map.Lookup("A")).pos, nullptr); // not the last member
        // Another key than the place's: that key's member is replaced.
        delete map.ReplaceAtTail("a", new CCounted("a2"), place);
        // The place's own key: its member.
        delete map.ReplaceAtTail(strLast, new CCounted("z"), place);
        EXPECT_EQ(Order(map), (order.substr(1, order.size() - 2) + "a2z").c_str()) << nCount;
        // A removal since: found by the index all the same.
        const auto kept = map.GetTailPlace(map.Lookup(strLast));
        EXPECT_TRUE(map.RemoveKey("B", TRUE));
        CCounted* pOld = map.ReplaceAtTail(strLast, new CCounted("z2"), kept);
        ASSERT_NE(pOld, nullptr);
        EXPECT_EQ(pOld->m_strKey, "z");
        delete pOld;
        // Its node freed: the key is absent, and nothing changes.
        EXPECT_TRUE(map.RemoveKey(strLast, TRUE));
        CCounted stray("y");
        EXPECT_EQ(map.ReplaceAtTail(strLast, &stray, kept), nullptr);
        EXPECT_EQ(map.GetCount(), nCount - 2);
    }
    EXPECT_EQ(CCounted::s_nAlive, 0);
}

TEST(KeyToPtrTest, MovesSwapWithNeighbours)
{
    struct Case
    {
        bool bUp;
        const char* pszKey;
        const char* pszOrder;
    };
    const Case cases[] = {
        {true, "A", "BCA"}, {false, "A", "ABC"}, {true, "C", "BAC"}, {false, "B", "BAC"},
        {true, "Z", "BAC"}, {true, "a", "BCA"}, // keys fold case here too
    };
    for (const Case& c : cases) {
        CAppKeyToPtr<CCounted> map(TRUE);
        for (const char* k : {"B", "A", "C"})
            map.SetAt(k, new CCounted(k));
        if (c.bUp)
            map.MoveUp(c.pszKey);
        else
            map.MoveDown(c.pszKey);
        EXPECT_EQ(Order(map), c.pszOrder) << c.bUp << c.pszKey;
        // Every key still finds its member after the move: each removal takes out the right one.
        std::string rest = c.pszOrder;
        for (const char* k : {"A", "C", "B"}) {
            EXPECT_EQ(map.Lookup(k)->m_strKey, k);
            EXPECT_TRUE(map.RemoveKey(k, TRUE));
            rest.erase(rest.find(*k), 1);
            EXPECT_EQ(Order(map), rest.c_str()) << c.bUp << c.pszKey << " without " << k;
        }
    }
    CAppKeyToPtr<CCounted> empty(TRUE);
    empty.MoveUp("A");
    empty.MoveDown("A");
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(KeyToPtrTest, OwnershipFollowsTheAutoDeleteSwitch)
{
    ASSERT_EQ(CCounted::s_nAlive, 0);
    {
        CAppKeyToPtr<CCounted> owning(TRUE);
        owning.SetAt("a", new CCounted("a"));
        owning.SetAt("b", new CCounted("b"));
        EXPECT_FALSE(owning.RemoveKey("missing", TRUE));
        EXPECT_EQ(CCounted::s_nAlive, 2);
        EXPECT_TRUE(owning.RemoveKey("A", TRUE));
        EXPECT_EQ(CCounted::s_nAlive, 1);
    }
    EXPECT_EQ(CCounted::s_nAlive, 0);
    CCounted kept("k");
    {
        CAppKeyToPtr<CCounted> borrowing(FALSE);
        borrowing.SetAt("k", &kept);
        EXPECT_TRUE(borrowing.RemoveKey("K", FALSE));
        borrowing.SetAt("k", &kept);
    }
    EXPECT_EQ(CCounted::s_nAlive, 1);

    {
        CAppPtrInArray<CCounted> array(TRUE);
        EXPECT_FALSE(array.Add(nullptr));
        EXPECT_EQ(array.GetSize(), 0);
        EXPECT_TRUE(array.Add(new CCounted("x")));
        EXPECT_EQ(array.GetAt(0)->m_strKey, "x");
    }
    EXPECT_EQ(CCounted::s_nAlive, 1);
}

// The teardown reads a few members ahead of the one it deletes: a destructor that takes
// other members out meanwhile, there or further on, leaves each object deleted once and
// no freed node read (which the address sanitizer would report).
TEST(KeyToPtrTest, TeardownSurvivesDestructorsThatRemoveMembers)
{
    struct CRemover : CCounted
    {
        CRemover(const char* psz, CAppKeyToPtr<CCounted>& map, std::vector<CString> astrVictims)
            : CCounted(psz), m_map(map), m_astrVictims(std::move(astrVictims))
        {
        }
        ~CRemover() override
        {
            for (const CString& strVictim : m_astrVictims)
                m_map.RemoveKey(strVictim, TRUE);
        }
        CAppKeyToPtr<CCounted>& m_map;
        std::vector<CString> m_astrVictims;
    };
    ASSERT_EQ(CCounted::s_nAlive, 0);
    for (const int nCount : {6, 40}) { // walked, indexed
        {
            CAppKeyToPtr<CCounted> map(TRUE);
            map.SetAt("m0", new CRemover("m0", map, {"m1", "m8", "m9", "absent"}));
            for (int i = 1; i < nCount; ++i) {
                const std::string strKey = "m" + std::to_string(i);
                if (i == 20) // deep in the walk, its victim just ahead of it
                    map.SetAt(strKey.c_str(), new CRemover(strKey.c_str(), map, {"m21"}));
                else
                    map.SetAt(strKey.c_str(), new CCounted(strKey.c_str()));
            }
            EXPECT_EQ(map.GetCount(), nCount);
        }
        EXPECT_EQ(CCounted::s_nAlive, 0) << nCount;
    }
}

// Large containers find members through an index built as they grow; small ones by a walk.
// Either way every key, the order, the held positions and the moves behave the same.
TEST(KeyToPtrTest, GrowingAndShrinkingKeepsLookupsOrderAndPositions)
{
    const auto joined = [](const std::vector<std::string>& keys) {
        std::string s;
        for (const std::string& k : keys)
            s += k;
        return s;
    };
    for (const int nCount : {1, 7, 8, 9, 16, 17, 33, 200}) {
        std::vector<std::string> live;
        std::vector<POSITION> positions;
        CCounted dup("dup");
        {
            CAppKeyToPtr<CCounted> map(TRUE);
            for (int i = 0; i < nCount; ++i) {
                const std::string key = (i % 2 ? "key" : "KEY") + std::to_string(i);
                positions.push_back(map.SetAt(key.c_str(), new CCounted(key.c_str())));
                ASSERT_NE(positions.back(), nullptr) << nCount << " " << key;
                live.push_back(key);
            }
            EXPECT_EQ(map.SetAt("Key0", &dup), nullptr) << nCount;
            EXPECT_EQ(map.GetCount(), nCount);

            // Take out every third member; the others keep their positions and are found in any case.
            for (int i = 0; i < nCount; i += 3) {
                EXPECT_TRUE(map.RemoveKey(("kEy" + std::to_string(i)).c_str(), TRUE));
                EXPECT_FALSE(map.RemoveKey(("kEy" + std::to_string(i)).c_str(), TRUE));
            }
            for (int i = 0; i < nCount; ++i) {
                const std::string upper = "KEY" + std::to_string(i);
                CCounted* pFound = map.Lookup(("key" + std::to_string(i)).c_str());
                if (i % 3 == 0) {
                    EXPECT_EQ(pFound, nullptr) << nCount << " " << upper;
                    continue;
                }
                ASSERT_NE(pFound, nullptr) << nCount << " " << upper;
                EXPECT_EQ(pFound->m_strKey, live[i].c_str());
                EXPECT_EQ(map.GetKeyAt(positions[i]), upper.c_str());
            }
            std::erase_if(live, [](const std::string& k) { return std::stoi(k.substr(3)) % 3 == 0; });
            EXPECT_EQ(Order(map), joined(live).c_str()) << nCount;

            // A removed key comes back at the end; moves swap neighbours; every member stays findable.
            EXPECT_NE(map.SetAt("key0", new CCounted("key0")), nullptr);
            live.push_back("key0");
            map.MoveDown("KEY0");
            if (live.size() > 1)
                std::swap(live[live.size() - 2], live.back());
            map.MoveUp(live.front().c_str());
            if (live.size() > 1)
                std::swap(live[0], live[1]);
            EXPECT_EQ(Order(map), joined(live).c_str()) << nCount;
            for (const std::string& k : live)
                EXPECT_EQ(map.Lookup(k.c_str())->m_strKey, k.c_str()) << nCount;
            EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(live.size()));
        }
        EXPECT_EQ(CCounted::s_nAlive, 1) << nCount; // only dup, never stored
    }
}
