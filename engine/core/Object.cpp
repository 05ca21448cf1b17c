#include "engine/core/Object.h"

#include "engine/core/ObjectPool.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QH_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QH_OBJECT_POOL 0
#endif
#endif
#ifndef QH_OBJECT_POOL
#define QH_OBJECT_POOL 1  // off under the address sanitizer, which must see every object freed on its own
#endif

// Blocks of up to kLargestPooled bytes, in classes kGranule apart, carved from chunks that are kept for the
// life of the program; a freed block goes to the front of its class's list. Objects are created and
// destroyed on the main thread only, as the handle registry below is.
class ObjectPool {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestPooled = 1024;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    static bool Pools(std::size_t size) { return QH_OBJECT_POOL && size <= kLargestPooled; }

    void* Allocate(std::size_t size) {
        const std::size_t cls = ClassOf(size);
        if (FreeBlock* block = free_[cls]) {
            free_[cls] = block->next;
            return block;
        }
        return Carve(cls);
    }

    void Release(void* block, std::size_t size) {
        const std::size_t cls = ClassOf(size);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = free_[cls];
        free_[cls] = freed;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kClasses = kLargestPooled / kGranule + 1;
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

    // Out of line, so that the list pop above stays a few instructions where it is inlined.
    [[gnu::noinline]] void* Carve(std::size_t cls) {
        const std::size_t bytes = cls * kGranule;
        if (static_cast<std::size_t>(chunkEnd_ - chunkNext_) < bytes) {
            // The tail of the old chunk is too small for this class: it serves the smaller ones.
            while (chunkEnd_ - chunkNext_ >= static_cast<std::ptrdiff_t>(kGranule)) {
                const std::size_t tail = std::min(static_cast<std::size_t>(chunkEnd_ - chunkNext_) / kGranule, kClasses - 1);
                Release(chunkNext_, tail * kGranule);
                chunkNext_ += tail * kGranule;
            }
            chunks_.push_back(static_cast<char*>(::operator new(kChunkBytes)));
            chunkNext_ = chunks_.back();
            chunkEnd_ = chunkNext_ + kChunkBytes;
        }
        void* block = chunkNext_;
        chunkNext_ += bytes;
        return block;
    }

    FreeBlock* free_[kClasses] = {};
    std::vector<char*> chunks_;
    char* chunkNext_ = nullptr;
    char* chunkEnd_ = nullptr;
};

// Never destroyed, like the registry: statics that own objects free them during exit. A plain pointer, as
// the registry's is.
ObjectPool* pool = nullptr;
[[gnu::cold, gnu::noinline]] ObjectPool& MakePool() {
    pool = new ObjectPool;
    return *pool;
}
ObjectPool& Pool() { return pool ? *pool : MakePool(); }

using Slot = detail::HandleSlot;
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0: the null handle
    uint32_t lastFreed = 0;           // the free slots, last freed first, linked through nextFree
    uint64_t nextSerial = 1;
};
// Made on first use and never destroyed: objects owned by other statics unregister during exit. A plain
// pointer, not a function's static: the guard of one costs every object's creation and destruction a test
// and the registers its slow path keeps.
Registry* registry = nullptr;
[[gnu::cold, gnu::noinline]] Registry& MakeRegistry() {
    registry = new Registry;
    return *registry;
}
// Out of line: a level load takes most of its handles from the free list, and the growth path would make
// every registration save and restore registers it does not need.
[[gnu::noinline]] uint32_t AddSlot(Registry& r) {
    r.slots.push_back({});
    detail::handleTable = {r.slots.data(), r.slots.size()};
    return static_cast<uint32_t>(r.slots.size() - 1);
}
Registry& Objects() { return registry ? *registry : MakeRegistry(); }
ObjectHandle Register(Registry& r, Object* object) {
    uint32_t index = r.lastFreed;
    if (index != 0) r.lastFreed = r.slots[index].nextFree;
    else index = AddSlot(r);
    Slot& slot = r.slots[index];
    slot.object = object;
    return {index, slot.generation};
}
void Unregister(ObjectHandle h) {
    if (h.index == 0) return;
    Registry& r = *registry;  // a handle was handed out: the registry exists
    if (h.index >= r.slots.size()) return;
    Slot& slot = r.slots[h.index];
    if (slot.generation != h.generation) return;
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;
    slot.nextFree = r.lastFreed;
    r.lastFreed = h.index;
}
}  // namespace

namespace {
inline void* AllocateBlock(std::size_t bytes) {
    if (!ObjectPool::Pools(bytes)) return ::operator new(bytes);
    return Pool().Allocate(bytes);
}
}  // namespace

void* PoolAllocate(std::size_t bytes) { return AllocateBlock(bytes); }

void PoolRelease(void* block, std::size_t bytes) {
    if (!block) return;
    if (!ObjectPool::Pools(bytes)) {
        ::operator delete(block);  // unsized: clang declares the sized form only with -fsized-deallocation
        return;
    }
    pool->Release(block, bytes);  // the block came from the pool: it exists
}

void* Object::operator new(std::size_t size) { return AllocateBlock(size); }

void Object::operator delete(void* block, std::size_t size) { PoolRelease(block, size); }

SharedName::SharedName(std::string text) {
    if (text.empty()) return;
    block_ = new (AllocateBlock(sizeof(Block))) Block{std::move(text)};
}

SharedName& SharedName::operator=(const SharedName& other) noexcept {
    if (other.block_) ++other.block_->refs;
    if (block_) Release(block_);
    block_ = other.block_;
    return *this;
}

void SharedName::Release(Block* block) noexcept {
    while (block && --block->refs == 0) {
        Block* next = block->suffixed;
        block->~Block();
        PoolRelease(block, sizeof(Block));
        block = next;
    }
}

SharedName SharedName::WithSuffix(std::string_view suffix) const {
    if (suffix.empty()) return *this;
    const std::string& text = Text();
    if (block_ && block_->suffixed) {
        const std::string& known = block_->suffixed->text;
        if (known.size() == text.size() + suffix.size() && std::string_view(known).substr(text.size()) == suffix)
            return SharedName(block_->suffixed);
    }
    std::string joined;
    joined.reserve(text.size() + suffix.size());
    joined.append(text).append(suffix);
    SharedName result(std::move(joined));
    if (block_) {
        if (block_->suffixed) Release(block_->suffixed);
        block_->suffixed = result.block_;
        ++result.block_->refs;
    }
    return result;
}

Object::Object() { Enrol(); }
Object::Object(std::string name) : name_(std::move(name)) { Enrol(); }
Object::Object(SharedName name) : name_(std::move(name)) { Enrol(); }
Object::Object(const Object& other) : name_(other.name_) { Enrol(); }

void Object::Enrol() {
    Registry& r = Objects();
    handle_ = Register(r, this);
    serial_ = r.nextSerial++;
}
Object::~Object() { Unregister(handle_); }

uint64_t Object::NextSerial() { return Objects().nextSerial; }

}  // namespace engine
