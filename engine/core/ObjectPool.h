#pragma once
// The free lists game objects and components come from, also serving the small arrays each of them owns
// (an object's components, a transform's children): a level build makes thousands of each, of a handful
// of sizes. Main thread only, as objects are.
#include <cstddef>

namespace engine {

void* PoolAllocate(std::size_t bytes);
void PoolRelease(void* block, std::size_t bytes);

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) { PoolRelease(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

}  // namespace engine
