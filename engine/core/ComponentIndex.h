#pragma once
// Every attached component, listed by its type in the order the components were attached, so that type
// queries visit only the lists of the types they ask for instead of walking every object of every scene.
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class ComponentIndex {
public:
    // Inline: a level's build attaches components by the thousand, and the call would cost as much as this.
    static void Add(Component& c) {
        if (!c.type_ || c.indexSlot_ >= 0) return;
        if (c.type_->indexId == 0) GiveList(*c.type_);
        Instances& list = (*byType_)[c.type_->indexId - 1];
        if (list.slots.size() == list.slots.capacity()) Grow(list);
        c.indexSlot_ = static_cast<int>(list.slots.size());
        list.slots.push_back(&c);
    }
    static void Remove(Component& component);

    // The components of every type whose instances pass `isA`: each type's in the order they were attached,
    // one type after another. A type's instances share one dynamic type, so one of them answers for all.
    static std::vector<Component*> OfTypes(bool (*isA)(Component*));

    struct Instances {
        std::vector<Component*> slots;  // null: destroyed since the last compaction
        size_t dead = 0;
    };

private:
    // By ComponentType::indexId - 1. Made on first use and never destroyed: components owned by other statics
    // leave it during exit. A plain pointer rather than a function's static, whose guard each attach and
    // removal would test.
    static inline std::vector<Instances>* byType_ = nullptr;

    // The type's first instance: its list is made (and the index, with the first type).
    [[gnu::cold, gnu::noinline]] static void GiveList(const ComponentType& type);
    // A full list: compacted when a quarter of it is dead, before it grows. Dead slots go when the list
    // would grow over them, so a removal is only a store.
    [[gnu::noinline]] static void Grow(Instances& list);
    static void Compact(Instances& list);
};

}  // namespace engine
