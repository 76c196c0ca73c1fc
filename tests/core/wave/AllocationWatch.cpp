#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gWatching {false};
std::atomic<size_t> gLargest {0};
} // namespace

// Replaces the global allocator of this test program (array and nothrow forms end up here too).
void* operator new(size_t size)
{
    if (gWatching.load(std::memory_order_relaxed) && size > gLargest.load(std::memory_order_relaxed))
        gLargest.store(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace faceton::test {

AllocationWatch::AllocationWatch()
{
    gLargest = 0;
    gWatching = true;
}

AllocationWatch::~AllocationWatch()
{
    gWatching = false;
}

size_t AllocationWatch::Largest() const
{
    return gLargest;
}

} // namespace faceton::test
