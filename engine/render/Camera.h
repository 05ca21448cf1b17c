#pragma once
// Cameras, the directional light and the scene-wide ambient colour.
//   { "type": "Camera", "fieldOfView": 50, "backgroundColor": [0.5, 0.7, 0.9, 1], "cullingMask": -1, "depth": 0 }
//   { "type": "Light", "color": [1, 0.96, 0.9, 1], "intensity": 1 }
// A camera looks along its transform's forward (+Z); a light shines along its forward.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };  // Skybox clears to the background too

class Camera final : public Component {
public:
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height, world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    int cullingMask = -1;  // bit per layer
    float depth = 0.0f;    // lower draws first
    Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport, normalised x, y, width, height
    RenderTexture* targetTexture = nullptr;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    // The size of what it draws into (target or screen), in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;  // view space looks down -Z, as GL wants
    Matrix4x4 projectionMatrix() const;
    // Pixels, origin bottom-left; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    bool CullsLayer(int layer) const { return (cullingMask & (1 << layer)) != 0; }

    // The first enabled camera tagged "MainCamera", else null.
    static Camera* main();
    // Enabled cameras in loaded scenes, by depth (creation order among equals).
    static std::vector<Camera*> allCameras();
};

enum class LightType { Directional = 0 };

class Light final : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;
    // The first enabled light of loaded scenes, or null.
    static Light* Main();
};

class RenderSettings {
public:
    static Color ambientLight();
    static void SetAmbientLight(const Color& color);
};

}  // namespace engine
