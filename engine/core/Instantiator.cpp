#include "engine/core/Instantiator.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ComponentIndex.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Original object (by serial) to its copy, sorted by serial once the copy is complete: a flat array, because
// a level build copies thousands of objects and a node per entry costs more than the copy. Serials, not
// handles: a tree built or copied in walk order has ascending serials, where the handles it was given may
// come from the free slots in any order.
using CopyMap = std::vector<std::pair<uint64_t, Object*>>;

// Points references at the copies of the objects they pointed at in the original tree.
class RefRemapper final : public FieldVisitor {
public:
    explicit RefRemapper(const CopyMap& map) : map_(map) {}
    bool VisitsValues() const override { return false; }
    void ObjectRef(std::string_view, RefBase& ref, const RefTarget&) override {
        const Object* target = ref.Get();
        if (!target) return;
        const uint64_t serial = target->Serial();
        auto it = std::lower_bound(map_.begin(), map_.end(), serial,
                                   [](const auto& entry, uint64_t s) { return entry.first < s; });
        if (it != map_.end() && it->first == serial) ref.handle = it->second->Handle();
    }

private:
    const CopyMap& map_;
};

// Finds whether a component can hold an object reference: it has one, or a list that is empty here or whose
// elements have one (the same list of another instance may hold elements with references).
class RefProbe final : public FieldVisitor {
public:
    bool VisitsValues() const override { return false; }
    void ObjectRef(std::string_view, RefBase&, const RefTarget&) override { found_ = true; }
    bool BeginArray(std::string_view, size_t& size) override {
        if (size == 0) found_ = true;
        return !found_;
    }
    bool BeginRecord(std::string_view) override { return !found_; }
    bool Found() const { return found_; }

private:
    bool found_ = false;
};

bool MayHoldObjectRefs(Component& c) {
    if (!c.Type()) return true;
    const ComponentType& type = *c.Type();
    if (type.objectRefs == ComponentType::ObjectRefs::Unknown) {
        RefProbe probe;
        c.Fields(probe);
        type.objectRefs = probe.Found() ? ComponentType::ObjectRefs::Some : ComponentType::ObjectRefs::None;
    }
    return type.objectRefs == ComponentType::ObjectRefs::Some;
}

// The lists a copy fills, kept between copies: a level build copies hundreds of small trees, and lists grown
// from empty for each would cost a few allocations apiece. A copy made while another is under way (a
// component's copy constructor instantiating) uses lists of its own.
struct CopyLists {
    CopyMap map;
    // Copied components that may hold references, in walk order: the remap visits only these.
    std::vector<Component*> referring;
    // Copied components other than transforms, in walk order, but for those below an object (other than the
    // root) that is off: what activating the copy wakes and enables.
    std::vector<Component*> toActivate;
    GameObject* root = nullptr;  // the copy's first root
    bool inUse = false;
    // The last copy was of one tree whose components (other than transforms) override neither Awake nor
    // OnEnable: activating it runs no code.
    bool quiet = false;
};
// Never destroyed: statics copy during exit. A plain pointer, as the registry's: a function's static would
// test its guard on every copy.
CopyLists* sharedCopyLists = nullptr;
[[gnu::cold, gnu::noinline]] CopyLists& MakeSharedCopyLists() {
    sharedCopyLists = new CopyLists;
    return *sharedCopyLists;
}
CopyLists& SharedCopyLists() { return sharedCopyLists ? *sharedCopyLists : MakeSharedCopyLists(); }

// The inverse world pose of the parent the last copy was placed under, kept while that parent's pose stays
// as it was: a level build places hundreds of copies under one parent, and reading its pose each time costs
// more than the placing. Known by the parent's serial (never reused) and its version, which changes whenever
// its world pose may have.
struct ParentPose {
    uint64_t serial = 0;  // 0: none yet
    uint32_t version = 0;
    Transform::InversePose inverse;
};
ParentPose lastParentPose;

}  // namespace

std::vector<GameObject*> Instantiator::CopyTrees(const std::vector<const GameObject*>& roots, Scene& scene) {
    std::vector<GameObject*> copies(roots.size());
    CopyRoots(roots.data(), copies.data(), roots.size(), scene, "");
    return copies;
}

GameObject* Instantiator::CopyTree(const GameObject& root, Scene& scene, std::string_view rootNameSuffix) {
    const GameObject* roots[] = {&root};
    GameObject* copy = nullptr;
    CopyRoots(roots, &copy, 1, scene, rootNameSuffix);
    return copy;
}

void Instantiator::CopyRoots(const GameObject* const* roots, GameObject** copies, size_t count, Scene& scene,
                             std::string_view rootNameSuffix) {
    std::unique_ptr<CopyLists> own;  // made only for a copy nested in another: four empty lists cost each copy
    CopyLists& lists = SharedCopyLists().inUse ? *(own = std::make_unique<CopyLists>()) : SharedCopyLists();
    lists.inUse = true;
    CopyMap& map = lists.map;
    std::vector<Component*>& referring = lists.referring;
    std::vector<Component*>& toActivate = lists.toActivate;
    map.clear();
    referring.clear();
    toActivate.clear();
    bool quiet = true;

    // `hidden`: an object of the copy between the root (excluded) and `src` (included) is off.
    auto copyOne = [&](const GameObject& src, Transform* parent, bool hidden, auto& self) -> GameObject* {
        SharedName name = src.StoredName();
        if (!parent && !rootNameSuffix.empty() && !src.Name().ends_with(rootNameSuffix))
            name = name.WithSuffix(rootNameSuffix);
        auto owned = std::unique_ptr<GameObject>(new GameObject(src, std::move(name), &scene));
        GameObject* dst = scene.Adopt(std::move(owned));
        map.emplace_back(src.Serial(), dst);
        dst->components_.reserve(src.components_.size());
        for (auto& c : src.components_) {
            auto copy = c->type_->clone(*c);
            copy->gameObject_ = dst;
            copy->type_ = c->type_;
            map.emplace_back(c->Serial(), copy.get());
            // The copy's type is the original's, and so are its lists' sizes: the original answers for it.
            if (MayHoldObjectRefs(*c)) referring.push_back(copy.get());
            if (c.get() != src.transform_) {
                if (c->type_->callbacks & (kCallsAwake | kCallsEnable)) quiet = false;
                if (!hidden) toActivate.push_back(copy.get());
            }
            if (c.get() == src.transform_) dst->transform_ = static_cast<Transform*>(copy.get());
            dst->components_.push_back(std::move(copy));
            ComponentIndex::Add(*dst->components_.back());
        }
        Transform* t = dst->transform_;
        t->parent_ = parent;
        if (parent) parent->children_.push_back(t);
        if (!src.transform_->children_.empty()) t->children_.reserve(src.transform_->children_.size());
        for (Transform* child : src.transform_->children_) {
            const GameObject& next = *child->gameObject();
            self(next, t, hidden || !next.activeSelf_, self);
        }
        return dst;
    };

    for (size_t i = 0; i < count; ++i) copies[i] = roots[i] ? copyOne(*roots[i], nullptr, false, copyOne) : nullptr;

    // A tree made in walk order (loaded, or a copy) is in serial order already.
    auto bySerial = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(map.begin(), map.end(), bySerial)) std::sort(map.begin(), map.end(), bySerial);
    RefRemapper remap(map);
    for (Component* c : referring) c->Fields(remap);
    lists.root = count > 0 ? copies[0] : nullptr;
    lists.quiet = quiet && count == 1;
    if (!own) lists.inUse = false;
}

bool Instantiator::ActivateQuietCopy(GameObject* root) {
    CopyLists& lists = SharedCopyLists();
    if (lists.inUse || !lists.quiet || !root || lists.root != root) return false;
    lists.quiet = false;
    if (!root->IsInLoadedScene() || !root->ActiveInHierarchy()) return true;
    // As PropagateActivation(true) does when no component runs code: pre-order, below objects that are on
    // (no code ran since the copy was made, so each object's switch is still the original's).
    const uint64_t seen = GameObject::hierarchyChanges_;
    for (Component* c : lists.toActivate) c->gameObject_->AwakeAndEnable(*c, seen);
    return true;
}

void Instantiator::Activate(const std::vector<GameObject*>& roots) {
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& root : refs) Activate(root.Get());
}

void Instantiator::Activate(GameObject* root) {
    if (root && root->IsInLoadedScene() && root->ActiveInHierarchy()) root->PropagateActivation(true);
}

namespace {
Scene& TargetScene(Transform* parent) {
    if (parent && parent->gameObject()->GetScene()) return *parent->gameObject()->GetScene();
    if (Engine* engine = Engine::Current()) return engine->ActiveScene();
    return Engine::TemplateStore();
}

GameObject* CopyInto(const GameObject* original, Transform* parent) {
    if (!original) {
        Log::Error("The object you want to instantiate is null.");
        return nullptr;
    }
    return Instantiator::CopyTree(*original, TargetScene(parent), "(Clone)");
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool keepWorld) {
    GameObject* copy = CopyInto(original, parent);
    if (!copy) return nullptr;
    if (parent) {
        Transform* t = copy->transform();
        if (keepWorld) {
            Vector3 position = original->transform()->Position();
            Quaternion rotation = original->transform()->Rotation();
            t->SetParent(parent, false);
            t->SetPositionAndRotation(position, rotation);
        } else {
            t->SetParent(parent, false);
        }
    }
    Instantiator::Activate(copy);
    return copy;
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    GameObject* copy = CopyInto(original, parent);
    if (!copy) return nullptr;
    Transform* t = copy->transform();
    if (parent && copy->GetScene() == parent->gameObject()->GetScene()) {
        Instantiator::PlaceCopy(*t, *parent, position, rotation);
    } else {
        if (parent) t->SetParent(parent, false);
        t->SetPositionAndRotation(position, rotation);
    }
    // A copy whose root is a plain Transform ran no code since it was made (the placing above calls only
    // the transform's own notifications): it may be activated from the copy's lists.
    const bool plainRoot = t->Type() == &ComponentTypeOf<Transform>();
    if (!plainRoot || !Instantiator::ActivateQuietCopy(copy)) Instantiator::Activate(copy);
    return copy;
}

// What SetParent(parent, false) and then SetPositionAndRotation do to the root of a copy just made in the
// parent's scene, without the steps that cannot apply to it: it has no parent to leave, cannot be an
// ancestor of `parent`, has no scene to change, and is dirty already (its pose was never read).
void Instantiator::PlaceCopy(Transform& t, Transform& parent, const Vector3& position, const Quaternion& rotation) {
    GameObject& go = *t.gameObject();
    const bool wasActive = go.ActiveInHierarchy();
    t.parent_ = &parent;
    ++GameObject::hierarchyChanges_;
    parent.children_.push_back(&t);
    t.worldDirty_ = false;  // as SetParent: the root counts as moved, its subtree as dirty
    t.MarkDirty();
    t.OnParentChanged();
    const bool nowActive = go.ActiveInHierarchy();
    if (wasActive != nowActive && go.IsInLoadedScene() && go.ActiveSelf()) go.PropagateActivation(nowActive);
    if (!t.worldDirty_) {  // something read the pose meanwhile: setting it is a move of its own
        t.SetPositionAndRotation(position, rotation);
        return;
    }
    // SetPositionAndRotation on a dirty transform: each of its two changes only marks it changed.
    ParentPose& known = lastParentPose;
    if (known.serial != parent.Serial() || known.version != parent.Version() || parent.worldDirty_) {
        known.inverse = parent.WorldInverse();  // leaves the parent's pose clean at its current version
        known.serial = parent.Serial();
        known.version = parent.Version();
    }
    t.localPosition_ = known.inverse.Apply(position);
    t.localRotation_ = glm::normalize(glm::normalize(known.inverse.rotation * rotation));
    t.hasChanged = true;
}

}  // namespace engine
