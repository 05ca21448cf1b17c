#pragma once
// Builds small UI trees in code for the toolkit's tests.
#include <memory>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIModule.h"
#include "support/EngineFixture.h"

namespace ui_test {

using namespace engine;

inline RectTransform* Rt(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0.0f};
    Vector2 size{100.0f, 100.0f};
};

inline GameObject* MakeRect(const char* name, GameObject* parent, const Placement& p = {}) {
    GameObject* go = CreateUIObject(name, parent ? parent->transform() : nullptr);
    RectTransform* rt = Rt(go);
    rt->SetAnchors(p.anchorMin, p.anchorMax);
    rt->SetPivot(p.pivot);
    rt->SetSizeDelta(p.size);
    rt->SetAnchoredPosition(p.position);
    return go;
}

// A root canvas with the default scaler and a raycaster.
inline Canvas* MakeCanvas(const char* name, int sortingOrder = 0, bool withScaler = true) {
    GameObject* go = CreateUIObject(name);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    if (withScaler) go->AddComponent<CanvasScaler>();
    go->AddComponent<GraphicRaycaster>();
    return canvas;
}

inline Image* MakeImage(const char* name, GameObject* parent, const Placement& p, Color color = Color::White()) {
    GameObject* go = MakeRect(name, parent, p);
    auto* image = go->AddComponent<Image>();
    image->color = color;
    return image;
}

inline Button* MakeButton(const char* name, GameObject* parent, const Placement& p) {
    Image* image = MakeImage(name, parent, p);
    return image->gameObject()->AddComponent<Button>();
}

// An engine with the UI module on a screen of the given size.
class UIFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetSize(1080, 1920);
        Input::Reset();
        ui_ = Engine().AddModule(std::make_unique<UIModule>());
    }
    void TearDown() override {
        Input::Reset();
        EngineFixture::TearDown();
    }
    // A tap: press and release at a point, one frame each.
    void Tap(Vector2 at) {
        Input::InjectPress(at);
        Frames(1);
        Input::InjectRelease(at);
        Frames(1);
    }
    UIModule* ui_ = nullptr;
};

}  // namespace ui_test
