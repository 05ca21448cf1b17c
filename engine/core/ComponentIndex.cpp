/*
 * Keeps one list of components per type, where a removal leaves a null slot that a later
 * compaction squeezes out while keeping the attach order.
 */
#include "engine/core/ComponentIndex.h"

#include <algorithm>

namespace engine {

void ComponentIndex::GiveList(const ComponentType& type) {
    if (!byType_) byType_ = new std::vector<Instances>;
    byType_->emplace_back();
    // Ids start at 1 because 0 marks a type without a list; the first type gets 1 and uses index
    // 0.
    type.indexId = static_cast<uint32_t>(byType_->size());
}

void ComponentIndex::Grow(Instances& list) {
    // With 64 slots, 17 dead ones trigger compaction (68 > 64), while 16 let the vector grow.
    if (list.dead * 4 > list.slots.size()) Compact(list);
}

void ComponentIndex::Remove(Component& c) {
    if (c.indexSlot_ < 0) return;
    Instances& list = (*byType_)[c.type_->indexId - 1];  // it was added: the index exists
    list.slots[static_cast<size_t>(c.indexSlot_)] = nullptr;
    c.indexSlot_ = -1;
    ++list.dead;
}

void ComponentIndex::Compact(Instances& list) {
    std::erase(list.slots, nullptr);
    // Remove finds its slot through indexSlot_, so each survivor needs its new position.
    for (size_t i = 0; i < list.slots.size(); ++i) list.slots[i]->indexSlot_ = static_cast<int>(i);
    list.dead = 0;
}

std::vector<Component*> ComponentIndex::OfTypes(bool (*isA)(Component*)) {
    std::vector<Component*> out;
    if (!byType_) return out;
    for (const Instances& list : *byType_) {
        auto sample = std::find_if(list.slots.begin(), list.slots.end(), [](Component* c) { return c != nullptr; });
        if (sample == list.slots.end() || !isA(*sample)) continue;
        for (auto it = sample; it != list.slots.end(); ++it) {
            if (*it) out.push_back(*it);
        }
    }
    return out;
}

}  // namespace engine
