#pragma once
// Every attached component, listed by its type in the order the components were attached, so that type
// queries visit only the lists of the types they ask for instead of walking every object of every scene.
#include <vector>

#include "engine/core/Forward.h"

namespace engine {

class Component;

class ComponentIndex {
public:
    static void Add(Component& component);
    static void Remove(Component& component);

    // The components of every type whose instances pass `isA`: each type's in the order they were attached,
    // one type after another. A type's instances share one dynamic type, so one of them answers for all.
    static std::vector<Component*> OfTypes(bool (*isA)(Component*));

    struct Instances;

private:
    static void Compact(Instances& list);
};

}  // namespace engine
