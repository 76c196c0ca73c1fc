#pragma once
// A fixed-size single-producer single-consumer ring: the only hand-over between the
// user-interface thread and a device thread. No lock, no allocation after construction.

#include <array>
#include <atomic>
#include <cstddef>

namespace faceton {

template<class T, size_t N> class SpscRing {
    static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side; false when full.
    bool Push(const T& value)
    {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N)
            return false;
        items_[head & (N - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Consumer side; false when empty.
    bool Pop(T& value)
    {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        value = items_[tail & (N - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool Empty() const { return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire); }

private:
    std::array<T, N> items_ {};
    alignas(64) std::atomic<size_t> head_ {0};
    alignas(64) std::atomic<size_t> tail_ {0};
};

} // namespace faceton
