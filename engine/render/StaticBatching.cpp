/*
 * Bakes many small mesh objects into one, by two routes that share AppendBakedMesh. On the first,
 * BatchedTemplates::For copies a stored template, has FoldPlainMeshParts group, bake and replace
 * the parts under each parent of the copy, and caches the outcome per source. On the second,
 * BuildPaletteLook reads the parts' meshes and colours into a look, and ApplyPaletteLook puts that
 * look on a model. Applying destroys the renderers and filters it is given, so a look has to be
 * built from a set of parts before it is applied to them.
 */
#include "engine/render/StaticBatching.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Scene.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"

namespace engine {

size_t AppendBakedMesh(Mesh& into, const Mesh& part, const Matrix4x4& toTarget) {
    // A non-uniform scale would tilt normals moved by the matrix itself: under scale (2, 1, 1) a
    // normal's x has to be halved, not doubled. The 3x3 part leaves the translation out.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(toTarget));
    const size_t first = into.vertices.size();
    const size_t count = part.vertices.size();
    into.vertices.reserve(first + count);
    into.normals.reserve(first + count);
    into.uv.reserve(first + count);
    for (size_t v = 0; v < count; ++v) {
        into.vertices.push_back(Vector3(toTarget * Vector4(part.vertices[v], 1.0f)));
        // Every vertex pushes a normal and a uv, so the three arrays stay equally long and one
        // index means the same vertex in each.
        const Vector3 n = v < part.normals.size() ? part.normals[v] : Vector3(0, 1, 0);
        into.normals.push_back(glm::normalize(normalMatrix * n));
        into.uv.push_back(v < part.uv.size() ? part.uv[v] : Vector2(0.0f));
    }
    // The part's indices count from its own first vertex. With 4 vertices already in `into`, its
    // triangle 0, 1, 2 becomes 4, 5, 6.
    const auto offset = static_cast<uint32_t>(first);
    into.triangles.reserve(into.triangles.size() + part.triangles.size());
    for (uint32_t index : part.triangles) into.triangles.push_back(offset + index);
    return first;
}

namespace {

constexpr const char* DefaultTag = "Untagged";

// The handles of every object and component some field in a tree refers to.
class ReferencedHandles final : public FieldVisitor {
public:
    bool VisitsValues() const override { return false; }
    void ObjectRef(std::string_view, RefBase& ref, const RefTarget&) override {
        // Index 0 marks an empty reference.
        if (ref.handle.index != 0) handles_.insert(ref.handle.index);
    }
    // Matches on the handle's index alone; a false match would only keep a part from folding.
    bool Contains(const Object& object) const { return handles_.contains(object.Handle().index); }

private:
    std::unordered_set<uint32_t> handles_;
};

// Transparent materials draw far to near one object at a time; as one mesh their parts would lose that order.
bool DrawsTransparent(const MeshRenderer& renderer) {
    for (const Material* material : renderer.sharedMaterials()) {
        // One transparent material is enough to refuse the part; an empty slot or a material
        // without a shader does not count.
        if (material && material->shader() && material->shader()->IsTransparent()) return true;
    }
    return false;
}

bool IsPlainMeshPart(const GameObject& part, const ReferencedHandles& referenced) {
    if (part.transform()->ChildCount() != 0 || !part.ActiveSelf() || part.Tag() != DefaultTag) return false;
    const auto& components = part.Components();
    const Transform& transform = *part.transform();
    // Folding destroys the whole object, so a fourth component would be lost with it. typeid looks
    // at the dynamic type, so a class derived from Transform is refused too.
    if (components.size() != 3 || typeid(transform) != typeid(Transform)) return false;
    const auto* filter = part.GetComponent<MeshFilter>();
    const auto* renderer = part.GetComponent<MeshRenderer>();
    if (!filter || !renderer || !filter->Enabled() || !renderer->Component::Enabled() || !filter->mesh()) return false;
    if (DrawsTransparent(*renderer) || referenced.Contains(part)) return false;
    for (const auto& component : components) {
        if (referenced.Contains(*component)) return false;
    }
    return true;
}

struct PartGroup {
    std::vector<Material*> materials;
    int layer = 0;
    std::vector<GameObject*> parts;
};

// Groups come in order of their first part, and material lists must match in order as well: {A, B}
// and {B, A} stay apart. Children with materials A, B, A give one group of two; the lone B is
// dropped at the end.
std::vector<PartGroup> GroupPlainMeshParts(const Transform& parent, const ReferencedHandles& referenced) {
    std::vector<PartGroup> groups;
    for (Transform* child : parent.Children()) {
        GameObject* part = child->gameObject();
        if (!IsPlainMeshPart(*part, referenced)) continue;
        const auto& list = part->GetComponent<MeshRenderer>()->sharedMaterials();
        std::vector<Material*> materials(list.begin(), list.end());
        auto same = [&](const PartGroup& g) { return g.layer == part->Layer() && g.materials == materials; };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end()) it = groups.insert(groups.end(), PartGroup{std::move(materials), part->Layer(), {}});
        it->parts.push_back(part);
    }
    std::erase_if(groups, [](const PartGroup& g) { return g.parts.size() < 2; });
    return groups;
}

std::shared_ptr<Mesh> BakeIntoParentSpace(const std::vector<GameObject*>& parts) {
    auto mesh = std::make_shared<Mesh>();
    for (const GameObject* part : parts) {
        const Transform& t = *part->transform();
        // The local transform alone takes a part into its parent's space, so the mesh does not
        // depend on where the parent stands.
        const Matrix4x4 toParent = Math::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
        AppendBakedMesh(*mesh, *part->GetComponent<MeshFilter>()->mesh(), toParent);
    }
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    return mesh;
}

void FoldGroup(Transform& parent, const PartGroup& group, const std::string& foldedName) {
    std::shared_ptr<Mesh> mesh = BakeIntoParentSpace(group.parts);
    // Baking comes first because it reads the parts' transforms and filters. From here on the
    // pointers in `group.parts` dangle; the layer and materials are the group's own copies.
    for (GameObject* part : group.parts) DestroyImmediate(part);
    GameObject* folded = GameObject::Create(foldedName, parent.gameObject()->GetScene());
    folded->transform()->SetParent(&parent, false);
    folded->SetLayer(group.layer);
    folded->AddComponent<MeshFilter>()->SetMesh(std::move(mesh));
    folded->AddComponent<MeshRenderer>()->SetSharedMaterials(group.materials);
}

}  // namespace

bool FoldPlainMeshParts(GameObject& root, const std::string& foldedName) {
    ReferencedHandles referenced;
    std::vector<Transform*> parents;
    // The walk finishes before anything folds: a reference to a part may sit in an object visited
    // later, and folding changes the child lists being walked.
    root.VisitHierarchy(true, [&](const GameObject& go) {
        for (const auto& component : go.Components()) component->Fields(referenced);
        if (go.transform()->ChildCount() > 0) parents.push_back(go.transform());
        return true;
    });
    bool folded = false;
    // A part that folds has no children, so it is never in `parents` itself and these pointers
    // outlast the folding.
    for (Transform* parent : parents) {
        // Every group is found before any folds: a folded child is never a part of a later group.
        for (const PartGroup& group : GroupPlainMeshParts(*parent, referenced)) {
            FoldGroup(*parent, group, foldedName);
            folded = true;
        }
    }
    return folded;
}

const GameObject* BatchedTemplates::For(const GameObject* source) {
    // An object of a live scene may change between builds; only the stored templates stand still.
    if (!source || source->GetScene() != &Engine::TemplateStore()) return source;
    auto found = entries_.find(source);
    if (found != entries_.end() && found->second.source.Get() == source) {
        // An index of 0 records that nothing folded, so the source is returned without another
        // try. A set index whose object is gone falls through and is built again.
        if (!found->second.folded.handle.index) return source;
        if (const GameObject* folded = found->second.folded.Get()) return folded;
    }
    // Folding works in place, so it is done on a copy and the template stays as it was.
    GameObject* copy = Instantiator::CopyTree(*source, Engine::TemplateStore(), "");
    Entry entry{source, nullptr};
    // Copied once more so that the folded template is in creation order again (its folded parts were made
    // last), which a copy of it then needs no sort for.
    if (FoldPlainMeshParts(*copy, foldedName_))
        entry.folded = Instantiator::CopyTree(*copy, Engine::TemplateStore(), "");
    DestroyImmediate(copy);
    const GameObject* result = entry.folded.Get() ? entry.folded.Get() : source;
    if (found != entries_.end()) {
        // Reached when the source at this address was replaced while its folded copy lived on;
        // without this the old copy would stay in the store with no entry pointing to it.
        if (GameObject* old = found->second.folded.Get()) DestroyImmediate(old);
        found->second = std::move(entry);
    } else {
        entries_.emplace(source, std::move(entry));
    }
    return result;
}

BatchedTemplates::~BatchedTemplates() {
    for (auto& [source, entry] : entries_) {
        // Get gives null for a copy that has already gone, so only those still there are
        // destroyed.
        if (GameObject* folded = entry.folded.Get()) DestroyImmediate(folded);
    }
}

PaletteLook BuildPaletteLook(GameObject& model, const std::vector<MeshRenderer*>& parts, Shader* shader) {
    std::vector<Color> colours;
    std::vector<size_t> colourOfPart;
    for (MeshRenderer* part : parts) {
        const Color colour = part->sharedMaterial()->GetColor("_BaseColor");
        size_t index = 0;
        while (index < colours.size() && colours[index] != colour) ++index;
        // Equal colours share one entry: red, blue, red gives `colours` {red, blue} and
        // `colourOfPart` {0, 1, 0}, parallel to `parts`.
        if (index == colours.size()) colours.push_back(colour);
        colourOfPart.push_back(index);
    }

    PaletteLook look;
    look.palette = std::make_unique<Texture>(static_cast<int>(colours.size()), 1);
    look.palette->SetName(model.Name() + " palette");
    // Point sampling keeps neighbouring palette colours from blending.
    look.palette->filterMode = FilterMode::Point;
    look.palette->wrapMode = TextureWrapMode::Clamp;
    for (size_t i = 0; i < colours.size(); ++i) look.palette->SetPixel(static_cast<int>(i), 0, colours[i]);
    look.palette->Apply();

    look.mesh = std::make_shared<Mesh>();
    Mesh& mesh = *look.mesh;
    // Cancels the model's own placement, so the mesh fits under the model wherever it stands.
    const Matrix4x4 toModel = glm::inverse(model.transform()->LocalToWorldMatrix());
    for (size_t p = 0; p < parts.size(); ++p) {
        const Matrix4x4 toTarget = toModel * parts[p]->transform()->LocalToWorldMatrix();
        const size_t first = AppendBakedMesh(mesh, *parts[p]->mesh(), toTarget);
        // Aims at the middle of the colour's texel: with 2 colours, index 0 gives u = 0.25 and
        // index 1 gives 0.75.
        const Vector2 uv((static_cast<float>(colourOfPart[p]) + 0.5f) / static_cast<float>(colours.size()), 0.5f);
        // From `first` to the end are just the vertices appended now; their copied texture
        // coordinates give way to the palette's.
        std::fill(mesh.uv.begin() + static_cast<std::ptrdiff_t>(first), mesh.uv.end(), uv);
    }
    mesh.RecalculateBounds();
    mesh.MarkChanged();

    look.material = std::make_unique<Material>(shader);
    look.material->SetName(model.Name() + " merged");
    look.material->SetColor("_BaseColor", Color::White());
    // The pointer holds when `look` is returned, since moving a unique_ptr leaves the texture
    // where it is.
    look.material->SetTexture("_MainTex", look.palette.get());
    return look;
}

void ApplyPaletteLook(GameObject& model, const std::vector<MeshRenderer*>& parts, const PaletteLook& look,
                      const std::string& name) {
    for (MeshRenderer* part : parts) {
        // Fetched before the renderer is destroyed, as `part` cannot be used after that. The
        // object itself stays, with its transform and other components, but the caller's `parts`
        // pointers are dead afterwards.
        GameObject* object = part->gameObject();
        DestroyImmediate(part);
        if (auto* filter = object->GetComponent<MeshFilter>()) DestroyImmediate(filter);
    }
    GameObject* merged = GameObject::Create(name, model.GetScene());
    merged->transform()->SetParent(model.transform(), false);
    merged->SetLayer(model.Layer());
    merged->AddComponent<MeshFilter>()->SetMesh(look.mesh);
    // The look keeps ownership of the material and palette; only a raw pointer is handed over
    // here, while the mesh is shared.
    merged->AddComponent<MeshRenderer>()->SetSharedMaterial(look.material.get());
}

}  // namespace engine
