#include "engine/core/ComponentIndex.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

struct ComponentIndex::Instances {
    std::vector<Component*> slots;  // null: destroyed since the last compaction
    size_t dead = 0;
};

namespace {

struct Index {
    std::vector<ComponentIndex::Instances> byType;  // by ComponentType::indexId - 1
};

// Made on first use and never destroyed: components owned by other statics leave it during exit. A plain
// pointer rather than a function's static, whose guard each attach and removal would test.
Index* theIndex = nullptr;
[[gnu::cold, gnu::noinline]] Index& MakeIndex() {
    theIndex = new Index;
    return *theIndex;
}
Index& TheIndex() { return theIndex ? *theIndex : MakeIndex(); }

}  // namespace

void ComponentIndex::Add(Component& c) {
    if (!c.type_ || c.indexSlot_ >= 0) return;
    Index& index = TheIndex();
    if (c.type_->indexId == 0) {
        index.byType.emplace_back();
        c.type_->indexId = static_cast<uint32_t>(index.byType.size());
    }
    Instances& list = index.byType[c.type_->indexId - 1];
    // Dead slots go when the list would grow over them, so a removal is only a store.
    if (list.slots.size() == list.slots.capacity() && list.dead * 4 > list.slots.size()) Compact(list);
    c.indexSlot_ = static_cast<int>(list.slots.size());
    list.slots.push_back(&c);
}

void ComponentIndex::Remove(Component& c) {
    if (c.indexSlot_ < 0) return;
    Instances& list = theIndex->byType[c.type_->indexId - 1];  // it was added: the index exists
    list.slots[static_cast<size_t>(c.indexSlot_)] = nullptr;
    c.indexSlot_ = -1;
    ++list.dead;
}

void ComponentIndex::Compact(Instances& list) {
    std::erase(list.slots, nullptr);
    for (size_t i = 0; i < list.slots.size(); ++i) list.slots[i]->indexSlot_ = static_cast<int>(i);
    list.dead = 0;
}

std::vector<Component*> ComponentIndex::OfTypes(bool (*isA)(Component*)) {
    std::vector<Component*> out;
    for (const Instances& list : TheIndex().byType) {
        auto sample = std::find_if(list.slots.begin(), list.slots.end(), [](Component* c) { return c != nullptr; });
        if (sample == list.slots.end() || !isA(*sample)) continue;
        for (auto it = sample; it != list.slots.end(); ++it) {
            if (*it) out.push_back(*it);
        }
    }
    return out;
}

}  // namespace engine
