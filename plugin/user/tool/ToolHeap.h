// CToolHeap: the small-block heap of eds-tool. The tree of a large EDS file is
// hundreds of thousands of blocks that live until the process ends; here they cost
// no header and no lock, and lie on huge pages without restarting the process.
//
// Blocks of up to kLargest bytes are taken from size classes (16-byte steps up to
// 1 KiB, then four per doubling), carved from one address range that the heap
// reserves itself and commits as it grows, marked for huge pages. Each 4 KiB span
// of the range holds blocks of one class, which a side table records: Free finds a
// block's class from its address. Spans are that small because a page touched is a
// cost: a call on a small file uses a few blocks of each of many classes. Freed blocks go to a free list per class and
// thread, and are reused first. Larger blocks, alignments above 16 and whatever the
// range cannot hold go to malloc; Free hands a pointer that is not the heap's to
// free().
//
// Threads: each thread has its own free lists and its own spans to carve from
// (plain thread-local values), so a call takes no lock; only carving a new span
// does. A block may be freed by any thread; it then serves that thread. A thread's
// lists go with it when it ends (their blocks stay unused).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CToolHeap
{
public:
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kSpanBytes = 4096;
    static constexpr size_t kReserveBytes = size_t(16) << 30;
    static constexpr size_t kLargest = size_t(64) << 20;
    static constexpr int kClasses = 104;

    // Reserves nothing yet: a heap can be a constant-initialised global that serves
    // the program's first operator new, before any constructor has run.
    constexpr CToolHeap() = default;
    // Gives the address range back (the blocks of other threads' lists with it).
    ~CToolHeap();
    CToolHeap(const CToolHeap&) = delete;
    CToolHeap& operator=(const CToolHeap&) = delete;

    // A block of at least nBytes (one byte for 0), aligned to nAlign (a power of
    // two), or nullptr when the system has no memory left.
    void* Allocate(size_t nBytes, size_t nAlign = kAlignment) noexcept;
    // Frees a block of this heap or of malloc; nullptr is nothing.
    void Free(void* p) noexcept;
    bool Owns(const void* p) const noexcept;

    // The size class of a request (-1 above kLargest) and the bytes of its blocks.
    static int ClassOf(size_t nBytes) noexcept;
    static size_t ClassBytes(int nClass) noexcept;

private:
    struct ST_THREAD_CACHE;

    static ST_THREAD_CACHE& Cache() noexcept;
    void* Refill(ST_THREAD_CACHE& cache, int nClass) noexcept;
    char* CarveRun(size_t nBytes, int nClass) noexcept;

    std::mutex m_mutex;
    // Which heap a thread's lists belong to: a new heap may lie where a freed one did.
    std::atomic<uint64_t> m_nSerial{0};
    std::atomic<char*> m_pBase{nullptr}; // the reserved range, null until the first span
    char* m_pNext = nullptr;      // the first span not carved yet
    char* m_pCommitted = nullptr; // the end of what is readable and writable
    bool m_bReserveFailed = false;
    std::array<uint8_t, kReserveBytes / kSpanBytes> m_abySpanClass{};
};
