// Folded level templates: a folded piece draws the same triangles as its template, the parts that something
// needs on their own are kept, the element's material still colours the whole piece, and a built level holds
// far fewer objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FoldedTemplates.h"
#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "LevelElement.h"
#include "Rails.h"
#include "support/EngineFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

#include <glm/gtc/matrix_inverse.hpp>

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;

// Corners and normals stand in the mesh's index order, and Matches compares them position by
// position. The normals are stored at unit length.
struct WorldTriangle {
    Vector3 corners[3];
    Vector3 normals[3];
};

// Every triangle a tree draws, in world space, per material (each material draws its renderer's whole mesh).
std::map<const engine::Material*, std::vector<WorldTriangle>> DrawnTriangles(const engine::GameObject& root) {
    // Inactive objects, disabled renderers and renderers without a mesh are left out, since they
    // draw nothing. A missing material gets its own null key, so its triangles are still compared.
    std::map<const engine::Material*, std::vector<WorldTriangle>> out;
    for (const engine::MeshRenderer* r : root.GetComponentsInChildren<engine::MeshRenderer>(false)) {
        const engine::Mesh* mesh = r->mesh();
        if (!r->engine::Component::Enabled() || !mesh) continue;
        const engine::Matrix4x4& world = r->transform()->LocalToWorldMatrix();
        // The pieces are scaled unevenly, and under such a scale the plain matrix would tilt
        // normals off their surfaces. The inverse transpose keeps them perpendicular.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(world));
        // A renderer with two materials adds its mesh twice, once under each key.
        for (const engine::Material* material : r->sharedMaterials()) {
            // Writing the bound as t + 2 < size skips an incomplete last triangle and is also
            // right for an empty list, where size - 2 would wrap around.
            for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
                WorldTriangle tri;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t i = mesh->triangles[t + static_cast<size_t>(k)];
                    tri.corners[k] = Vector3(world * engine::Vector4(mesh->vertices[i], 1.0f));
                    tri.normals[k] = glm::normalize(normalMatrix * mesh->normals[i]);
                }
                out[material].push_back(tri);
            }
        }
    }
    return out;
}

// Compares each coordinate with an absolute tolerance, since folding bakes transforms into
// vertices and rounds differently. Normals get ten times the slack of corners. Triangle ABC does
// not match BCA, even though both face the same way.
bool Matches(const WorldTriangle& a, const WorldTriangle& b) {
    for (int k = 0; k < 3; ++k) {
        if (glm::any(glm::greaterThan(glm::abs(a.corners[k] - b.corners[k]), Vector3(1e-4f)))) return false;
        if (glm::any(glm::greaterThan(glm::abs(a.normals[k] - b.normals[k]), Vector3(1e-3f)))) return false;
    }
    return true;
}

// Both lists hold the same triangles, corners in the same order (so facing the same way), in any order.
::testing::AssertionResult SameTriangles(std::vector<WorldTriangle> expected, std::vector<WorldTriangle> actual) {
    // Equal counts are needed for the loop below to be enough: once every expected triangle has
    // its own partner, no extra one can be left over in the actual list.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << actual.size() << " triangles, not " << expected.size();
    // Each actual triangle may serve once, so a triangle that is expected twice must also be drawn
    // twice.
    std::vector<bool> used(actual.size(), false);
    for (size_t e = 0; e < expected.size(); ++e) {
        // Takes the first unused match. The search is quadratic in the number of triangles, which
        // matters if much larger pieces are added to the test.
        size_t a = 0;
        while (a < actual.size() && (used[a] || !Matches(expected[e], actual[a]))) ++a;
        // The message gives only the first corner, in world space, which is enough to find the
        // spot on the placed piece.
        if (a == actual.size()) {
            const Vector3& p = expected[e].corners[0];
            return ::testing::AssertionFailure() << "no match for the triangle at (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
        used[a] = true;
    }
    return ::testing::AssertionSuccess();
}

// Templates, folded templates and built pieces are all counted with this same walk, so the numbers
// can be compared directly.
int ObjectsIn(const engine::GameObject& root) {
    int n = 0;
    root.VisitHierarchy(true, [&](const engine::GameObject&) {
        ++n;
        return true;
    });
    return n;
}

// Whether a tree's objects and components were made in the order a copy walks it: a copy of such a tree
// needs no sort of its list of copies.
bool MadeInWalkOrder(const engine::GameObject& root) {
    // One running value covers objects and components alike: each object, then its components,
    // then the next object. Serials 5, 6, 7, 8 pass; a component added to a parent after its
    // children were made breaks the order.
    uint64_t last = 0;
    bool ascending = true;
    root.VisitHierarchy(true, [&](const engine::GameObject& go) {
        ascending = ascending && go.Serial() > last;
        last = go.Serial();
        for (const auto& c : go.Components()) {
            ascending = ascending && c->Serial() > last;
            last = c->Serial();
        }
        return true;
    });
    return ascending;
}

// Climbs the parent chain, so the root counts as within itself and a null object gives false.
bool IsWithin(const engine::GameObject* object, const engine::GameObject& root) {
    for (const engine::GameObject* go = object; go; go = go->ParentObject()) {
        if (go == &root) return true;
    }
    return false;
}

// Runs folding on the game's own templates, so the results depend on the shipped assets.
class ShippedFolding : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    }
    // A missing template is recorded as a failure but null is still returned, so a caller that
    // goes on to use the pointer has to stop by itself.
    static engine::GameObject* Template(std::string_view name) {
        engine::GameObject* t = engine::AssetDatabase::FindTemplate(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // Source and folded copy get the same turn, offset and uneven scale, so their world triangles
    // can be compared directly. The negative z scale mirrors the piece, which would bring out a
    // mistake in corner order or normals that an untransformed copy could hide.
    static engine::GameObject* Place(const engine::GameObject* source) {
        const engine::Quaternion turn = engine::Math::AngleAxis(90.0f, engine::kUp);
        engine::GameObject* piece = engine::Instantiate(source, Vector3(3.0f, 0.0f, 5.0f), turn, nullptr);
        piece->transform()->SetLocalScale(Vector3(1.5f, 1.0f, -0.75f));
        return piece;
    }
    FoldedTemplates folded_;
};

TEST_F(ShippedFolding, FoldedPiecesDrawTheSameTrianglesPerMaterialAndKeepTheirRailsWired) {
    for (const char* name : {"Rail_Straight", "Rail_Curve", "Junction_Fork", "Intersection_Cross", "River_Corner"}) {
        SCOPED_TRACE(name);
        const engine::GameObject* source = Template(name);
        ASSERT_NE(source, nullptr);
        const engine::GameObject* folded = folded_.For(source);
        // For returns the source itself when there is nothing to fold, so a different pointer
        // proves that these pieces really do fold.
        ASSERT_NE(folded, source);
        EXPECT_LT(ObjectsIn(*folded), ObjectsIn(*source));
        // A second request gives the same object, so copies of one template share a single folded
        // version.
        EXPECT_EQ(folded_.For(source), folded) << "made once";
        EXPECT_TRUE(MadeInWalkOrder(*folded));

        engine::GameObject* plain = Place(source);
        engine::GameObject* piece = Place(folded);
        // The folded template has to keep its source's name, which the largest level test relies
        // on to trace a built piece back to its template.
        EXPECT_EQ(piece->Name(), plain->Name());
        // Neither map is const, because the lookup by material below inserts an empty list for a
        // missing key. Such a material then fails as 0 triangles instead of crashing.
        auto expected = DrawnTriangles(*plain);
        auto actual = DrawnTriangles(*piece);
        // Also rules out a material that only the folded piece draws, which the loop over the
        // expected keys would not notice.
        ASSERT_EQ(actual.size(), expected.size());
        for (auto& [material, triangles] : expected) {
            SCOPED_TRACE(material ? material->Name() : "no material");
            EXPECT_TRUE(SameTriangles(triangles, actual[material]));
        }

        // The stoppers' discs and arrows and the paths are the piece's own, as in the unfolded piece.
        auto plainRails = plain->GetComponentsInChildren<Rails>(true);
        auto rails = piece->GetComponentsInChildren<Rails>(true);
        ASSERT_EQ(rails.size(), plainRails.size());
        // Pairs the rails by index, which works only if folding leaves their order in the tree
        // unchanged.
        for (size_t i = 0; i < rails.size(); ++i) {
            const engine::GameObject* refs[] = {rails[i]->bigCircle.Get(), rails[i]->smallCircle.Get(),
                                                rails[i]->arrowLeft.Get(), rails[i]->arrowRight.Get()};
            const engine::GameObject* plainRefs[] = {plainRails[i]->bigCircle.Get(), plainRails[i]->smallCircle.Get(),
                                                     plainRails[i]->arrowLeft.Get(), plainRails[i]->arrowRight.Get()};
            for (size_t k = 0; k < 4; ++k) {
                // Not every Rails has all four parts. A reference empty in the template must be
                // empty here too, and is then skipped.
                ASSERT_EQ(refs[k] != nullptr, plainRefs[k] != nullptr) << rails[i]->gameObject()->Name() << " ref " << k;
                if (!refs[k]) continue;
                // The reference must point into this copy; one that still led to the template
                // would make every placed piece share the same disc or arrow.
                EXPECT_TRUE(IsWithin(refs[k], *piece));
                EXPECT_EQ(refs[k]->Name(), plainRefs[k]->Name());
                // The active flag is compared as well, so a part that starts hidden in the
                // template must stay hidden in the copy.
                EXPECT_EQ(refs[k]->ActiveSelf(), plainRefs[k]->ActiveSelf());
            }
        }
    }
}

TEST_F(ShippedFolding, AnElementMaterialStillColoursTheWholeFoldedPiece) {
    auto* paint = static_cast<engine::Material*>(
        engine::AssetDatabase::Add(std::make_unique<engine::Material>(engine::Shader::Find("Lit"))));
    auto element = std::make_unique<LevelElement>();
    element->SetName("Painted_Curve");
    element->category = ElementCategory::Rail;
    element->gamePrefab = Template("Rail_Curve");
    element->material = paint;
    // AssetDatabase owns the element from here on. The level's cells hold plain pointers, so the
    // element has to be registered before it is used in the grid.
    auto* painted = static_cast<LevelElement*>(engine::AssetDatabase::Add(std::move(element)));
    auto level = std::make_unique<LevelData>();
    level->SetName("Painted");
    // A 1 x 1 grid has one cell, so the cell, rotation, scale and overlay lists each need exactly
    // one entry.
    level->gridSizeX = level->gridSizeY = 1;
    level->gridCells = {painted};
    level->gridRotations = {1};
    level->gridScales = {Vector3(1.0f)};
    level->tileOverlays.assign(1, {});
    auto* data = static_cast<LevelData*>(engine::AssetDatabase::Add(std::move(level)));

    auto* builder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    builder->BuildLevel(data);
    // One filled cell gives one child, which is the piece to examine.
    ASSERT_EQ(builder->transform()->ChildCount(), 1);
    const engine::GameObject* piece = builder->transform()->GetChild(0)->gameObject();
    // Fewer objects than the template shows that the builder really placed a folded piece;
    // otherwise the colour checks would say nothing about folding.
    EXPECT_LT(ObjectsIn(*piece), ObjectsIn(*Template("Rail_Curve")));
    for (const auto* r : piece->GetComponentsInChildren<engine::MeshRenderer>(true)) EXPECT_EQ(r->sharedMaterial(), paint);

    size_t templateTriangles = 0;
    // Adds up the triangles over all the template's materials, because the element's material
    // replaces every one of them and gathers them under a single key.
    for (const auto& [material, triangles] : DrawnTriangles(*Template("Rail_Curve"))) templateTriangles += triangles.size();
    const auto drawn = DrawnTriangles(*piece);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.begin()->first, paint);
    // Equal totals show that repainting neither dropped nor doubled a folded part.
    EXPECT_EQ(drawn.begin()->second.size(), templateTriangles);
}

TEST_F(ShippedFolding, TheLargestLevelIsBuiltFromFarFewerObjects) {
    auto* database = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
    ASSERT_NE(database, nullptr);
    LevelData* largest = nullptr;
    for (LevelData* level : database->allLevels) {
        // The level is picked by name, not by measuring sizes, so renaming it makes the assertion
        // after the loop fail. Empty database slots are skipped.
        if (level && level->Name() == "Level_10") largest = level;
    }
    ASSERT_NE(largest, nullptr);
    auto* builder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    builder->BuildLevel(largest);

    // What the same level holds with every grid piece copied from its template as it stands.
    int built = 0, unfolded = 0;
    for (engine::Transform* child : builder->transform()->Children()) {
        const engine::GameObject& piece = *child->gameObject();
        const int objects = ObjectsIn(piece);
        built += objects;
        std::string name = piece.Name();
        const engine::GameObject* source = nullptr;
        // The suffix "(Clone)" is 7 characters long: "Rail_Curve(Clone)" has 17, and the first 10
        // give the template name "Rail_Curve".
        if (name.ends_with("(Clone)")) source = engine::AssetDatabase::FindTemplate(name.substr(0, name.size() - 7));
        // A child with no template to look up adds the same number to both sums, so it can only
        // weaken the measured saving, never inflate it.
        unfolded += source ? ObjectsIn(*source) : objects;
    }
    // The built level must hold less than three quarters of the objects: for 1000 unfolded, at
    // most 749.
    EXPECT_LT(built, unfolded * 3 / 4) << built << " objects, " << unfolded << " unfolded";
}

// --- the folding rule, on a template made in code ------------------------------------------------------

class FoldingRule : public testing_support::EngineFixture {
protected:
    // Only the shaders are loaded, as the materials need them; the tree itself is made in code. It
    // lives in the template store because FoldedTemplates leaves live scene objects alone.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::AssetDatabase::LoadDirectory(std::string(QH_ASSETS_DIR) + "/shaders");
        plain_ = MakeMaterial();
        other_ = MakeMaterial();
        transparent_ = MakeMaterial("Particles");
        root_ = engine::GameObject::Create("Root", &engine::Engine::TemplateStore());
        // The references held by this component are what marks a part as needed on its own.
        rails_ = root_->AddComponent<Rails>();
    }
    void TearDown() override {
        if (root_) engine::DestroyImmediate(root_);
        EngineFixture::TearDown();
    }
    static engine::Material* MakeMaterial(const char* shader = "Lit") {
        return static_cast<engine::Material*>(
            engine::AssetDatabase::Add(std::make_unique<engine::Material>(engine::Shader::Find(shader))));
    }
    // Adds a part that would fold if a second one like it stood beside it. The mesh filter is left
    // with its default box, and the position is relative to the parent, which is the root unless
    // given.
    engine::GameObject* Part(std::string name, engine::Material* material, Vector3 position, engine::GameObject* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(std::move(name), &engine::Engine::TemplateStore());
        go->transform()->SetParent((parent ? parent : root_)->transform(), false);
        go->transform()->SetLocalPosition(position);
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }
    std::vector<std::string> ChildNames(const engine::GameObject& parent) const {
        std::vector<std::string> names;
        for (engine::Transform* c : parent.transform()->Children()) names.push_back(c->gameObject()->Name());
        return names;
    }

    engine::Material *plain_ = nullptr, *other_ = nullptr, *transparent_ = nullptr;
    engine::GameObject* root_ = nullptr;
    Rails* rails_ = nullptr;
};

// The A parts and B parts form two groups that fold, scattered among others. Each other part
// placed directly under the root has one property that keeps it out.
TEST_F(FoldingRule, OnlyUnreferencedActivePlainPartsOfOneMaterialAndLayerFoldAndTheRestKeepTheirOrder) {
    Part("A0", plain_, {0, 0, 0});
    rails_->bigCircle = Part("ReferencedObject", plain_, {1, 0, 0});
    rails_->pathRight = Part("ReferencedTransform", plain_, {2, 0, 0})->transform();
    Part("Inactive", plain_, {3, 0, 0})->SetActive(false);
    Part("Tagged", plain_, {4, 0, 0})->SetTag("Train");
    Part("DisabledRenderer", plain_, {5, 0, 0})->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    // Has children, so it stays as an object, but its two inner parts share a material and fold
    // beneath it.
    engine::GameObject* holder = Part("WithChild", plain_, {6, 0, 0});
    Part("Inner0", other_, {0, 1, 0}, holder);
    Part("Inner1", other_, {0, 2, 0}, holder);
    // Uses the same material as the A parts, so the layer alone keeps it apart.
    Part("OtherLayer", plain_, {7, 0, 0})->SetLayer(3);
    Part("Transparent0", transparent_, {8, 0, 0});
    Part("Transparent1", transparent_, {8.5f, 0, 0});
    Part("WithCollider", plain_, {9, 0, 0})->AddComponent<engine::BoxCollider>();
    Part("A1", plain_, {10, 0, 0});
    Part("B0", other_, {11, 0, 0});
    Part("A2", plain_, {12, 0, 0});
    Part("B1", other_, {13, 0, 0});

    // Folding changes the tree in place, and true means that something was folded.
    ASSERT_TRUE(FoldedTemplates::Fold(*root_));

    // Kept parts come first in their old order. The folded objects follow, ordered by the first
    // part of each group: A0 stands before B0, so the plain group leads.
    const std::vector<std::string> kept = {"ReferencedObject", "ReferencedTransform", "Inactive", "Tagged",
                                           "DisabledRenderer", "WithChild", "OtherLayer", "Transparent0", "Transparent1",
                                           "WithCollider", FoldedTemplates::FoldedObjectName,
                                           FoldedTemplates::FoldedObjectName};
    EXPECT_EQ(ChildNames(*root_), kept);
    EXPECT_EQ(rails_->bigCircle->Name(), "ReferencedObject");
    EXPECT_EQ(rails_->pathRight->gameObject()->Name(), "ReferencedTransform");
    // Nested parents fold their own parts.
    EXPECT_EQ(ChildNames(*holder), std::vector<std::string>{FoldedTemplates::FoldedObjectName});

    // A new filter, like those Part adds, carries the default box, which gives the vertex count
    // and first corner to compare with.
    const engine::MeshFilter boxFilter;
    const engine::Mesh& box = *boxFilter.mesh();
    struct Expected { engine::Material* material; size_t parts; float firstX; };
    // A0, A1 and A2 make three parts starting at x 0; B0 and B1 make two starting at x 11.
    const Expected groups[] = {{plain_, 3, 0.0f}, {other_, 2, 11.0f}};
    for (size_t g = 0; g < 2; ++g) {
        // The list has 12 names, so the two folded objects are children 10 and 11.
        const engine::GameObject* folded = root_->transform()->GetChild(static_cast<int>(kept.size() - 2 + g))->gameObject();
        EXPECT_EQ(folded->GetComponent<engine::MeshRenderer>()->sharedMaterial(), groups[g].material);
        const engine::Mesh* mesh = folded->GetComponent<engine::MeshFilter>()->mesh();
        ASSERT_NE(mesh, nullptr);
        // Vertices are joined end to end without merging, so the plain group has exactly three
        // boxes' worth.
        EXPECT_EQ(mesh->vertices.size(), groups[g].parts * box.vertices.size());
        // In the parent's space: the first part's corner where that part stood.
        EXPECT_NEAR(mesh->vertices.front().x, box.vertices.front().x + groups[g].firstX, 1e-5f);
    }
}

TEST_F(FoldingRule, ATreeWithNothingToFoldIsLeftAsItIsAndItsTemplateIsUsedDirectly) {
    Part("Transparent", transparent_, {0, 0, 0});
    Part("Plain", plain_, {1, 0, 0});
    Part("Other", other_, {2, 0, 0});
    // Two parts are opaque but differ in material, so each is alone in its group, and the
    // transparent one may not fold at all. A group needs at least two parts.
    EXPECT_FALSE(FoldedTemplates::Fold(*root_));
    EXPECT_EQ(ChildNames(*root_), (std::vector<std::string>{"Transparent", "Plain", "Other"}));

    FoldedTemplates folded;
    EXPECT_EQ(folded.For(root_), root_);
    // An object of a live scene is never folded: it may change between builds.
    engine::GameObject* live = engine::GameObject::Create("Live");
    // Two parts of one material would fold in a template, so getting the same object back can only
    // be due to its living in a scene.
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Part");
        go->transform()->SetParent(live->transform(), false);
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(plain_);
    }
    EXPECT_EQ(folded.For(live), live);
}

}  // namespace
}  // namespace Velmor::Quenderholt
