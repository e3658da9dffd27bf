/*
 * Counts heap allocations per thread. Every global operator new and delete is replaced so they go
 * through malloc, aligned_alloc and free. C allocator calls are then counted in one of two ways:
 * by defining malloc, calloc, realloc and aligned_alloc so they note the call and forward to the C
 * library's __libc_ entry points, or, under AddressSanitizer or ThreadSanitizer, through the
 * runtime's malloc hook. Two thread_local integers are shared: the nesting depth of live Scopes,
 * and a total that grows only while that depth is above zero. A Scope remembers the total when it
 * starts, so count() is a difference, and frees never add to it.
 */
#include "tests/realtime/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELVO_SANITIZER_MALLOC_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace
{
thread_local int armedScopes = 0;
thread_local int allocations = 0;

void noteAllocation() noexcept
{
    if (armedScopes > 0)
        ++allocations;
}

// operator new goes through malloc, where every allocation is counted once
void* allocate (std::size_t size)
{
    // Size 0 becomes 1 so that a zero-byte new still gets a distinct non-null block, instead of a
    // possible null from malloc (0) being turned into bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up:
    // 10 bytes at alignment 64 gives (10 + 63) / 64 * 64 = 64.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

#if KELVO_SANITIZER_MALLOC_HOOKS
void mallocHook (const volatile void*, std::size_t)
{
    noteAllocation();
}
// Frees are not counted, so the free hook does nothing.
void freeHook (const volatile void*) { }

// This runs during static initialisation, before any test, and its result is what countsMalloc
// reports under a sanitizer.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook) != 0;
#endif
} // namespace

#if !KELVO_SANITIZER_MALLOC_HOOKS
// Without a sanitizer runtime the C allocator itself is wrapped, so that the framework's
// HeapBlock (malloc and realloc, not operator new) is counted too.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // A realloc counts as one allocation, whether it grows, shrinks or moves the block.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

// Scopes may nest: an inner Scope only raises the depth, so the outer one still sees the inner
// one's allocations. Allocations on other threads never show, because both counters are
// thread_local.
AllocationCounter::Scope::Scope()
    : start (allocations)
{
    ++armedScopes;
}
AllocationCounter::Scope::~Scope()
{
    --armedScopes;
}
int AllocationCounter::Scope::count() const
{
    return allocations - start;
}

bool AllocationCounter::countsMalloc()
{
#if KELVO_SANITIZER_MALLOC_HOOKS
    return hooksInstalled;
#else
    return true;
#endif
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    // The nothrow array form delegates to the single form, so both share the catch that turns
    // bad_alloc into nullptr.
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
// Every new form returns memory from malloc or aligned_alloc, so each delete form hands it to free
// and ignores any size or alignment argument.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
