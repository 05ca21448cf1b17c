#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/ComponentIndex.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
Scene& DefaultSceneFor(Scene* requested) {
    if (requested) return *requested;
    if (Engine* engine = Engine::Current()) return engine->ActiveScene();
    return Engine::TemplateStore();
}

// Handles of an object's children, taken before callbacks that may destroy or re-parent them run. All
// snapshots share one stack, each using the part above where it began, as the walks nest strictly.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const Transform& parent) : begin_(Stack().size()) {
        for (Transform* child : parent.Children()) Stack().emplace_back(child->gameObject());
        end_ = Stack().size();
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    ~ChildSnapshot() { Stack().resize(begin_); }

    size_t Count() const { return end_ - begin_; }
    GameObject* Get(size_t i) const { return Stack()[begin_ + i].Get(); }

private:
    static std::vector<Ref<GameObject>>& Stack() {
        static auto* stack = new std::vector<Ref<GameObject>>;  // objects are still destroyed during exit
        return *stack;
    }
    size_t begin_;
    size_t end_;
};

// The callbacks a component's activation may run (a component without a type may run both).
uint32_t ActivationCallbacks(const Component& c) {
    return c.Type() ? c.Type()->callbacks & (kCallsAwake | kCallsEnable) : kCallsAwake | kCallsEnable;
}

// Never destroyed, as objects outlive statics; a plain pointer, whose test costs less than a static's guard.
const SharedName* defaultTag = nullptr;
[[gnu::cold, gnu::noinline]] const SharedName& MakeDefaultTag() {
    defaultTag = new SharedName(std::string("Untagged"));
    return *defaultTag;
}
}  // namespace

const SharedName& GameObject::DefaultTag() { return defaultTag ? *defaultTag : MakeDefaultTag(); }

GameObject::GameObject(std::string name, Scene* scene) : Object(std::move(name)), scene_(scene) {}

GameObject* GameObject::Create(std::string name, Scene* scene) {
    Scene& target = DefaultSceneFor(scene);
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), &target));
    GameObject* go = target.Adopt(std::move(owned));
    auto transform = std::make_unique<Transform>();
    go->transform_ = transform.get();
    go->AttachComponent(std::move(transform), ComponentTypeOf<Transform>());
    return go;
}

GameObject::~GameObject() = default;

bool GameObject::IsInLoadedScene() const { return scene_ && scene_->IsLoaded(); }

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("A game object can only be in one layer: layer {} of '{}' is out of 0..31", layer, SafeForLog(Name()));
        return;
    }
    layer_ = layer;
}

GameObject* GameObject::ParentObject() const {
    Transform* parent = transform_ ? transform_->Parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* go = this; go; go = go->ParentObject()) {
        if (!go->activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool wasActive = ActiveInHierarchy();
    activeSelf_ = active;
    ++hierarchyChanges_;
    bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive && IsInLoadedScene()) PropagateActivation(nowActive);
}

void GameObject::AwakeAndEnable(Component& c, uint64_t seenActive) {
    // A callback the class does not override would do nothing: it is not called.
    const uint32_t calls = ActivationCallbacks(c);
    // The update list and the start queue test for themselves too; tested here as well, since most of a
    // level's components go on neither and a call each would cost more than the test.
    if (!c.awoken_) {
        c.awoken_ = true;
        if (Engine* engine = Engine::UpdatesEachFrame(c) ? Engine::Current() : nullptr) engine->RegisterBehaviour(c);
        if (calls & kCallsAwake) c.Awake();
    }
    if (c.enabled_ && !c.enableCalled_ && c.gameObject_ && (seenActive == hierarchyChanges_ || ActiveInHierarchy())) {
        c.enableCalled_ = true;
        if (calls & kCallsEnable) c.OnEnable();
        if (!c.started_ && Engine::WaitsForStart(c)) {
            if (Engine* engine = Engine::Current()) engine->QueueStart(c);
        }
    }
}

// Runs Awake/OnEnable (or OnDisable and stops routines) through the subtree, pre-order. Objects below
// that are inactive themselves keep their state.
void GameObject::PropagateActivation(bool nowActive) {
    Ref<GameObject> self(this);
    // The caller has just seen this object's hierarchy as `nowActive`.
    const uint64_t seen = hierarchyChanges_;
    // Only a callback can destroy this object: it is looked up again after each.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c == transform_) continue;
        if (nowActive) {
            AwakeAndEnable(*c, seen);
        } else {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            c->StopAllRoutines();
        }
        if (!self) return;
    }
    const ChildSnapshot children(*transform_);
    for (size_t i = 0; i < children.Count(); ++i) {
        GameObject* child = children.Get(i);
        // Nothing switched or moved since this object was seen: a child that is on is as active as it.
        if (child && child->activeSelf_ && (seen == hierarchyChanges_ || child->ActiveInHierarchy() == nowActive))
            child->PropagateActivation(nowActive);
    }
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->type_ = &type;
    components_.push_back(std::move(component));
    ComponentIndex::Add(*c);
    if (c != transform_ && IsInLoadedScene() && ActiveInHierarchy()) AwakeAndEnable(*c, hierarchyChanges_);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    if (type.isTransform) {
        Log::Error("Can't add a second transform to '{}'", SafeForLog(Name()));
        return nullptr;
    }
    auto component = type.create();
    if (!component) return nullptr;
    Component* raw = component.get();
    AttachComponent(std::move(component), type);
    return raw;
}

Transform* GameObject::ReplaceTransform(const ComponentType& type) {
    if (!type.isTransform || components_.size() != 1 || transform_->ChildCount() > 0 || transform_->Parent()) {
        Log::Error("Can't change the transform type of '{}' now", SafeForLog(Name()));
        return transform_;
    }
    auto replacement = type.create();
    auto* t = static_cast<Transform*>(replacement.get());
    t->gameObject_ = this;
    t->type_ = &type;
    components_[0] = std::move(replacement);
    transform_ = t;
    ComponentIndex::Add(*t);
    return t;
}

std::vector<Component*> FindComponentsOfType(const std::type_info&, bool (*isA)(Component*), bool includeInactive,
                                             bool firstOnly) {
    std::vector<Component*> out;
    Engine* engine = Engine::Current();
    if (!engine) return out;
    const std::vector<Scene*> scenes = engine->LoadedScenes();
    auto loaded = [&](const Scene* scene) { return std::find(scenes.begin(), scenes.end(), scene) != scenes.end(); };
    // What a walk over the loaded scenes would meet: every object not being destroyed, or else the active
    // subtrees of the roots not being destroyed.
    auto found = [&](const GameObject* go) {
        if (includeInactive) return !go->destroying_ && loaded(go->GetScene());
        for (;; go = go->ParentObject()) {
            if (!go->ActiveSelf()) return false;
            if (!go->ParentObject()) return !go->destroying_ && loaded(go->GetScene());
        }
    };
    out = ComponentIndex::OfTypes(isA);
    std::erase_if(out, [&](Component* c) { return !c->gameObject() || !found(c->gameObject()); });
    auto bySerial = [](Component* a, Component* b) { return a->Serial() < b->Serial(); };
    if (firstOnly) {
        if (out.size() > 1) {
            Component* first = *std::min_element(out.begin(), out.end(), bySerial);
            out.assign(1, first);
        }
    } else if (!std::is_sorted(out.begin(), out.end(), bySerial)) {
        std::sort(out.begin(), out.end(), bySerial);
    }
    return out;
}

GameObject* FindGameObject(std::string_view name) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    GameObject* found = nullptr;
    for (Scene* scene : engine->LoadedScenes()) {
        scene->ForEachObject([&](GameObject& go) {
            if (go.Name() == name && go.ActiveInHierarchy() && (!found || go.Serial() < found->Serial())) found = &go;
        });
    }
    return found;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Engine* engine = Engine::Current();
    if (!engine) return out;
    for (Scene* scene : engine->LoadedScenes()) {
        scene->ForEachObject([&](GameObject& go) {
            if (go.CompareTag(tag) && go.ActiveInHierarchy()) out.push_back(&go);
        });
    }
    std::stable_sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) { return a->Serial() < b->Serial(); });
    return out;
}

void Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    Engine* engine = Engine::Current();
    if (!engine || !object->IsInLoadedScene()) {
        DestroyImmediate(object);
        return;
    }
    engine->QueueDestroy(object, delaySeconds);
}

void Destroy(Component* component) {
    if (!component) return;
    Engine* engine = Engine::Current();
    if (!engine) {
        DestroyImmediate(component);
        return;
    }
    engine->QueueDestroy(component);
}

void DestroyImmediate(Component* component) {
    if (!component) return;
    GameObject* go = component->gameObject();
    if (!go) return;
    if (component == go->transform()) {
        Log::Error("Can't destroy the Transform of '{}': destroy the game object instead", SafeForLog(go->Name()));
        return;
    }
    Engine* engine = Engine::Current();
    if (component->enableCalled_) {
        component->enableCalled_ = false;
        component->OnDisable();
    }
    if (component->awoken_) component->OnDestroy();
    component->StopAllRoutines();
    if (engine) {
        engine->UnregisterBehaviour(*component);
        engine->CancelStart(*component);
    }
    auto& list = go->components_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == component) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

// Destroys a subtree as a recursive walk would: each object's children first, in their order (as they were
// when the walk reached the object), then its components last to first; each object is freed right after its
// own callbacks. The subtree is listed once up front, and an object's children are read from that list as
// long as no callback can have changed a hierarchy since; after one that may have, the rest is listed again
// as it is when the walk reaches it. Nested destroys (from callbacks) use the part of the list above theirs.
class SubtreeDestroyer {
public:
    explicit SubtreeDestroyer(GameObject& root) : begin_(Nodes().size()), engine_(Engine::Current()) {
        List(Nodes(), root);
        stamp_ = HierarchyStamp();
    }
    SubtreeDestroyer(const SubtreeDestroyer&) = delete;
    SubtreeDestroyer& operator=(const SubtreeDestroyer&) = delete;
    ~SubtreeDestroyer() { Nodes().resize(begin_); }

    void Run() { Enter(begin_); }

private:
    // Changes whenever a callback may have changed a hierarchy: something switched, re-parented or reordered,
    // or a new object (a copy may come with a parent).
    static uint64_t HierarchyStamp() { return GameObject::hierarchyChanges_ + Object::NextSerial(); }

    struct Node {
        GameObject* object;
        ObjectHandle handle;
        size_t end;  // one past the node's last descendant
    };
    static std::vector<Node>& Nodes() {
        static auto* nodes = new std::vector<Node>;  // objects are still destroyed during exit
        return *nodes;
    }

    static void List(std::vector<Node>& nodes, GameObject& go) {
        const size_t at = nodes.size();
        nodes.push_back({&go, go.Handle(), 0});
        for (Transform* child : go.transform()->children_) List(nodes, *child->gameObject());
        nodes[at].end = nodes.size();
    }

    // The node's object, unless a callback destroyed it.
    static GameObject* Alive(const Node& node) {
        return Object::Resolve(node.handle) == node.object ? node.object : nullptr;
    }

    void Enter(size_t at) {
        std::vector<Node>& nodes = Nodes();  // callbacks may add to it: read by index
        GameObject* object = nodes[at].object;
        object->destroying_ = true;
        const size_t end = nodes[at].end;
        for (size_t child = at + 1; child < end; child = nodes[child].end) {
            GameObject* go = Alive(nodes[child]);
            if (!go || go->destroying_) continue;
            if (HierarchyStamp() == stamp_) Enter(child);
            else DestroyImmediate(go);  // its subtree may have changed: listed again, as it is now
        }
        RunCallbacks(*object);
        Free(*object);
    }

    void RunCallbacks(GameObject& object) {
        auto& list = object.components_;
        for (size_t i = list.size(); i-- > 0;) {
            if (i >= list.size()) continue;
            Component* c = list[i].get();
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
            if (c->routineCount_ > 0) c->StopAllRoutines();
            if (engine_) {
                engine_->UnregisterBehaviour(*c);
                engine_->CancelStart(*c);
            }
        }
    }

    static void Free(GameObject& object) {
        Transform* transform = object.transform();
        // Children a callback gave it after the walk read its children go with it; one being destroyed
        // already (a walk further out) is let go instead.
        while (!transform->children_.empty()) {
            Transform* late = transform->children_.back();
            if (late->gameObject()->destroying_) {
                transform->children_.pop_back();
                late->parent_ = nullptr;
            } else {
                DestroyImmediate(late->gameObject());
            }
        }
        if (Transform* parent = transform->Parent()) parent->RemoveChild(transform);
        transform->parent_ = nullptr;
        if (Scene* scene = object.GetScene()) scene->ReleaseSlot(object).reset();
    }

    size_t begin_;
    Engine* engine_;
    uint64_t stamp_ = 0;
};

void DestroyImmediate(GameObject* object) {
    if (!object || object->destroying_) return;
    Scene* scene = object->GetScene();
    SubtreeDestroyer(*object).Run();
    if (scene) scene->CompactIfSparse();
}

void DestroyChildrenImmediate(Transform* parent) {
    if (!parent) return;
    Scene* scene = parent->gameObject()->GetScene();
    // Last child first; children a callback adds meanwhile go too. A child already being destroyed further
    // out leaves by itself.
    auto lastStanding = [parent]() -> GameObject* {
        for (auto it = parent->children_.rbegin(); it != parent->children_.rend(); ++it) {
            if (!(*it)->gameObject()->destroying_) return (*it)->gameObject();
        }
        return nullptr;
    };
    while (GameObject* last = lastStanding()) SubtreeDestroyer(*last).Run();
    if (scene) scene->CompactIfSparse();
}

void DontDestroyOnLoad(GameObject* object) {
    Engine* engine = Engine::Current();
    if (!object || !engine) return;
    if (object->transform()->Parent()) {
        Log::Warning("DontDestroyOnLoad only works for root game objects ('{}')", SafeForLog(object->Name()));
        return;
    }
    Scene& persistent = engine->PersistentScene();
    if (object->GetScene() == &persistent) return;
    persistent.MoveHere(object);
}

}  // namespace engine
