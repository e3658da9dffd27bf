#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a Scope is alive:
// malloc, calloc, realloc and aligned_alloc, and operator new through them. The
// executable that links AllocationCounter.cpp has the C allocator wrapped (or,
// under AddressSanitizer or ThreadSanitizer, the runtime's malloc hook set).
class AllocationCounter
{
public:
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        // Allocations on this thread since the scope began.
        int count() const;

    private:
        int start;
    };

    static bool countsMalloc();
};
