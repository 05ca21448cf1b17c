#pragma once
// The services placed in scenes keep one live copy for the whole run: the first claims the instance and
// moves to the persistent scene, a later copy destroys its object.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

// False when another copy holds the instance (this one's object is then being destroyed).
template <class T>
bool ClaimPersistentInstance(engine::Ref<T>& instance, T* self) {
    if (instance && instance.Get() != self) {
        engine::Destroy(self->gameObject());
        return false;
    }
    instance = self;
    self->transform()->SetParent(nullptr);
    engine::DontDestroyOnLoad(self->gameObject());
    return true;
}

}  // namespace Velmor::Quenderholt
