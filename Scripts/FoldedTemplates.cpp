/*
 * Builds and caches folded copies of stored templates. For looks up a template's entry and, when
 * there is none or it has gone stale, copies the tree, lets Fold merge its plain mesh parts and
 * remembers the outcome, including that nothing folded. Fold first gathers the references held
 * anywhere in the tree, then handles each parent in turn: group the eligible children, bake each
 * group into one mesh, and put a single object in their place. The copies belong to this object,
 * which destroys them with itself.
 */
#include "FoldedTemplates.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "MeshBaking.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Scene.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace Velmor::Quenderholt {

namespace {

constexpr const char* DefaultTag = "Untagged";

// The handles of every object and component some field in a tree refers to.
class ReferencedHandles final : public engine::FieldVisitor {
public:
    // Only references matter here, so plain values need not be visited.
    bool VisitsValues() const override { return false; }
    void ObjectRef(std::string_view, engine::RefBase& ref, const engine::RefTarget&) override {
        // Index 0 marks an empty reference and is not recorded.
        if (ref.handle.index != 0) handles_.insert(ref.handle.index);
    }
    bool Contains(const engine::Object& object) const { return handles_.contains(object.Handle().index); }

private:
    std::unordered_set<uint32_t> handles_;
};

// Transparent materials draw far to near one object at a time; as one mesh their parts would lose that order.
bool DrawsTransparent(const engine::MeshRenderer& renderer) {
    for (const engine::Material* material : renderer.sharedMaterials()) {
        if (material && material->shader() && material->shader()->IsTransparent()) return true;
    }
    return false;
}

// Decides whether a part can vanish without anything but its drawing being missed. Any doubt, such
// as a child, a tag, an extra component or a reference from elsewhere in the tree, keeps it as an
// object of its own.
bool IsPlainMeshPart(const engine::GameObject& part, const ReferencedHandles& referenced) {
    if (part.transform()->ChildCount() != 0 || !part.ActiveSelf() || part.Tag() != DefaultTag) return false;
    const auto& components = part.Components();
    const engine::Transform& transform = *part.transform();
    // Three components leave room for just the transform, the filter and the renderer checked
    // below; the typeid test also turns away a class derived from Transform.
    if (components.size() != 3 || typeid(transform) != typeid(engine::Transform)) return false;
    const auto* filter = part.GetComponent<engine::MeshFilter>();
    const auto* renderer = part.GetComponent<engine::MeshRenderer>();
    if (!filter || !renderer || !filter->Enabled() || !renderer->engine::Component::Enabled() || !filter->mesh()) return false;
    if (DrawsTransparent(*renderer) || referenced.Contains(part)) return false;
    for (const auto& component : components) {
        if (referenced.Contains(*component)) return false;
    }
    return true;
}

struct PartGroup {
    std::vector<engine::Material*> materials;
    int layer = 0;
    std::vector<engine::GameObject*> parts;
};

// Groups keep the order in which their first part appears among the children. Material lists are
// compared entry by entry, so the same materials in another order form another group. Children
// with materials A, A and B give one group of two; the lone B is dropped, as merging it would save
// nothing.
std::vector<PartGroup> GroupPlainMeshParts(const engine::Transform& parent, const ReferencedHandles& referenced) {
    std::vector<PartGroup> groups;
    for (engine::Transform* child : parent.Children()) {
        engine::GameObject* part = child->gameObject();
        if (!IsPlainMeshPart(*part, referenced)) continue;
        const auto& list = part->GetComponent<engine::MeshRenderer>()->sharedMaterials();
        std::vector<engine::Material*> materials(list.begin(), list.end());
        auto same = [&](const PartGroup& g) { return g.layer == part->Layer() && g.materials == materials; };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end()) it = groups.insert(groups.end(), PartGroup{std::move(materials), part->Layer(), {}});
        it->parts.push_back(part);
    }
    std::erase_if(groups, [](const PartGroup& g) { return g.parts.size() < 2; });
    return groups;
}

std::shared_ptr<engine::Mesh> BakeIntoParentSpace(const std::vector<engine::GameObject*>& parts) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const engine::GameObject* part : parts) {
        const engine::Transform& t = *part->transform();
        // Uses the part's local pose alone, so the baked vertices lie in the parent's space and
        // draw in the same place from a child with no offset of its own.
        const engine::Matrix4x4 toParent = engine::Math::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
        AppendBakedMesh(*mesh, *part->GetComponent<engine::MeshFilter>()->mesh(), toParent);
    }
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    return mesh;
}

void FoldGroup(engine::Transform& parent, const PartGroup& group) {
    // Baking has to come first, because it reads the meshes through the parts that the next line
    // destroys. The group holds its own copy of the material list for the new renderer.
    std::shared_ptr<engine::Mesh> mesh = BakeIntoParentSpace(group.parts);
    for (engine::GameObject* part : group.parts) engine::DestroyImmediate(part);
    engine::GameObject* folded = engine::GameObject::Create(FoldedTemplates::FoldedObjectName, parent.gameObject()->GetScene());
    folded->transform()->SetParent(&parent, false);
    folded->SetLayer(group.layer);
    folded->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
    folded->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(group.materials);
}

}  // namespace

bool FoldedTemplates::Fold(engine::GameObject& root) {
    ReferencedHandles referenced;
    std::vector<engine::Transform*> parents;
    // The whole tree is walked before anything folds: a reference may sit in any branch, and
    // folding changes child lists. The collected parents stay valid, since only childless parts
    // are destroyed.
    root.VisitHierarchy(true, [&](const engine::GameObject& go) {
        for (const auto& component : go.Components()) component->Fields(referenced);
        if (go.transform()->ChildCount() > 0) parents.push_back(go.transform());
        return true;
    });
    bool folded = false;
    for (engine::Transform* parent : parents) {
        // Every group is found before any folds: a folded child is never a part of a later group.
        for (const PartGroup& group : GroupPlainMeshParts(*parent, referenced)) {
            FoldGroup(*parent, group);
            folded = true;
        }
    }
    return folded;
}

const engine::GameObject* FoldedTemplates::For(const engine::GameObject* source) {
    // An object of a live scene may change between builds; only the stored templates stand still.
    if (!source || source->GetScene() != &engine::Engine::TemplateStore()) return source;
    auto found = entries_.find(source);
    // The map is keyed by address, so the stored reference must still lead to this very object
    // before the entry is believed.
    if (found != entries_.end() && found->second.source.Get() == source) {
        // An empty handle records that nothing folds, which spares another attempt. A set handle
        // whose object has gone falls through and is built again.
        if (!found->second.folded.handle.index) return source;
        if (const engine::GameObject* folded = found->second.folded.Get()) return folded;
    }
    engine::GameObject* copy = engine::Instantiator::CopyTree(*source, engine::Engine::TemplateStore(), "");
    Entry entry{source, nullptr};
    // Copied once more so that the folded template is in creation order again (its folded parts were made
    // last), which a copy of it then needs no sort for.
    if (Fold(*copy)) entry.folded = engine::Instantiator::CopyTree(*copy, engine::Engine::TemplateStore(), "");
    engine::DestroyImmediate(copy);
    const engine::GameObject* result = entry.folded.Get() ? entry.folded.Get() : source;
    // A stale entry is overwritten in place, and its old copy is destroyed first if it still
    // lives.
    if (found != entries_.end()) {
        if (engine::GameObject* old = found->second.folded.Get()) engine::DestroyImmediate(old);
        found->second = std::move(entry);
    } else {
        entries_.emplace(source, std::move(entry));
    }
    return result;
}

// Copies that went earlier with a cleared store resolve to null here and are skipped. Pointers
// handed out by For must not be used after this.
FoldedTemplates::~FoldedTemplates() {
    for (auto& [source, entry] : entries_) {
        if (engine::GameObject* folded = entry.folded.Get()) engine::DestroyImmediate(folded);
    }
}

}  // namespace Velmor::Quenderholt
