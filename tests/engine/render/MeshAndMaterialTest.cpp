// Procedural meshes, renderer bounds and material properties (no drawing).
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Builds primitive meshes, poses renderers and reads materials back, comparing each result with
// values worked out by hand. Each row of the shape table pairs a full size with the half size
// expected from it. The mesh tests need no engine; the others use a fixture that loads the shader
// assets first, because their materials are built on shaders looked up by name. Materials are then
// reached directly, from JSON, or through a renderer, which can hand out its own copy of a shared
// one.
struct ShapeCase {
    PrimitiveShape shape;
    Vector3 size;
    Vector3 expectedExtents;
};

TEST(PrimitiveMeshes, FitTheirSizeAndFaceOutwards) {
    const std::vector<ShapeCase> cases = {
        {PrimitiveShape::Box, {1, 2, 3}, {0.5f, 1, 1.5f}},
        {PrimitiveShape::Cylinder, {0.4f, 1, 0.4f}, {0.2f, 0.5f, 0.2f}},
        {PrimitiveShape::Sphere, {2, 2, 2}, {1, 1, 1}},
        {PrimitiveShape::Capsule, {1, 3, 1}, {0.5f, 1.5f, 0.5f}},
        {PrimitiveShape::Cone, {2, 1, 2}, {1, 0.5f, 1}},
        {PrimitiveShape::Plane, {4, 0, 2}, {2, 0, 1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        auto mesh = Mesh::Build(c.shape, c.size, 16);
        // The fatal checks guard the loop below: with a whole number of triples, t + 1 and t + 2
        // stay inside the index list.
        ASSERT_FALSE(mesh->triangles.empty());
        ASSERT_EQ(mesh->triangles.size() % 3, 0u);
        EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
        EXPECT_EQ(mesh->uv.size(), mesh->vertices.size());
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(mesh->bounds().extents[axis], c.expectedExtents[axis], 1e-4f);
        // Centring matters beyond this check, because the winding test uses a triangle's position
        // as its outward direction.
        EXPECT_NEAR(glm::length(mesh->bounds().center), 0.0f, 1e-4f);
        // Every shape is convex and centred: each triangle's winding normal points away from the centre.
        int inward = 0;
        for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
            const Vector3& a = mesh->vertices[mesh->triangles[t]];
            const Vector3& b = mesh->vertices[mesh->triangles[t + 1]];
            const Vector3& d = mesh->vertices[mesh->triangles[t + 2]];
            // The cross product points to the side from which a, b, d run counter-clockwise in a
            // right-handed view. For a = (0,0,0), b = (0,0,1), d = (1,0,0) it is (0,1,0), which
            // faces up.
            Vector3 face = glm::cross(b - a, d - a);
            // A triangle without area has a zero cross product, and the <= test below would count
            // it as inward.
            if (glm::length(face) < 1e-8f) continue;  // the poles' slivers
            Vector3 centroid = (a + b + d) / 3.0f;
            // The plane has no thickness, so its centroids lie in the plane itself and their dot
            // product with the face normal is zero. Up is the direction it has to face.
            Vector3 out = c.shape == PrimitiveShape::Plane ? Vector3(0, 1, 0) : centroid;
            if (glm::dot(face, out) <= 0.0f) ++inward;
        }
        // Counting first gives one failure per shape instead of one per triangle.
        EXPECT_EQ(inward, 0);
        for (const Vector3& n : mesh->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
}

TEST(PrimitiveMeshes, SegmentsSetTheRoundness) {
    auto coarse = Mesh::Build(PrimitiveShape::Cylinder, Vector3(1.0f), 6);
    auto fine = Mesh::Build(PrimitiveShape::Cylinder, Vector3(1.0f), 24);
    // There are four times as many segments, so a factor of three leaves room for triangles that
    // do not grow in exact proportion.
    EXPECT_LT(coarse->triangles.size() * 3, fine->triangles.size());
    EXPECT_EQ(Mesh::Primitive(PrimitiveShape::Box, Vector3(1.0f), 16),
              Mesh::Primitive(PrimitiveShape::Box, Vector3(1.0f), 8))
        << "boxes ignore segments and are shared";
    EXPECT_NE(Mesh::Primitive(PrimitiveShape::Sphere, Vector3(1.0f), 8),
              Mesh::Primitive(PrimitiveShape::Sphere, Vector3(1.0f), 16));
}

class RenderComponents : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with shaders
        // that did not load. The expected 0 means that no problems were counted.
        ASSERT_EQ(AssetDatabase::LoadDirectory(std::string(QH_ASSETS_DIR) + "/shaders"), 0);
    }
};

TEST_F(RenderComponents, BoundsFollowTheWorldPose) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* go = GameObject::Create("Box");
    // The parent is scaled before the child joins it. The child keeps a local scale of 1, so the
    // parent's doubling shows in the world bounds.
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalPosition({1, 0, 0});
    go->transform()->SetLocalRotation(Math::Euler(0, 90, 0));
    auto* filter = go->AddComponent<MeshFilter>();
    filter->size = {1, 1, 3};
    auto* renderer = go->AddComponent<MeshRenderer>();
    Bounds b = renderer->bounds();
    // The child's local offset of 1 is doubled by the parent's scale and added to its position: 10
    // + 2 * 1 = 12.
    EXPECT_NEAR(b.center.x, 12.0f, 1e-4f);
    // A quarter turn about Y swaps the X and Z extents; the parent doubles them.
    EXPECT_NEAR(b.extents.x, 3.0f, 1e-4f);
    // Half of the size (1, 1, 3) is (0.5, 0.5, 1.5). Turned it is (1.5, 0.5, 0.5), and doubled (3,
    // 1, 1).
    EXPECT_NEAR(b.extents.y, 1.0f, 1e-4f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-4f);

    filter->shape = PrimitiveShape::Sphere;
    filter->size = Vector3(1.0f);
    EXPECT_NEAR(renderer->bounds().extents.z, 1.0f, 1e-4f) << "changing the fields changes the mesh";
}

TEST_F(RenderComponents, EnabledListFollowsActivation) {
    GameObject* go = GameObject::Create("Box");
    go->AddComponent<MeshFilter>();
    auto* renderer = go->AddComponent<MeshRenderer>();
    // The list is fetched again on each call, so every check sees its present contents.
    auto contains = [&] {
        const auto& list = MeshRenderer::Enabled();
        return std::find(list.begin(), list.end(), renderer) != list.end();
    };
    EXPECT_TRUE(contains());
    go->SetActive(false);
    EXPECT_FALSE(contains());
    go->SetActive(true);
    // The object is active again here, so the component's own flag alone has to take the renderer
    // out.
    renderer->SetEnabled(false);
    EXPECT_FALSE(contains());
    // The renderer goes back into the list first; otherwise its absence after the destruction
    // would prove nothing.
    renderer->SetEnabled(true);
    DestroyImmediate(go);
    // The pointer is dangling by now. It is compared as an address and not dereferenced.
    EXPECT_TRUE(std::find(MeshRenderer::Enabled().begin(), MeshRenderer::Enabled().end(), renderer) ==
                MeshRenderer::Enabled().end());
}

TEST_F(RenderComponents, MaterialPropertiesComeFromTheShaderAndItsAliases) {
    Material lit(Shader::Find("Lit"));
    EXPECT_TRUE(lit.HasProperty("_BaseColor"));
    EXPECT_TRUE(lit.HasProperty("_Color"));
    EXPECT_TRUE(lit.HasProperty("_MainTex"));
    // Lit does not declare this property, and nothing has been set under the name yet.
    EXPECT_FALSE(lit.HasProperty("_RefValue"));
    EXPECT_EQ(lit.GetColor("_BaseColor"), Color::White()) << "the shader's default";

    lit.SetColor("_Color", Color(1, 0, 0, 1));
    EXPECT_EQ(lit.GetColor("_BaseColor"), Color(1, 0, 0, 1)) << "one property under two names";
    lit.SetColor("_BaseColor", Color(0, 1, 0, 1));
    EXPECT_EQ(lit.GetColor("_Color"), Color(0, 1, 0, 1));

    Material subject(Shader::Find("Custom/URP_StencilSubject"));
    // Int and float access share one value: 104 written as an int reads as 104.0, and 105.0
    // written as a float reads as 105.
    subject.SetInt("_RefValue", 104);
    EXPECT_EQ(subject.GetFloat("_RefValue"), 104.0f);
    subject.SetFloat("_RefValue", 105.0f);
    EXPECT_EQ(subject.GetInt("_RefValue"), 105);
    Texture texture(2, 2);
    subject.SetTexture("_BaseMap", &texture);
    EXPECT_EQ(subject.GetTexture("_MainTex"), &texture);

    // Values set on a name the shader does not know are kept.
    lit.SetFloat("_Custom", 3.0f);
    EXPECT_TRUE(lit.HasProperty("_Custom"));
    EXPECT_EQ(lit.GetFloat("_Custom"), 3.0f);
}

TEST_F(RenderComponents, MaterialAssetsLoadTheirValues) {
    LogCapture log;
    const char* json = R"({ "type": "Material", "name": "Rail", "shader": "Lit",
        "colors": [ { "name": "_BaseColor", "value": [0.5, 0.5, 0.25, 1] } ],
        "floats": [ { "name": "_Glossiness", "value": 0.25 } ],
        "ints": [ { "name": "_RefValue", "value": 7 } ],
        "textures": [ { "name": "_MainTex", "value": "no_such_texture" } ] })";
    // The result counts problems. The one here is the unknown texture, and the material is still
    // registered with its other values.
    EXPECT_EQ(AssetDatabase::LoadJson(json, "materials/rail.json"), 1);
    EXPECT_TRUE(log.Contains("materials/rail.json")) << "the missing texture is named with its file";
    Material* rail = AssetDatabase::Load<Material>("Rail");
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->GetColor("_Color"), Color(0.5f, 0.5f, 0.25f, 1));
    EXPECT_EQ(rail->GetFloat("_Glossiness"), 0.25f);
    // Lit does not declare _RefValue, yet the value from the file is kept, as it is for names set
    // in code.
    EXPECT_EQ(rail->GetInt("_RefValue"), 7);
    EXPECT_EQ(rail->mainTexture(), Texture::Missing()) << "drawn with the visible check";

    EXPECT_EQ(AssetDatabase::LoadJson(R"({ "type": "Material", "name": "Odd", "shader": "Lit", "colour": [1, 0, 0] })",
                                      "materials/odd.json"),
              1)
        << "unknown fields are errors";
}

TEST_F(RenderComponents, RendererCopiesLeaveTheSharedMaterialAlone) {
    auto shared = std::make_unique<Material>(Shader::Find("Lit"));
    shared->SetName("Paint");
    shared->SetColor("_BaseColor", Color(0, 0, 1, 1));
    // The database takes ownership, so `shared` is empty afterwards and the material is reached
    // through the returned pointer.
    Material* paint = static_cast<Material*>(AssetDatabase::Add(std::move(shared)));
    GameObject* a = GameObject::Create("A");
    a->AddComponent<MeshFilter>();
    auto* ra = a->AddComponent<MeshRenderer>();
    // Two slots with one material show that copies are made per slot.
    ra->SetSharedMaterials({paint, paint});
    GameObject* b = GameObject::Create("B");
    b->AddComponent<MeshFilter>();
    auto* rb = b->AddComponent<MeshRenderer>();
    rb->SetSharedMaterial(paint);

    // The first call replaces the shared material in slot 0 with a copy that belongs to this
    // renderer.
    Material* own = ra->material();
    ASSERT_NE(own, paint);
    EXPECT_EQ(own->Name(), "Paint (Instance)");
    EXPECT_EQ(ra->material(), own) << "made once";
    own->SetColor("_BaseColor", Color(1, 0, 0, 1));
    EXPECT_EQ(paint->GetColor("_BaseColor"), Color(0, 0, 1, 1));
    EXPECT_EQ(rb->sharedMaterial(), paint);
    // Asking for the whole list copies the slots that are still shared: slot 0 keeps its earlier
    // copy and slot 1 gets a new one.
    std::vector<Material*> all = ra->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], own);
    EXPECT_NE(all[1], paint);

    // A copy of the object draws the same copies, which stay alive with it.
    GameObject* clone = Instantiate(a);
    // The source goes first, so the red read below has to come from a material that outlives it.
    // Blue would mean that the clone fell back to the shared paint.
    DestroyImmediate(a);
    EXPECT_EQ(clone->GetComponent<MeshRenderer>()->sharedMaterial()->GetColor("_BaseColor"), Color(1, 0, 0, 1));
}

TEST_F(RenderComponents, GlobalArraysKeepTheirValues) {
    std::vector<Matrix4x4> matrices(16, Matrix4x4(1.0f));
    // One element differs from the identity, so the comparison below also checks that the order is
    // kept.
    matrices[3] = Math::TRS({1, 2, 3}, Math::Identity(), Vector3(1.0f));
    Shader::SetGlobalMatrixArray("_HoleMatrices", matrices);
    Shader::SetGlobalVectorArray("_HoleExtents", std::vector<Vector4>(16, Vector4(0.5f)));
    Shader::SetGlobalFloat("_HoleActiveCount", 4.0f);
    EXPECT_EQ(Shader::GetGlobalMatrixArray("_HoleMatrices")[3], matrices[3]);
    EXPECT_EQ(Shader::GetGlobalVectorArray("_HoleExtents").size(), 16u);
    EXPECT_EQ(Shader::GetGlobalFloat("_HoleActiveCount"), 4.0f);
    EXPECT_EQ(Shader::PropertyToID("_HoleMatrices"), Shader::PropertyToID("_HoleMatrices"));
    EXPECT_NE(Shader::PropertyToID("_HoleMatrices"), Shader::PropertyToID("_HoleExtents"));
    // Globals are static and would carry over into later tests. The checks above are not fatal, so
    // this line is reached even when one fails.
    Shader::ClearGlobals();
}

TEST_F(RenderComponents, ShaderFindAndBadRenderState) {
    EXPECT_NE(Shader::Find("Custom/URP_StencilMask"), nullptr);
    EXPECT_NE(Shader::Find("Custom/URP_StencilSubject"), nullptr);
    // An unknown name gives null and not a substitute shader, so callers can tell that it is
    // missing.
    EXPECT_EQ(Shader::Find("Custom/Nothing"), nullptr);
    LogCapture log;
    AssetDatabase::LoadJson(R"({ "type": "Shader", "name": "Odd", "source": "lit", "blend": "Sometimes" })",
                            "shaders/odd.json");
    EXPECT_TRUE(log.Contains("shaders/odd.json"));
    EXPECT_TRUE(log.Contains("'blend'"));
    // A rejected blend value does not reject the shader: it is registered under its name with
    // blend "Off".
    EXPECT_EQ(Shader::Find("Odd")->blend, "Off");
}

}  // namespace
