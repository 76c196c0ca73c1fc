#pragma once
// Records the largest single allocation made while a watch is alive, so that a size taken from
// a file header and handed to the allocator shows even where the system would grant it.

#include <cstddef>

namespace faceton::test {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    size_t Largest() const;
};

} // namespace faceton::test
