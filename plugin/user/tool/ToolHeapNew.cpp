// The optimised eds-tool's operator new and delete, every form, over its own heap
// (CToolHeap). Linked into that program only: the sanitizer builds keep the system
// allocator, whose checks need it.
#include "ToolHeap.h"

#include <cstddef>
#include <new>

namespace {

// Never destroyed: blocks are freed into it until the very end of the process. Set up
// before any constructor runs, as the first operator new may come from one.
union UToolHeap
{
    constexpr UToolHeap() : heap() {}
    ~UToolHeap() {}
    CToolHeap heap;
};
constinit UToolHeap s_heap;

// Out of line, so that the common case below saves no registers.
[[gnu::noinline]] void* NewAfterHandlers(std::size_t nBytes, std::size_t nAlign)
{
    for (;;) {
        std::new_handler pHandler = std::get_new_handler();
        if (pHandler == nullptr)
            throw std::bad_alloc();
        pHandler();
        if (void* p = s_heap.heap.Allocate(nBytes, nAlign))
            return p;
    }
}

void* NewOrThrow(std::size_t nBytes, std::size_t nAlign)
{
    if (void* p = s_heap.heap.Allocate(nBytes, nAlign)) [[likely]]
        return p;
    return NewAfterHandlers(nBytes, nAlign);
}

void* NewOrNull(std::size_t nBytes, std::size_t nAlign) noexcept
{
    try {
        return NewOrThrow(nBytes, nAlign);
    } catch (...) {
        return nullptr;
    }
}

constexpr std::size_t kDefault = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

} // namespace

void* operator new(std::size_t nBytes) { return NewOrThrow(nBytes, kDefault); }
void* operator new[](std::size_t nBytes) { return NewOrThrow(nBytes, kDefault); }
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept { return NewOrNull(nBytes, kDefault); }
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept { return NewOrNull(nBytes, kDefault); }
void* operator new(std::size_t nBytes, std::align_val_t nAlign) { return NewOrThrow(nBytes, static_cast<std::size_t>(nAlign)); }
void* operator new[](std::size_t nBytes, std::align_val_t nAlign) { return NewOrThrow(nBytes, static_cast<std::size_t>(nAlign)); }
void* operator new(std::size_t nBytes, std::align_val_t nAlign, const std::nothrow_t&) noexcept
{
    return NewOrNull(nBytes, static_cast<std::size_t>(nAlign));
}
void* operator new[](std::size_t nBytes, std::align_val_t nAlign, const std::nothrow_t&) noexcept
{
    return NewOrNull(nBytes, static_cast<std::size_t>(nAlign));
}

// The block knows its class by its address: every delete is the same.
void operator delete(void* p) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p) noexcept { s_heap.heap.Free(p); }
void operator delete(void* p, std::size_t) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p, std::size_t) noexcept { s_heap.heap.Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { s_heap.heap.Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { s_heap.heap.Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { s_heap.heap.Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { s_heap.heap.Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { s_heap.heap.Free(p); }
