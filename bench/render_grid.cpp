// One frame of a full 28x28 level of lit boxes (784 tiles with three boxes on each: 3,136 objects) at
// 1080x1920, offscreen, on whatever GL ES driver the machine has (Mesa's software renderer here).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/WindowSurface.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"

using namespace engine;

namespace {

// Tiles per side of the level. The loops and the camera's target in BuildLevel both follow this
// value, but the camera's offset from that target is fixed, so a larger grid also needs the camera
// moved back to stay wholly in frame.
constexpr int kGrid = 28;

// The asset database takes ownership and the caller gets a borrowed pointer, good until
// AssetDatabase::Clear(). The shader is looked up by name here, so the shader directory has to be
// loaded first.
Material* MakeMaterial(const char* shader, const Color& color) {
    auto material = std::make_unique<Material>(Shader::Find(shader));
    material->SetColor("_BaseColor", color);
    return static_cast<Material*>(AssetDatabase::Add(std::move(material)));
}

// The position is relative to the parent tile, so the same offsets serve every tile. The material
// is shared, not copied per piece.
GameObject* AddPiece(Transform* parent, PrimitiveShape shape, const Vector3& size, const Vector3& position,
                     Material* material) {
    GameObject* go = GameObject::Create("Piece");
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(position);
    auto* filter = go->AddComponent<MeshFilter>();
    filter->shape = shape;
    filter->size = size;
    filter->segments = 12;
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    return go;
}

// Builds the tiles with their pieces, then the camera and the light. Only five materials are made
// for all the objects.
void BuildLevel() {
    Material* ground[2] = {MakeMaterial("Lit", Color(0.45f, 0.7f, 0.35f)), MakeMaterial("Lit", Color(0.4f, 0.65f, 0.3f))};
    Material* rail = MakeMaterial("Lit", Color(0.55f, 0.5f, 0.45f));
    Material* post = MakeMaterial("Lit", Color(0.8f, 0.3f, 0.2f));
    Material* tree = MakeMaterial("Lit", Color(0.2f, 0.5f, 0.25f));
    for (int z = 0; z < kGrid; ++z) {
        for (int x = 0; x < kGrid; ++x) {
            GameObject* tile = GameObject::Create("Tile");
            tile->transform()->SetPosition({static_cast<float>(x), 0, static_cast<float>(z)});
            auto* filter = tile->AddComponent<MeshFilter>();
            filter->size = {1, 0.2f, 1};
            // Alternates the two ground materials like a chessboard: tile (0,0) takes index 0,
            // (1,0) takes 1 and (1,1) takes 0 again.
            tile->AddComponent<MeshRenderer>()->SetSharedMaterial(ground[(x + z) % 2]);
            // Each piece's y is 0.1, half the tile's thickness, plus half its own height, so it
            // rests on the tile: 0.1 + 0.04 = 0.14 here, 0.1 + 0.2 = 0.3 for the post.
            AddPiece(tile->transform(), PrimitiveShape::Box, {0.9f, 0.08f, 0.15f}, {0, 0.14f, -0.3f}, rail);
            AddPiece(tile->transform(), PrimitiveShape::Box, {0.1f, 0.4f, 0.1f}, {0.35f, 0.3f, 0.35f}, post);
            AddPiece(tile->transform(), PrimitiveShape::Box, {0.3f, 0.5f, 0.3f}, {-0.3f, 0.35f, 0.3f}, tree);
        }
    }
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    // Looking down at 58 degrees from far enough that the whole level fits the portrait frame, so every
    // object is drawn (the frustum culls none).
    const Vector3 centre(kGrid * 0.5f - 0.5f, 0, kGrid * 0.5f - 0.5f);
    // The 58 degrees come from this offset: atan(52.2 / 32.6). The position must be set before
    // LookAt, which aims from it.
    camera->transform()->SetPosition(centre + Vector3(0, 52.2f, -32.6f));
    camera->transform()->LookAt(centre);
    camera->AddComponent<Camera>()->fieldOfView = 50.0f;
    GameObject* light = GameObject::Create("Sun");
    light->transform()->SetRotation(Math::Euler(50, -30, 0));
    light->AddComponent<Light>();
}

void BM_RenderFullLevel(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    EngineOptions options;
    options.clock = std::make_unique<ManualClock>(1.0 / 60.0);
    options.fixedFrameTime = 1.0 / 60.0;
    Engine engine(std::move(options));
    WindowOptions windowOptions;
    windowOptions.width = 1080;
    windowOptions.height = 1920;
    windowOptions.headless = true;
    std::string error;
    auto modules = app::CreateWindowAndRenderer(windowOptions, error);
    if (!modules.renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.AddModule(std::move(modules.window));
    // The engine owns the module from here; the raw pointer is kept for the GPU waits and the
    // statistics.
    RenderModule* render = engine.AddModule(std::move(modules.renderer));
    // Start without the game's own services (their start-up hooks spawn them): only the level is measured.
    engine.Start(-1);
    // This has to come before BuildLevel, whose objects it would otherwise destroy too.
    for (Scene* scene : engine.LoadedScenes()) {
        for (GameObject* go : scene->RootObjects()) DestroyImmediate(go);
    }
    AssetDatabase::LoadDirectory(std::string(QH_ASSETS_DIR) + "/shaders");
    BuildLevel();
    engine.Frame();  // compiles the shaders and uploads the meshes
    render->WaitForGpu();

    for (auto _ : state) {
        engine.Frame();
        // GL calls may return before the drawing is done, so the wait puts each frame's rendering
        // inside its own iteration.
        render->WaitForGpu();
    }
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = render->stats().drawCalls;
    state.counters["objects"] = static_cast<double>(MeshRenderer::Enabled().size());
    state.counters["drawn"] = render->stats().instances;
    AssetDatabase::Clear();
    Log::SetStderrEnabled(true);
}
BENCHMARK(BM_RenderFullLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
