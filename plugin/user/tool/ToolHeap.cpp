#include "ToolHeap.h"

#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

std::atomic<uint64_t> s_nHeaps{0};

} // namespace

constexpr std::array<uint8_t, CToolHeap::kSmallest / 16 + 1> CToolHeap::MakeSmallClassOf()
{
    std::array<uint8_t, kSmallest / 16 + 1> aTable{};
    for (size_t nUnits = 0; nUnits < aTable.size(); ++nUnits) {
        const size_t nBytes = nUnits * 16;
        aTable[nUnits] = static_cast<uint8_t>(nBytes <= 16 ? 0 : nBytes <= 512 ? nUnits - 1 : 32 + (nBytes - 513) / 64);
    }
    return aTable;
}

constexpr std::array<uint32_t, CToolHeap::kClasses> CToolHeap::MakeClassBytes()
{
    std::array<uint32_t, kClasses> aBytes{};
    for (int i = 0; i < kClasses; ++i) {
        if (i < 32)
            aBytes[i] = static_cast<uint32_t>(16 * (i + 1));
        else if (i < kSmallClasses)
            aBytes[i] = static_cast<uint32_t>(512 + 64 * (i - 31));
        else
            aBytes[i] = static_cast<uint32_t>((kSmallest << ((i - kSmallClasses) / 4)) / 4 * (4 + (i - kSmallClasses) % 4 + 1));
    }
    return aBytes;
}

constexpr std::array<uint8_t, CToolHeap::kSmallest / 16 + 1> CToolHeap::kSmallClassOf = MakeSmallClassOf();
constexpr std::array<uint32_t, CToolHeap::kClasses> CToolHeap::kClassBytes = MakeClassBytes();
// The bytes a thread carves at once for a class: the fewest spans that hold a block
// and leave at most an eighth unused.
constexpr std::array<uint32_t, CToolHeap::kClasses> CToolHeap::MakeRunBytes()
{
    static_assert(kClassBytes[kSmallClasses - 1] == kSmallest && kClassBytes[kClasses - 1] == kLargest);
    std::array<uint32_t, kClasses> aRun{};
    for (size_t i = 0; i < aRun.size(); ++i) {
        size_t nRun = kSpanBytes;
        while (nRun < kClassBytes[i] || nRun % kClassBytes[i] * 8 > nRun)
            nRun += kSpanBytes;
        aRun[i] = static_cast<uint32_t>(nRun);
    }
    return aRun;
}
constexpr std::array<uint32_t, CToolHeap::kClasses> CToolHeap::kRunBytes = MakeRunBytes();

CToolHeap::~CToolHeap()
{
    if (char* const pBase = m_pBase.load(std::memory_order_relaxed))
        munmap(pBase, kReserveBytes);
}

int CToolHeap::ClassOf(size_t nBytes) noexcept
{
    if (nBytes <= kSmallest)
        return kSmallClassOf[(nBytes + 15) / 16];
    if (nBytes > kLargest)
        return -1;
    // nBytes in (2^k, 2^(k+1)]: a quarter of 2^k is the step.
    const int nLog = std::bit_width(nBytes - 1) - 1;
    const size_t nStep = size_t(1) << (nLog - 2);
    const size_t nQuarters = (nBytes - (size_t(1) << nLog) + nStep - 1) / nStep;
    return kSmallClasses + (nLog - 10) * 4 + static_cast<int>(nQuarters) - 1;
}

void* CToolHeap::AllocateElse(size_t nBytes, size_t nAlign) noexcept
{
    if (nAlign > kAlignment) {
        void* p = nullptr;
        return posix_memalign(&p, nAlign, nBytes != 0 ? nBytes : 1) == 0 ? p : nullptr;
    }
    const int nClass = ClassOf(nBytes);
    if (nClass < 0)
        return std::malloc(nBytes);
    ST_THREAD_CACHE& cache = s_cache;
    if (void* p = TakeCached(cache, nClass))
        return p;
    return Refill(cache, nClass);
}

void CToolHeap::FreeElse(void* p) noexcept
{
    if (!Owns(p)) {
        std::free(p);
        return;
    }
    // A thread that served another heap: its lists start again with this one.
    Serve(s_cache, m_nSerial.load(std::memory_order_relaxed));
    Free(p);
}

void CToolHeap::Serve(ST_THREAD_CACHE& cache, uint64_t nSerial) noexcept
{
    if (cache.nHeap != nSerial) {
        std::memset(&cache, 0, sizeof cache);
        cache.nHeap = nSerial;
    }
}

void* CToolHeap::Refill(ST_THREAD_CACHE& cache, int nClass) noexcept
{
    Serve(cache, m_nSerial.load(std::memory_order_relaxed));
    // A freed block of a larger class, up to half as large again, serves before a new
    // one is carved: an object that replaces a larger one (a parameter made again as
    // an enumeration, 288 bytes for 328, in every parameter of a file) then takes its
    // place, where else the freed blocks lay idle and the tree's pages grew by a third.
    const size_t nClassBytes = kClassBytes[static_cast<size_t>(nClass)];
    for (int nLarger = nClass + 1; nLarger < kClasses && kClassBytes[static_cast<size_t>(nLarger)] <= nClassBytes + nClassBytes / 2;
         ++nLarger) {
        if (void* p = cache.apFree[nLarger]) {
            cache.apFree[nLarger] = *static_cast<void**>(p);
            return p;
        }
    }
    const size_t nRun = kRunBytes[static_cast<size_t>(nClass)];
    char* const pRun = CarveRun(nRun, nClass);
    if (pRun == nullptr)
        return std::malloc(nClassBytes);
    // Carving may have set up the range, and so the heap's serial number.
    Serve(cache, m_nSerial.load(std::memory_order_relaxed));
    cache.apNext[nClass] = pRun + nClassBytes;
    cache.apEnd[nClass] = pRun + nRun;
    return pRun;
}

char* CToolHeap::CarveRun(size_t nBytes, int nClass) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pNext == nullptr) {
        if (m_bReserveFailed)
            return nullptr;
        // Reserved, not committed: the range costs address space only. Aligned to a
        // huge page so that each committed huge page can be one.
        void* pMap = mmap(nullptr, kReserveBytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (pMap == MAP_FAILED) {
            m_bReserveFailed = true;
            return nullptr;
        }
        char* const pMapped = static_cast<char*>(pMap);
        char* const pBase = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(pMapped) + kHugePage - 1) & ~(kHugePage - 1));
        if (pBase != pMapped)
            munmap(pMapped, static_cast<size_t>(pBase - pMapped));
        munmap(pBase + kReserveBytes, static_cast<size_t>(pMapped + kHugePage - pBase));
        // Huge pages from the first byte: one fault and one zeroing of 2 MiB cost less
        // than the hundred small faults of a small file's run. Without them (a kernel
        // that has none) the heap works as well, only slower.
        madvise(pBase, kReserveBytes, MADV_HUGEPAGE);
        m_pBase.store(pBase, std::memory_order_relaxed);
        m_pNext = pBase;
        m_pCommitted = pBase;
        m_nSerial.store(s_nHeaps.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    char* const pBase = m_pBase.load(std::memory_order_relaxed);
    if (static_cast<size_t>(pBase + kReserveBytes - m_pNext) < nBytes)
        return nullptr;
    if (static_cast<size_t>(m_pCommitted - m_pNext) < nBytes) {
        // Committed a huge page or more at a time: few calls, one mapping.
        const size_t nGrow = (static_cast<size_t>(m_pNext + nBytes - m_pCommitted) + kHugePage - 1) & ~(kHugePage - 1);
        if (mprotect(m_pCommitted, nGrow, PROT_READ | PROT_WRITE) != 0)
            return nullptr;
        m_pCommitted += nGrow;
    }
    // Marked before its blocks are handed out: a thread that is given one reads its class.
    char* const pRun = m_pNext;
    std::memset(&m_abySpanClass[static_cast<size_t>(pRun - pBase) / kSpanBytes], nClass, nBytes / kSpanBytes);
    m_pNext += nBytes;
    return pRun;
}
