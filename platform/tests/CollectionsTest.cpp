/*
 * Exercises the MFC-style containers of platform/Collections.h: a growable DWORD array, a string
 * array, a doubly linked string list addressed by POSITION handles, a string-to-string map and a
 * typed pointer map. Each test builds a container, changes it and checks sizes, contents and
 * iteration order, including how out-of-range arguments are ignored.
 */
#include "platform/Collections.h"

#include <gtest/gtest.h>

TEST(CollectionsTest, ArrayGrowsInsertsAndIgnoresBadRanges)
{
    CDWordArray a;
    // Growing an empty array to hold index 3 gives four elements, the three added ones zero.
    a.SetAtGrow(3, 7);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], 0u);
    EXPECT_EQ(a[3], 7u);
    // Two copies of 5 go in at index 1, so {0,0,0,7} becomes {0,5,5,0,0,7}, size 6.
    a.InsertAt(1, 5, 2);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[1], 5u);
    EXPECT_EQ(a[2], 5u);
    // Of the 100 asked for from index 4, only the two elements that exist are removed, leaving 4.
    a.RemoveAt(4, 100); // cut at the end
    EXPECT_EQ(a.GetSize(), 4);
    // A negative index or one past the end removes nothing.
    a.RemoveAt(-1);
    a.RemoveAt(10);
    EXPECT_EQ(a.GetSize(), 4);
    // A negative size empties the array instead of failing.
    a.SetSize(-1);
    EXPECT_TRUE(a.IsEmpty());

    CStringArray s;
    s.Add("x");
    s.Add(CString("y"));
    EXPECT_EQ(s.GetUpperBound(), 1);
    EXPECT_EQ(s[1], "y");
}

TEST(CollectionsTest, ListPositionsSurviveOtherRemovals)
{
    CStringList l;
    // Positions are kept from before the later insertions and removals, to show they still reach
    // the same elements afterwards.
    POSITION pa = l.AddTail("A");
    POSITION pb = l.AddTail("B");
    POSITION pc = l.AddTail("C");
    l.InsertBefore(pa, "0");
    l.InsertAfter(pb, "B2");
    // The list now reads 0, A, B2, C, and pc still reaches C.
    l.RemoveAt(pb);
    EXPECT_EQ(l.GetAt(pc), "C");
    CString joined;
    for (POSITION p = l.GetHeadPosition(); p;)
        joined += l.GetNext(p);
    EXPECT_EQ(joined, "0AB2C");
    // FindIndex counts from the head at zero, so index 2 is B2; indexes outside 0..3 give null.
    EXPECT_EQ(l.GetAt(l.FindIndex(2)), "B2");
    EXPECT_EQ(l.FindIndex(5), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);
    // Find compares by value and returns the very POSITION that AddTail handed out.
    EXPECT_EQ(l.Find("C"), pc);
    EXPECT_EQ(l.RemoveHead(), "0");
    EXPECT_EQ(l.RemoveTail(), "C");
    EXPECT_EQ(l.GetCount(), 2);
}

TEST(CollectionsTest, ListSwapsNeighboursInPlace)
{
    const struct
    {
        int nSwapped;
        const char* pszOrder;
    } cases[] = {{0, "BAC"}, {1, "ACB"}, {2, "ABC"}}; // the last has no successor
    for (const auto& c : cases) {
        CStringList l;
        POSITION positions[3];
        for (int i = 0; i < 3; ++i)
            positions[i] = l.AddTail(CString(static_cast<char>('A' + i)));
        l.SwapWithNext(positions[c.nSwapped]);
        CString forward;
        for (POSITION p = l.GetHeadPosition(); p;)
            forward += l.GetNext(p);
        CString backward;
        // Walking back from the tail and prepending rebuilds the order, so a wrong back link or
        // end pointer shows here.
        for (POSITION p = l.GetTailPosition(); p;)
            backward.Insert(0, l.GetPrev(p));
        EXPECT_EQ(forward, c.pszOrder) << c.nSwapped;
        EXPECT_EQ(backward, c.pszOrder) << c.nSwapped; // the back links and the ends follow
        // Each position still holds its own letter, so the swap moves nodes rather than exchanging
        // their values.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(l.GetAt(positions[i]), CString(static_cast<char>('A' + i))) << c.nSwapped;
    }
}

TEST(CollectionsTest, MapIteratesInInsertionOrderAndCopiesDeep)
{
    CMapStringToString m;
    // Keys go in as b, a, c; iteration follows insertion order, so once b is removed the keys read
    // "ac".
    m.SetAt("b", "1");
    m.SetAt("a", "2");
    m.SetAt("c", "3");
    // Assigning through operator[] to an existing key changes its value to 4 but not its place in
    // the order.
    m["a"] = "4";
    EXPECT_TRUE(m.RemoveKey("b"));
    EXPECT_FALSE(m.RemoveKey("b"));
    // The copy is taken before RemoveAll clears m, so its surviving entries show it holds its own.
    CMapStringToString copy(m);
    m.RemoveAll();
    CString keys, values, k, v;
    for (POSITION p = copy.GetStartPosition(); p;) {
        copy.GetNextAssoc(p, k, v);
        keys += k;
        values += v;
    }
    EXPECT_EQ(keys, "ac");
    EXPECT_EQ(values, "43");
    EXPECT_FALSE(copy.Lookup("A", v)); // exact keys
}

TEST(CollectionsTest, TypedPointerMapHandsOutTypedPointers)
{
    int x = 5;
    CTypedPtrMap<CMapStringToPtr, CString, int*> m;
    m.SetAt("k", &x);
    int* p = nullptr;
    ASSERT_TRUE(m.Lookup("k", p));
    EXPECT_EQ(*p, 5);
    EXPECT_FALSE(m.Lookup("missing", p));
}
