#include "engine/core/Scene.h"

#include "engine/core/Transform.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex, SceneKind kind)
    : name_(std::move(name)), buildIndex_(buildIndex), kind_(kind) {}

Scene::~Scene() { DestroyAll(); }

std::unique_ptr<GameObject> Scene::Release(GameObject* object) {
    std::unique_ptr<GameObject> owned = ReleaseSlot(*object);
    CompactIfSparse();
    return owned;
}

// Compact once half the slots are dead, so releases stay cheap on average: a level destroyed as a whole
// rescans what is left a few times at most.
void Scene::CompactIfSparse() {
    // 65 dead slots of 129 trigger it, 65 of 130 do not.
    if (deadCount_ > 64 && deadCount_ * 2 > objects_.size()) Compact();
}

void Scene::Compact() {
    size_t write = 0;
    for (size_t read = 0; read < objects_.size(); ++read) {
        if (!objects_[read]) continue;
        if (write != read) objects_[write] = std::move(objects_[read]);
        // [A, null, C] becomes [A, C] and C's slot changes from 2 to 1. With a stale slot,
        // ReleaseSlot would no longer find the object.
        objects_[write]->sceneSlot_ = write;
        ++write;
    }
    objects_.resize(write);
    deadCount_ = 0;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (auto& o : objects_) {
        if (o && !o->destroying_ && !o->transform()->Parent()) roots.push_back(o.get());
    }
    return roots;
}

// Counts objects marked destroying_ too until their slot is released, while RootObjects leaves
// them out.
size_t Scene::ObjectCount() const { return objects_.size() - deadCount_; }

void Scene::MoveHere(GameObject* root) {
    if (!root || root->GetScene() == this) return;
    std::vector<GameObject*> subtree;
    root->VisitHierarchy(true, [&](const GameObject& go) {
        subtree.push_back(const_cast<GameObject*>(&go));
        return true;
    });
    for (GameObject* go : subtree) {
        Scene* from = go->GetScene();
        if (!from || from == this) continue;
        Adopt(from->Release(go));
    }
}

void Scene::DestroyAll() {
    // By handle: a root's callbacks may destroy the roots after it.
    const std::vector<GameObject*> roots = RootObjects();
    std::vector<Ref<GameObject>> handles(roots.begin(), roots.end());
    for (const Ref<GameObject>& root : handles) {
        if (GameObject* go = root.Get()) DestroyImmediate(go);
    }
    Compact();
}

}  // namespace engine
