#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/core/ObjectPool.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics_world {
namespace {

// Bullet's blocks (the trees' nodes above all) come from the object pool: a level's colliders cost a node or
// two each, made and freed by the thousand. Bullet frees without the size, so a header before the block
// keeps it, with where the pool's block starts.
struct BulletBlockHeader {
    void* raw;
    std::size_t bytes;
};
static_assert(sizeof(BulletBlockHeader) == 16);

void* BulletAllocate(std::size_t size, int alignment) {
    const std::size_t align = std::max<std::size_t>(static_cast<std::size_t>(alignment), 1);
    const std::size_t bytes = size + sizeof(BulletBlockHeader) + (align > 16 ? align : 0);
    auto* raw = static_cast<char*>(PoolAllocate(bytes));
    const auto start = reinterpret_cast<std::uintptr_t>(raw + sizeof(BulletBlockHeader));
    char* block = reinterpret_cast<char*>((start + align - 1) / align * align);
    reinterpret_cast<BulletBlockHeader*>(block)[-1] = {raw, bytes};
    return block;
}

void BulletFree(void* block) {
    if (!block) return;
    const BulletBlockHeader header = static_cast<BulletBlockHeader*>(block)[-1];
    PoolRelease(header.raw, header.bytes);
}

}  // namespace

bool RouteBulletAllocations() {
    static const bool routed = (btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree), true);
    return routed;
}

}  // namespace engine::physics_world
