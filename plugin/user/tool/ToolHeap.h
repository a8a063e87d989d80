// CToolHeap: the small-block heap of eds-tool. The tree of a large EDS file is
// hundreds of thousands of blocks that live until the process ends; here they cost
// no header and no lock, and lie on huge pages without restarting the process.
//
// Blocks of up to kLargest bytes are taken from size classes (16-byte steps up to
// 1 KiB, then four per doubling), carved from one address range that the heap
// reserves itself and commits as it grows, marked for huge pages. Each 4 KiB span
// of the range holds blocks of one class, which a side table records: Free finds a
// block's class from its address. Spans are that small because every page touched
// costs: a small file's run uses a few blocks of each of many classes. Freed blocks
// go to a free list per class and thread, and are reused first. Larger blocks,
// alignments above 16 and whatever the range cannot hold go to malloc; Free hands a
// pointer that is not the heap's to free().
//
// Threads: each thread has its own free lists and its own runs to carve from
// (plain thread-local values), so a call takes no lock; only carving a new run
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
    void* Allocate(size_t nBytes, size_t nAlign = kAlignment) noexcept
    {
        // Inline and without a call for the small blocks that are nearly all of them.
        if (nBytes <= kSmallest && nAlign <= kAlignment) [[likely]] {
            if (void* p = TakeCached(s_cache, kSmallClassOf[(nBytes + 15) / 16]))
                return p;
        }
        return AllocateElse(nBytes, nAlign);
    }
    // Frees a block of this heap or of malloc; nullptr is nothing.
    void Free(void* p) noexcept
    {
        ST_THREAD_CACHE& cache = s_cache;
        if (Owns(p) && cache.nHeap == m_nSerial.load(std::memory_order_relaxed)) [[likely]] {
            const size_t nOffset = static_cast<size_t>(static_cast<char*>(p) - m_pBase.load(std::memory_order_relaxed));
            const size_t nClass = m_abySpanClass[nOffset / kSpanBytes];
            *static_cast<void**>(p) = cache.apFree[nClass];
            cache.apFree[nClass] = p;
            return;
        }
        FreeElse(p);
    }
    bool Owns(const void* p) const noexcept
    {
        // Relaxed: a block of the heap reached this thread after its range was set.
        const char* const pBase = m_pBase.load(std::memory_order_relaxed);
        return pBase != nullptr && static_cast<size_t>(static_cast<const char*>(p) - pBase) < kReserveBytes;
    }

    // The size class of a request (-1 above kLargest) and the bytes of its blocks.
    static int ClassOf(size_t nBytes) noexcept;
    static size_t ClassBytes(int nClass) noexcept { return kClassBytes[static_cast<size_t>(nClass)]; }

private:
    // 16..512 in steps of 16, then 576..1024 in steps of 64; above, four steps of a
    // quarter in each doubling (1280, 1536, 1792, 2048, 2560...) up to kLargest.
    static constexpr size_t kSmallest = 1024;
    static constexpr int kSmallClasses = 40;
    static constexpr std::array<uint8_t, kSmallest / 16 + 1> MakeSmallClassOf();
    static constexpr std::array<uint32_t, kClasses> MakeClassBytes();
    static constexpr std::array<uint32_t, kClasses> MakeRunBytes();
    // The class of each request of up to 1 KiB, by its size in 16-byte units rounded up.
    static const std::array<uint8_t, kSmallest / 16 + 1> kSmallClassOf;
    static const std::array<uint32_t, kClasses> kClassBytes;
    static const std::array<uint32_t, kClasses> kRunBytes;

    // Plain values only, so a thread's lists need no constructor, destructor or guard.
    struct ST_THREAD_CACHE
    {
        uint64_t nHeap; // the serial number of the heap the lists are of
        void* apFree[kClasses];
        char* apNext[kClasses]; // the carved run's next block, up to apEnd
        char* apEnd[kClasses];
    };
    static inline constinit thread_local ST_THREAD_CACHE s_cache{};

    // A block of the class from this thread's lists or run, or nullptr.
    void* TakeCached(ST_THREAD_CACHE& cache, int nClass) noexcept
    {
        if (cache.nHeap != m_nSerial.load(std::memory_order_relaxed)) [[unlikely]]
            return nullptr;
        if (void* p = cache.apFree[nClass]) {
            cache.apFree[nClass] = *static_cast<void**>(p);
            return p;
        }
        const size_t nClassBytes = kClassBytes[static_cast<size_t>(nClass)];
        if (static_cast<size_t>(cache.apEnd[nClass] - cache.apNext[nClass]) < nClassBytes)
            return nullptr;
        char* const p = cache.apNext[nClass];
        cache.apNext[nClass] = p + nClassBytes;
        return p;
    }
    void* AllocateElse(size_t nBytes, size_t nAlign) noexcept;
    void FreeElse(void* p) noexcept;
    void* Refill(ST_THREAD_CACHE& cache, int nClass) noexcept;
    char* CarveRun(size_t nBytes, int nClass) noexcept;
    // The lists of a heap that is gone (or of none yet) are dropped.
    static void Serve(ST_THREAD_CACHE& cache, uint64_t nSerial) noexcept;

    std::mutex m_mutex;
    // Which heap a thread's lists belong to: a new heap may lie where a freed one did.
    std::atomic<uint64_t> m_nSerial{0};
    std::atomic<char*> m_pBase{nullptr}; // the reserved range, null until the first run
    char* m_pNext = nullptr;      // the first span not carved yet
    char* m_pCommitted = nullptr; // the end of what is readable and writable
    bool m_bReserveFailed = false;
    std::array<uint8_t, kReserveBytes / kSpanBytes> m_abySpanClass{};
};
