/*
 * Sets up offscreen rendering for tests and gives them short helpers to build a scene and read
 * colours back. SetUp starts the engine, adds the renderer and loads the shaders; the Make helpers
 * then put cameras, lights and objects into the scene, with materials handed to the asset
 * database. Render runs one frame and copies the framebuffer into pixels_, and At reads from that
 * copy, so a scene change shows in At after the next Render. Near compares with a small tolerance,
 * and the stream operator prints a colour in failure messages.
 */
#pragma once
// An engine with a small offscreen window, the render module and the game's shaders loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"

namespace render_test {

struct Rgba {
    int r, g, b, a;
};

class RenderFixture : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 96;

    void SetUp() override {
        EngineFixture::SetUp();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        ASSERT_TRUE(offscreen.renderer) << offscreen.error;
        window_ = offscreen.window;
        render_ = offscreen.renderer;
        // MakeMaterial finds shaders by name, so they must be loaded before a test body runs; 0
        // means that no file failed.
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(std::string(QH_ASSETS_DIR) + "/shaders"), 0);
    }
    void TearDown() override {
        // Shader globals belong to no single material or scene, so values such as _HoleActiveCount
        // could otherwise carry over into the next test.
        engine::Shader::ClearGlobals();
        EngineFixture::TearDown();
    }

    // The asset database takes ownership and the caller gets a plain pointer. An unknown shader
    // name fails the test but doesn't stop it, since ASSERT macros need a void function.
    engine::Material* MakeMaterial(const std::string& shader, const engine::Color& color) {
        auto material = std::make_unique<engine::Material>(engine::Shader::Find(shader));
        EXPECT_NE(engine::Shader::Find(shader), nullptr) << shader;
        material->SetColor("_BaseColor", color);
        return static_cast<engine::Material*>(engine::AssetDatabase::Add(std::move(material)));
    }

    engine::GameObject* MakeCamera(const engine::Color& background, const engine::Vector3& position = {0, 0, -5}) {
        engine::GameObject* go = engine::GameObject::Create("Camera");
        go->transform()->SetPosition(position);
        auto* camera = go->AddComponent<engine::Camera>();
        camera->backgroundColor = background;
        camera->fieldOfView = 60.0f;
        return go;
    }

    // A light shining along +Z: faces turned towards -Z are fully lit.
    void MakeLight() {
        engine::GameObject* go = engine::GameObject::Create("Light");
        go->AddComponent<engine::Light>();
    }

    engine::GameObject* MakeObject(engine::PrimitiveShape shape, const engine::Vector3& size, engine::Material* material,
                                   const engine::Vector3& position = {0, 0, 0}) {
        engine::GameObject* go = engine::GameObject::Create("Object");
        go->transform()->SetPosition(position);
        auto* filter = go->AddComponent<engine::MeshFilter>();
        filter->shape = shape;
        filter->size = size;
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }

    // A target showing a white box on a red background (top half of the box area is drawn).
    engine::RenderTexture* DrawIntoTarget(int width, int height) {
        auto target = std::make_unique<engine::RenderTexture>(width, height, 24);
        target->SetName("View");
        auto* raw = static_cast<engine::RenderTexture*>(engine::AssetDatabase::Add(std::move(target)));
        engine::Camera* camera = MakeCamera(engine::Color(1, 0, 0, 1))->GetComponent<engine::Camera>();
        camera->targetTexture = raw;
        camera->orthographic = true;
        // Half the view's height is 1; at 32 x 16 the view is then 4 units wide, so the 10-unit
        // box spans its full width.
        camera->orthographicSize = 1.0f;
        // The box fills the target's upper half: y in [0, 1] of [-1, 1].
        MakeObject(engine::PrimitiveShape::Box, engine::Vector3(10, 1, 1), MakeMaterial("Unlit", engine::Color::White()),
                   {0, 0.5f, 0});
        Render();
        return raw;
    }

    void Render() {
        Frames(1);
        pixels_ = render_->ReadFramebuffer();
    }

    // Pixel at a fraction of the framebuffer (0,0 bottom-left).
    Rgba At(float fx, float fy) const {
        // Example: At(0.5, 0.5) is column 32, row 48. A fraction of 1 would give column 64, so it
        // is clamped to 63. Render must have filled pixels_ first.
        int x = std::min(kWidth - 1, static_cast<int>(fx * kWidth));
        int y = std::min(kHeight - 1, static_cast<int>(fy * kHeight));
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    engine::WindowModule* window_ = nullptr;
    engine::RenderModule* render_ = nullptr;
    std::vector<uint8_t> pixels_;
};

// Alpha isn't compared. The bound is inclusive: with the default tolerance 54 passes for 51 and 55
// doesn't.
inline bool Near(const Rgba& p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// Argument-dependent lookup finds this in Rgba's namespace, so tests can stream a colour without a
// using line for it.
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

}  // namespace render_test
