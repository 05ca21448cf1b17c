#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0: the null handle
    std::vector<uint32_t> freeList;
    uint64_t nextSerial = 1;
};
// Never destroyed: objects owned by other statics unregister during exit.
Registry& Objects() {
    static Registry* registry = new Registry;
    return *registry;
}
ObjectHandle Register(Object* object) {
    Registry& r = Objects();
    uint32_t index;
    if (!r.freeList.empty()) {
        index = r.freeList.back();
        r.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    r.slots[index].object = object;
    return {index, r.slots[index].generation};
}
void Unregister(ObjectHandle h) {
    Registry& r = Objects();
    if (h.index == 0 || h.index >= r.slots.size()) return;
    Slot& slot = r.slots[h.index];
    if (slot.generation != h.generation) return;
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;
    r.freeList.push_back(h.index);
}
}  // namespace

Object::Object() : Object(std::string()) {}
Object::Object(std::string name) : name_(std::move(name)), handle_(Register(this)), serial_(Objects().nextSerial++) {}
Object::Object(const Object& other) : Object(other.name_) {}
Object::~Object() { Unregister(handle_); }

Object* Object::Resolve(ObjectHandle h) {
    Registry& r = Objects();
    if (h.index == 0 || h.index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[h.index];
    return slot.generation == h.generation ? slot.object : nullptr;
}

}  // namespace engine
