#pragma once
// A scene owns its game objects in creation order. The persistent scene holds what DontDestroyOnLoad moved;
// the template store holds templates, which no query, update or lifecycle callback ever sees.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

#include "engine/core/Forward.h"

namespace engine {

enum class SceneKind { Regular, Persistent, TemplateStore };

class Scene {
public:
    Scene(std::string name, int buildIndex, SceneKind kind = SceneKind::Regular);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    SceneKind Kind() const { return kind_; }
    bool IsLoaded() const { return kind_ != SceneKind::TemplateStore && loaded_; }

    std::vector<GameObject*> RootObjects() const;
    // Every live object in creation order (roots and children).
    template <class F>
    void ForEachObject(F&& f) const {
        for (auto& o : objects_) {
            if (o && !o->destroying_) f(*o);
        }
    }
    size_t ObjectCount() const;

    // Moves an object and its subtree into this scene (keeps their relative order).
    void MoveHere(GameObject* root);

    // Destroys every object at once (OnDisable and OnDestroy run), as an unload does.
    void DestroyAll();

private:
    ENGINE_OBJECT_MODEL_FRIENDS;
    friend class GameObject;
    friend class SceneManager;
    // Inline: a level's build adopts objects by the thousand.
    GameObject* Adopt(std::unique_ptr<GameObject> object) {
        object->scene_ = this;
        object->sceneSlot_ = objects_.size();
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }
    std::unique_ptr<GameObject> Release(GameObject* object);
    // Release without the compaction: a destroy frees many objects, then compacts once.
    std::unique_ptr<GameObject> ReleaseSlot(GameObject& object) {
        const size_t slot = object.sceneSlot_;
        if (slot >= objects_.size() || objects_[slot].get() != &object) return nullptr;
        ++deadCount_;
        return std::move(objects_[slot]);
    }
    void CompactIfSparse();
    void Compact();

    std::string name_;
    int buildIndex_;
    SceneKind kind_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t deadCount_ = 0;
};

}  // namespace engine
