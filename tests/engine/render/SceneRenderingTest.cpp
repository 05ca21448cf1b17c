// Small scenes drawn offscreen, checked pixel by pixel.
#include "RenderTestSupport.h"

#include "engine/core/Log.h"

using namespace engine;
using render_test::Near;

namespace {

class SceneRendering : public render_test::RenderFixture {};

TEST_F(SceneRendering, EmptySceneShowsTheBackgroundColour) {
    MakeCamera(Color(0.2f, 0.4f, 0.6f, 1.0f));
    Render();
    // The nine points reach the edges: 0.99 lands in column 63 and row 95, the last ones. The
    // expected colour is 0.2, 0.4 and 0.6 times 255, or 51, 102 and 153.
    for (float fx : {0.0f, 0.5f, 0.99f})
        for (float fy : {0.0f, 0.5f, 0.99f}) EXPECT_TRUE(Near(At(fx, fy), 51, 102, 153)) << fx << "," << fy << At(fx, fy);
}

TEST_F(SceneRendering, LitBoxIsDrawnWhereItStands) {
    MakeCamera(Color::Black());
    MakeLight();
    RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f, 1.0f));
    // One unit right of the view's centre: screen right is world +X when looking along +Z.
    MakeObject(PrimitiveShape::Box, Vector3(1.0f), MakeMaterial("Lit", Color(0.5f, 0.25f, 0.0f, 1.0f)), {1, 0, 0});
    // The colour expected below is 0.5 * 1.2 * 255 = 153 for red and 0.25 * 1.2 * 255 = 76.5 for
    // green, hence the 77.
    Render();
    // Face towards the light: colour * (ambient 0.2 + light 1).
    EXPECT_TRUE(Near(At(0.5f + 0.2f, 0.5f), 153, 77, 0, 4)) << At(0.7f, 0.5f);
    // The mirrored point on the left and one high above the box must stay black, which pins down
    // the box's place as well as its colour.
    EXPECT_TRUE(Near(At(0.3f, 0.5f), 0, 0, 0)) << At(0.3f, 0.5f);
    EXPECT_TRUE(Near(At(0.7f, 0.9f), 0, 0, 0)) << At(0.7f, 0.9f);
}

TEST_F(SceneRendering, FaceAwayFromTheLightGetsAmbientOnly) {
    GameObject* camera = MakeCamera(Color::Black());
    (void)camera;
    GameObject* light = GameObject::Create("Light");
    light->AddComponent<Light>();
    light->transform()->SetRotation(Math::Euler(0, 180, 0));  // shining towards -Z, at the camera's back
    RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f, 1.0f));
    // The face the camera sees is turned away from the light, so ambient is all it gets: 0.2 * 255
    // = 51.
    MakeObject(PrimitiveShape::Box, Vector3(2.0f), MakeMaterial("Lit", Color(1, 1, 1, 1)));
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 51, 51, 51)) << At(0.5f, 0.5f);
}

TEST_F(SceneRendering, TerrainLeavesOutTheInsideOfAHoleBox) {
    MakeCamera(Color(0, 0, 1, 1));
    MakeLight();
    RenderSettings::SetAmbientLight(Color::Black());
    // The slab is 0.2 thick, z in [-0.1, 0.1], so a hole box of half size 0.5 cuts right through
    // it and lets the blue background show.
    MakeObject(PrimitiveShape::Box, Vector3(20, 20, 0.2f), MakeMaterial("Terrain", Color(0, 1, 0, 1)));
    // A hole box of half size 0.5 centred at (0, 0, 0); the other slots are unused.
    std::vector<Matrix4x4> matrices(16, Matrix4x4(1.0f));
    std::vector<Vector4> extents(16, Vector4(0.0f));
    extents[0] = Vector4(0.5f, 0.5f, 0.5f, 0.0f);
    Shader::SetGlobalMatrixArray("_HoleMatrices", matrices);
    Shader::SetGlobalVectorArray("_HoleExtents", extents);
    Shader::SetGlobalFloat("_HoleActiveCount", 1.0f);
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 255)) << "the hole shows the background " << At(0.5f, 0.5f);
    EXPECT_TRUE(Near(At(0.1f, 0.1f), 0, 255, 0)) << At(0.1f, 0.1f);

    // A world-to-local matrix moves the hole: (2, 0, 0) in the world is its centre now.
    matrices[0] = glm::inverse(Math::TRS({2, 0, 0}, Math::Identity(), Vector3(1.0f)));
    // The matrix takes the world point (2, 0, 0) to (0, 0, 0) and the view's centre to (-2, 0, 0),
    // far outside the half size of 0.5, so the slab is whole there.
    Shader::SetGlobalMatrixArray("_HoleMatrices", matrices);
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 255, 0)) << At(0.5f, 0.5f);

    // Slot 0 is put back at the centre with its extents intact, so the green expected below can
    // come from the zero count alone.
    Shader::SetGlobalFloat("_HoleActiveCount", 0.0f);
    matrices[0] = Matrix4x4(1.0f);
    Shader::SetGlobalMatrixArray("_HoleMatrices", matrices);
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 255, 0)) << "no active hole " << At(0.5f, 0.5f);
}

TEST_F(SceneRendering, StencilSubjectShowsOnlyInsideAMaskWithItsReference) {
    MakeCamera(Color::Black());
    MakeLight();
    RenderSettings::SetAmbientLight(Color::Black());
    Material* mask = MakeMaterial("Custom/URP_StencilMask", Color::White());
    mask->SetInt("_RefValue", 101);
    mask->SetFloat("_RefValue", 101.0f);
    // The mask covers the left half of the view; the model covers all of it, behind the mask.
    MakeObject(PrimitiveShape::Box, Vector3(3, 8, 0.1f), mask, {-1.5f, 0, -1});
    Material* subject = MakeMaterial("Custom/URP_StencilSubject", Color(1, 0, 0, 1));
    subject->SetInt("_RefValue", 101);
    GameObject* model = MakeObject(PrimitiveShape::Box, Vector3(8, 8, 0.1f), subject);
    Render();
    EXPECT_TRUE(Near(At(0.2f, 0.5f), 255, 0, 0)) << "inside the mask " << At(0.2f, 0.5f);
    EXPECT_TRUE(Near(At(0.8f, 0.5f), 0, 0, 0)) << "outside the mask " << At(0.8f, 0.5f);

    // Another slot's reference: the model shows nowhere.
    model->GetComponent<MeshRenderer>()->material()->SetFloat("_RefValue", 102.0f);
    Render();
    // The mask leaves 101 and the subject now looks for 102. Black here also shows that the white
    // mask itself puts no colour on the screen.
    EXPECT_TRUE(Near(At(0.2f, 0.5f), 0, 0, 0)) << At(0.2f, 0.5f);
}

TEST_F(SceneRendering, CullingMaskHidesOtherLayers) {
    GameObject* cameraObject = MakeCamera(Color::Black());
    MakeLight();
    GameObject* box = MakeObject(PrimitiveShape::Box, Vector3(2.0f), MakeMaterial("Unlit", Color(1, 1, 1, 1)));
    box->SetLayer(5);
    // Bit n of the mask stands for layer n: 1 << 5 is 32, and its complement lets in the other
    // layers.
    cameraObject->GetComponent<Camera>()->cullingMask = ~(1 << 5);
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 0)) << At(0.5f, 0.5f);
    // The box must appear once its layer is let in; without this half, a box that never drew would
    // pass the test.
    cameraObject->GetComponent<Camera>()->cullingMask = 1 << 5;
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 255, 255, 255)) << At(0.5f, 0.5f);
}

TEST_F(SceneRendering, CamerasDrawInDepthOrderAndDepthOnlyClearKeepsTheColour) {
    GameObject* back = MakeCamera(Color(1, 0, 0, 1));
    GameObject* front = MakeCamera(Color(0, 1, 0, 1));
    back->GetComponent<Camera>()->depth = 0;
    front->GetComponent<Camera>()->depth = 1;
    // Clearing depth and not colour keeps what the back camera drew; the front camera's own green
    // must not show.
    front->GetComponent<Camera>()->clearFlags = CameraClearFlags::Depth;
    front->GetComponent<Camera>()->cullingMask = 1 << 3;
    GameObject* box = MakeObject(PrimitiveShape::Box, Vector3(1.0f), MakeMaterial("Unlit", Color(0, 0, 1, 1)));
    box->SetLayer(3);
    // A mask of 0 lets in no layer, so the back camera adds its red background and nothing else.
    back->GetComponent<Camera>()->cullingMask = 0;
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 255)) << At(0.5f, 0.5f);
    EXPECT_TRUE(Near(At(0.05f, 0.05f), 255, 0, 0)) << "the back camera's background stays " << At(0.05f, 0.05f);

    // The order follows depth, not creation: now the red camera clears over the other one.
    back->GetComponent<Camera>()->depth = 2;
    // With depth 2 against 1 the red camera draws last; its colour clear wipes the blue box, and
    // its empty mask draws nothing in its place.
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 255, 0, 0)) << At(0.5f, 0.5f);
}

TEST_F(SceneRendering, OrthographicCameraShowsSizesTrueToScale) {
    GameObject* cameraObject = MakeCamera(Color::Black());
    auto* camera = cameraObject->GetComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 3.0f;  // 6 units high, 4 wide at 64x96
    MakeObject(PrimitiveShape::Box, Vector3(2, 3, 1), MakeMaterial("Unlit", Color(1, 1, 1, 1)));
    Render();
    // The box spans x in [-1, 1] of [-2, 2] and y in [-1.5, 1.5] of [-3, 3].
    EXPECT_TRUE(Near(At(0.27f, 0.5f), 255, 255, 255));
    // Example: 0.22 * 64 gives column 14, whose centre is at x = -1.09, outside the box; 0.27
    // gives column 17 at x = -0.91, inside.
    EXPECT_TRUE(Near(At(0.22f, 0.5f), 0, 0, 0));
    EXPECT_TRUE(Near(At(0.5f, 0.72f), 255, 255, 255));
    // Row 74 has its centre at y = 1.66, above the box's top at 1.5; the point before it falls in
    // row 69 at y = 1.34.
    EXPECT_TRUE(Near(At(0.5f, 0.78f), 0, 0, 0));
}

TEST_F(SceneRendering, InstancesOfOneMaterialAndMeshShareADrawCall) {
    MakeCamera(Color::Black(), {0, 0, -30});
    MakeLight();
    Material* red = MakeMaterial("Lit", Color(1, 0, 0, 1));
    Material* blue = MakeMaterial("Lit", Color(0, 0, 1, 1));
    for (int i = 0; i < 100; ++i) {
        Vector3 p(static_cast<float>(i % 10) - 5.0f, static_cast<float>(i / 10) - 5.0f, 0.0f);
        // Red and blue take turns, so neighbours in creation order differ in material and the
        // renderer has to gather equal ones to share a call.
        MakeObject(PrimitiveShape::Box, Vector3(0.5f), i % 2 ? red : blue, p);
    }
    MakeObject(PrimitiveShape::Sphere, Vector3(0.5f), red, {8, 0, 0});
    Render();
    // One call for the 50 red boxes, one for the 50 blue and one for the red sphere, which has
    // another mesh: 50 + 50 + 1 = 101 instances.
    EXPECT_EQ(render_->stats().drawCalls, 3);
    EXPECT_EQ(render_->stats().instances, 101);
}

TEST_F(SceneRendering, BadShadersAndMaterialsDrawMagentaAndSayWhichOnce) {
    LogCapture log;
    // An unknown shader name is no load failure: the result is 0 and the material exists, to be
    // drawn in magenta.
    ASSERT_EQ(AssetDatabase::LoadJson(R"({ "type": "Material", "name": "Lost", "shader": "No/Such" })", "lost.json"), 0);
    auto source = std::make_unique<ShaderSource>();
    source->SetName("broken");
    source->text = "#ifdef VERTEX\nvoid main() { gl_Position = undefined_thing; }\n#endif\n";
    auto* src = static_cast<ShaderSource*>(AssetDatabase::Add(std::move(source)));
    auto broken = std::make_unique<Shader>();
    broken->SetName("Broken");
    broken->source = src;
    auto* brokenShader = static_cast<Shader*>(AssetDatabase::Add(std::move(broken)));

    MakeCamera(Color::Black());
    MakeObject(PrimitiveShape::Box, Vector3(1, 4, 1), AssetDatabase::Load<Material>("Lost"), {-1, 0, 0});
    auto brokenMaterial = std::make_unique<Material>(brokenShader);
    MakeObject(PrimitiveShape::Box, Vector3(1, 4, 1), static_cast<Material*>(AssetDatabase::Add(std::move(brokenMaterial))),
               {1, 0, 0});
    Render();
    // The second frame is there for the counts below: a message written on each frame would be
    // found twice.
    Render();
    EXPECT_TRUE(Near(At(0.3f, 0.5f), 255, 0, 255)) << At(0.3f, 0.5f);
    EXPECT_TRUE(Near(At(0.7f, 0.5f), 255, 0, 255)) << At(0.7f, 0.5f);
    EXPECT_EQ(log.CountContaining("No/Such"), 1);
    EXPECT_EQ(log.CountContaining("'Broken'"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(SceneRendering, AShaderIncludingAMissingFileDrawsMagentaAndNamesTheFile) {
    LogCapture log;
    auto source = std::make_unique<ShaderSource>();
    source->SetName("needs_more");
    source->text = "#include \"nowhere\"\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n";
    auto shader = std::make_unique<Shader>();
    shader->SetName("NeedsMore");
    shader->source = static_cast<ShaderSource*>(AssetDatabase::Add(std::move(source)));
    auto material = std::make_unique<Material>(static_cast<Shader*>(AssetDatabase::Add(std::move(shader))));

    MakeCamera(Color::Black());
    MakeObject(PrimitiveShape::Box, Vector3(1, 4, 1), static_cast<Material*>(AssetDatabase::Add(std::move(material))),
               {0, 0, 0});
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 255, 0, 255)) << At(0.5f, 0.5f);
    // The included name must turn up once in the log, so the missing file can be told from
    // needs_more, which asks for it.
    EXPECT_EQ(log.CountContaining("no shader file 'nowhere' to include"), 1);
}

TEST_F(SceneRendering, RendererWithoutMaterialDrawsMagenta) {
    MakeCamera(Color::Black());
    // MakeObject passes the null on, so the renderer has a mesh but no material; it must still be
    // seen rather than vanish.
    MakeObject(PrimitiveShape::Sphere, Vector3(2.0f), nullptr);
    Render();
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 255, 0, 255)) << At(0.5f, 0.5f);
}

TEST_F(SceneRendering, TexturedMaterialSamplesItsTexture) {
    MakeCamera(Color::Black());
    auto texture = std::make_unique<Texture>(2, 2);
    // Point filtering gives each texel a flat colour; blending between texels would spoil the pure
    // values checked below.
    texture->filterMode = FilterMode::Point;
    texture->SetPixel(0, 0, Color(1, 0, 0, 1));
    texture->SetPixel(1, 0, Color(0, 1, 0, 1));
    texture->SetPixel(0, 1, Color(0, 0, 1, 1));
    texture->SetPixel(1, 1, Color(1, 1, 1, 1));
    texture->Apply();
    Material* material = MakeMaterial("Unlit", Color::White());
    material->SetMainTexture(static_cast<Texture*>(AssetDatabase::Add(std::move(texture))));
    // A plane turned to face the camera (its +Y towards -Z): uv (0,0) at the bottom-left.
    GameObject* plane = MakeObject(PrimitiveShape::Plane, Vector3(4, 1, 4), material);
    plane->transform()->SetRotation(Math::Euler(-90, 0, 0));
    Render();
    // The plane is centred in the view, so each of the three points lies inside one texel's
    // quarter: left and low is texel (0, 0), right and low (1, 0), left and high (0, 1).
    EXPECT_TRUE(Near(At(0.3f, 0.4f), 255, 0, 0)) << At(0.3f, 0.4f);
    EXPECT_TRUE(Near(At(0.7f, 0.4f), 0, 255, 0)) << At(0.7f, 0.4f);
    EXPECT_TRUE(Near(At(0.3f, 0.6f), 0, 0, 255)) << At(0.3f, 0.6f);
}

}  // namespace
