// The eds-tool's small-block heap, used directly (the program's operators over it are
// linked into the optimised tool only).
#include "ToolHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

bool Aligned(const void* p, size_t nAlign)
{
    return reinterpret_cast<uintptr_t>(p) % nAlign == 0;
}

// A block holds its own tag in its first and last 4 KiB (all of a smaller one):
// blocks that overlap show as a wrong byte.
constexpr size_t kEdge = 4096;

void Fill(void* p, size_t nBytes, uint8_t byTag)
{
    auto* pBytes = static_cast<uint8_t*>(p);
    const size_t nEdge = std::min(nBytes, kEdge);
    std::memset(pBytes, byTag, nEdge);
    std::memset(pBytes + nBytes - nEdge, byTag, nEdge);
}

bool Holds(const void* p, size_t nBytes, uint8_t byTag)
{
    const auto* pBytes = static_cast<const uint8_t*>(p);
    const size_t nEdge = std::min(nBytes, kEdge);
    const auto bTagged = [byTag](uint8_t by) { return by == byTag; };
    return std::all_of(pBytes, pBytes + nEdge, bTagged) && std::all_of(pBytes + nBytes - nEdge, pBytes + nBytes, bTagged);
}

} // namespace

TEST(ToolHeap, EachRequestGetsTheSmallestClassThatHoldsIt)
{
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 5000; ++n)
        sizes.push_back(n);
    for (size_t nPower = 4096; nPower <= CToolHeap::kLargest; nPower *= 2)
        for (size_t n : {nPower - 1, nPower, nPower + 1, nPower + nPower / 4, nPower + nPower / 4 + 1})
            sizes.push_back(n);
    for (size_t n : sizes) {
        if (n > CToolHeap::kLargest) {
            EXPECT_EQ(CToolHeap::ClassOf(n), -1) << n;
            continue;
        }
        const int nClass = CToolHeap::ClassOf(n);
        ASSERT_GE(nClass, 0) << n;
        ASSERT_LT(nClass, CToolHeap::kClasses) << n;
        EXPECT_GE(CToolHeap::ClassBytes(nClass), std::max<size_t>(n, 1)) << n;
        EXPECT_EQ(CToolHeap::ClassBytes(nClass) % CToolHeap::kAlignment, 0u) << n;
        if (nClass > 0)
            EXPECT_LT(CToolHeap::ClassBytes(nClass - 1), n) << n;
    }
    EXPECT_EQ(CToolHeap::ClassOf(CToolHeap::kLargest + 1), -1);
    // At most a quarter more than asked above 1 KiB, 16 bytes up to 512.
    EXPECT_EQ(CToolHeap::ClassBytes(CToolHeap::ClassOf(320)), 320u);
    EXPECT_EQ(CToolHeap::ClassBytes(CToolHeap::ClassOf(328)), 336u);
    EXPECT_EQ(CToolHeap::ClassBytes(CToolHeap::ClassOf(491521)), 524288u);
}

// Blocks of every class, many of each, are the heap's, aligned, and apart: each
// keeps what was written into it while the others are written.
TEST(ToolHeap, BlocksOfEveryClassAreAlignedAndApart)
{
    auto pHeap = std::make_unique<CToolHeap>();
    std::vector<std::pair<void*, size_t>> blocks;
    uint8_t byTag = 0;
    for (int nClass = 0; nClass < CToolHeap::kClasses; ++nClass) {
        const size_t nBytes = CToolHeap::ClassBytes(nClass);
        // Enough blocks to fill more than one run of the small classes; a few of the large.
        const int nCount = nBytes <= 4096 ? 40 : nBytes <= (size_t(1) << 20) ? 3 : 1;
        for (int i = 0; i < nCount; ++i) {
            void* p = pHeap->Allocate(nBytes);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(pHeap->Owns(p)) << nBytes;
            EXPECT_TRUE(Aligned(p, CToolHeap::kAlignment)) << nBytes;
            Fill(p, nBytes, ++byTag);
            blocks.emplace_back(p, nBytes);
        }
    }
    byTag = 0;
    for (const auto& [p, nBytes] : blocks)
        ASSERT_TRUE(Holds(p, nBytes, ++byTag)) << nBytes;
    for (const auto& [p, nBytes] : blocks)
        pHeap->Free(p);
}

// A freed block serves the next request of its class, found from its address alone,
// also where a class's blocks cross from one span to the next: temporaries do not
// grow the heap.
TEST(ToolHeap, FreedBlocksAreReusedByTheirClass)
{
    auto pHeap = std::make_unique<CToolHeap>();
    for (size_t nBytes : {size_t(1), size_t(24), size_t(320), size_t(1000), size_t(1536), size_t(5000), size_t(1) << 20}) {
        std::set<void*> first;
        std::vector<void*> blocks;
        for (int i = 0; i < 12; ++i)
            blocks.push_back(pHeap->Allocate(nBytes));
        first.insert(blocks.begin(), blocks.end());
        for (void* p : blocks)
            pHeap->Free(p);
        for (int nRound = 0; nRound < 100; ++nRound) {
            blocks.clear();
            for (int i = 0; i < 12; ++i)
                blocks.push_back(pHeap->Allocate(nBytes));
            EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()), first) << nBytes;
            for (void* p : blocks)
                pHeap->Free(p);
        }
    }
    // A block of a class up to half as large again serves before a new one is carved
    // (an enumeration of 288 bytes takes the place of its parameter of 328).
    pHeap = std::make_unique<CToolHeap>();
    for (const auto& [nFreed, nAsked] : {std::pair<size_t, size_t>{336, 320}, {336, 288}, {480, 320}}) {
        void* pLarger = pHeap->Allocate(nFreed);
        pHeap->Free(pLarger);
        EXPECT_EQ(pHeap->Allocate(nAsked), pLarger) << nFreed << " for " << nAsked;
    }
    void* pMuchLarger = pHeap->Allocate(512);
    pHeap->Free(pMuchLarger);
    EXPECT_NE(pHeap->Allocate(320), pMuchLarger);
}

// What the heap does not hold goes to malloc and back to free(): blocks above the
// largest class, alignments above 16, and pointers that were never the heap's.
TEST(ToolHeap, LargeAlignedAndForeignBlocksGoToTheSystem)
{
    auto pHeap = std::make_unique<CToolHeap>();
    void* pLarge = pHeap->Allocate(CToolHeap::kLargest + 1);
    ASSERT_NE(pLarge, nullptr);
    EXPECT_FALSE(pHeap->Owns(pLarge));
    Fill(pLarge, CToolHeap::kLargest + 1, 7);
    pHeap->Free(pLarge);
    for (size_t nAlign : {size_t(32), size_t(64), size_t(4096)}) {
        void* p = pHeap->Allocate(100, nAlign);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p, nAlign)) << nAlign;
        Fill(p, 100, 1);
        pHeap->Free(p);
    }
    void* pSmall = pHeap->Allocate(16);
    int nOnStack = 0;
    EXPECT_FALSE(pHeap->Owns(&nOnStack));
    EXPECT_FALSE(pHeap->Owns(nullptr));
    pHeap->Free(nullptr);
    pHeap->Free(std::malloc(40));
    // The foreign frees left the heap's own lists alone.
    EXPECT_EQ(pHeap->Allocate(16), static_cast<char*>(pSmall) + 16);
}

// A thread's lists belong to one heap at a time: a second heap (or one made where a
// freed one was) never hands out the other's blocks.
TEST(ToolHeap, HeapsKeepTheirBlocksApart)
{
    auto pFirst = std::make_unique<CToolHeap>();
    auto pSecond = std::make_unique<CToolHeap>();
    void* pOfFirst = pFirst->Allocate(48);
    pFirst->Free(pOfFirst);
    void* pOfSecond = pSecond->Allocate(48);
    EXPECT_TRUE(pSecond->Owns(pOfSecond));
    EXPECT_FALSE(pFirst->Owns(pOfSecond));
    pSecond->Free(pOfSecond);
    // Serving another heap dropped this thread's lists of the first: its freed block
    // waits unused, and the first heap still hands out only its own.
    void* pAgain = pFirst->Allocate(48);
    EXPECT_TRUE(pFirst->Owns(pAgain));
    EXPECT_FALSE(pSecond->Owns(pAgain));
    pFirst.reset();
    pSecond.reset();
    for (int i = 0; i < 3; ++i) {
        auto pHeap = std::make_unique<CToolHeap>();
        void* p = pHeap->Allocate(48);
        EXPECT_TRUE(pHeap->Owns(p));
        Fill(p, 48, 1);
        pHeap->Free(p);
    }
}

// Threads allocate, write and free at once, and free each other's blocks: no block
// is handed to two owners.
TEST(ToolHeap, ManyThreadsAtOnce)
{
    auto pHeap = std::make_unique<CToolHeap>();
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    constexpr int kBlocks = 64;
    // Each thread leaves its last round's blocks to the next thread to free.
    std::vector<std::vector<std::pair<void*, size_t>>> handed(kThreads);
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto byTag = static_cast<uint8_t>(t + 1);
            std::vector<std::pair<void*, size_t>> blocks;
            for (int nRound = 0; nRound < kRounds; ++nRound) {
                for (int i = 0; i < kBlocks; ++i) {
                    const size_t nBytes = size_t(1) + static_cast<size_t>((nRound * 131 + i * 37 + t * 11) % 2000);
                    void* p = pHeap->Allocate(nBytes);
                    Fill(p, nBytes, byTag);
                    blocks.emplace_back(p, nBytes);
                }
                for (const auto& [p, nBytes] : blocks) {
                    faults[static_cast<size_t>(t)] += Holds(p, nBytes, byTag) ? 0 : 1;
                    if (nRound + 1 < kRounds)
                        pHeap->Free(p);
                }
                if (nRound + 1 < kRounds)
                    blocks.clear();
            }
            handed[static_cast<size_t>(t)] = std::move(blocks);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (const auto& [p, nBytes] : handed[static_cast<size_t>((t + 1) % kThreads)]) {
                faults[static_cast<size_t>(t)] += Holds(p, nBytes, static_cast<uint8_t>((t + 1) % kThreads + 1)) ? 0 : 1;
                pHeap->Free(p);
            }
            // Blocks freed here serve this thread now.
            for (int i = 0; i < kBlocks; ++i)
                pHeap->Free(pHeap->Allocate(100));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[static_cast<size_t>(t)], 0) << t;
}
