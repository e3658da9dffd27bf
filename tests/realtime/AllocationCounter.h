#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a Scope is alive.
// The executable that links AllocationCounter.cpp has its global operator new
// replaced; under AddressSanitizer or ThreadSanitizer the runtime's malloc hook
// counts malloc, calloc and realloc as well.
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
