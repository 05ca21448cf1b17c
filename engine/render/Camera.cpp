/*
 * Cameras and lights enter a list per type when enabled and leave it when disabled or destroyed;
 * the static lookups choose from those lists. Matrices are computed on each call from the
 * transform, the fields and the current target size, so changes to these take effect at once. The
 * two point conversions use the same matrices in opposite directions, with pixels counted over the
 * whole target, not just the camera's rect.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera);
ENGINE_REGISTER_COMPONENT(Light);

namespace {
Color gAmbient{0.4f, 0.4f, 0.45f, 1.0f};

// Enabled cameras and lights of loaded scenes, in enabling order; the renderer reads them every frame.
template <class T>
std::vector<T*>& Live() {
    // Never deleted, so a component destroyed during program exit still finds a valid list.
    static auto* list = new std::vector<T*>();
    return *list;
}
template <class T>
void Track(T* item, bool live) {
    // Adding a listed item or removing an absent one does nothing, so the destructor can untrack
    // again after OnDisable.
    auto& list = Live<T>();
    auto it = std::find(list.begin(), list.end(), item);
    if (live && it == list.end()) list.push_back(item);
    if (!live && it != list.end()) list.erase(it);
}
}  // namespace

void Camera::OnEnable() { Track(this, true); }
void Camera::OnDisable() { Track(this, false); }
Camera::~Camera() { Track(this, false); }
void Light::OnEnable() { Track(this, true); }
void Light::OnDisable() { Track(this, false); }
Light::~Light() { Track(this, false); }

void Camera::Fields(FieldVisitor& v) {
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
    v("clearFlags", clearFlags);
    v("cullingMask", cullingMask);
    v("depth", depth);
    v("rect", rect);
    v("targetTexture", targetTexture);
}

int Camera::pixelWidth() const {
    int full = targetTexture ? targetTexture->width() : Screen::width();
    // Rounds to the nearest pixel: half of 101 is 50.5, giving 51. The minimum of 1 keeps aspect()
    // from dividing by zero when the rect is empty.
    return std::max(1, static_cast<int>(static_cast<float>(full) * rect.z + 0.5f));
}

int Camera::pixelHeight() const {
    int full = targetTexture ? targetTexture->height() : Screen::height();
    return std::max(1, static_cast<int>(static_cast<float>(full) * rect.w + 0.5f));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Our world looks along +Z; GL's view space looks along -Z.
    Matrix4x4 flip = glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1));
    const Transform* t = transform();
    // The scale is fixed at 1, so scaling the camera's object does not distort the view.
    Matrix4x4 pose = Math::TRS(t->Position(), t->Rotation(), Vector3(1.0f));
    // The inverse pose puts a point 5 units ahead at z = 5, and the flip then makes it -5.
    return flip * glm::inverse(pose);
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) {
        // With size 5 and aspect 2 the view covers 20 by 10 world units.
        float h = orthographicSize;
        return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix() * view;
    // In perspective, w is the distance in front of the camera, so a point level with the camera
    // has no screen position and the division must be skipped.
    if (clip.w == 0.0f) return {0, 0, -view.z};
    Vector3 ndc = Vector3(clip) / clip.w;
    float x = (ndc.x * 0.5f + 0.5f) * static_cast<float>(pixelWidth());
    float y = (ndc.y * 0.5f + 0.5f) * static_cast<float>(pixelHeight());
    int fullW = targetTexture ? targetTexture->width() : Screen::width();
    int fullH = targetTexture ? targetTexture->height() : Screen::height();
    return {x + rect.x * static_cast<float>(fullW), y + rect.y * static_cast<float>(fullH), -view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    int fullW = targetTexture ? targetTexture->width() : Screen::width();
    int fullH = targetTexture ? targetTexture->height() : Screen::height();
    // Undoes the viewport mapping of WorldToScreenPoint. In a 1600 pixel wide target with rect.x =
    // 0.5 and a width of 800, x = 1200 gives (1200 - 800) / 800 * 2 - 1 = 0, the centre of the
    // view.
    float nx = (screen.x - rect.x * static_cast<float>(fullW)) / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
    float ny = (screen.y - rect.y * static_cast<float>(fullH)) / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
    Matrix4x4 proj = projectionMatrix();
    // The NDC depth of a point `screen.z` in front of the camera.
    Vector4 atDistance = proj * Vector4(0, 0, -screen.z, 1);
    // Perspective depth is not linear in distance, so it is found by projecting a point on the
    // view axis. There w equals screen.z, which therefore has to be nonzero.
    float nz = atDistance.z / atDistance.w;
    Vector4 view = glm::inverse(proj) * Vector4(nx, ny, nz, 1);
    // The inverse projection gives homogeneous coordinates; they need w = 1 before the camera's
    // pose is applied.
    view /= view.w;
    return Vector3(glm::inverse(worldToCameraMatrix()) * view);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Live<Camera>()) {
        // Picks the lowest serial rather than the first in the list, so disabling and re-enabling
        // a camera does not change which one wins.
        if (c->gameObject()->CompareTag("MainCamera") && (!first || c->Serial() < first->Serial())) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    // Sorts a copy, leaving the live list in enabling order. std::sort is not stable, so the
    // serial settles equal depths.
    std::vector<Camera*> cameras = Live<Camera>();
    std::sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->Serial() < b->Serial();
    });
    return cameras;
}

void Light::Fields(FieldVisitor& v) {
    v("type", type);
    v("color", color);
    v("intensity", intensity);
}

Light* Light::Main() {
    Light* first = nullptr;
    for (Light* l : Live<Light>()) {
        if (!first || l->Serial() < first->Serial()) first = l;
    }
    return first;
}

Color RenderSettings::ambientLight() { return gAmbient; }
void RenderSettings::SetAmbientLight(const Color& color) { gAmbient = color; }

}  // namespace engine
