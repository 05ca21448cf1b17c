#pragma once
// The top-most overlay for short blocking messages: a message panel (two lines and an optional icon) and a
// loading panel (a text and a spinning icon). One persists across scene loads; a second destroys itself.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class Text;
class Image;
class Sprite;
}  // namespace engine

namespace Velmor::Quenderholt {

class GameMessage : public engine::Component {
public:
    // Message UI
    engine::Ref<engine::GameObject> messagePanel;
    engine::Ref<engine::Text> messageText01;
    engine::Ref<engine::Text> messageText02;
    engine::Ref<engine::Image> messageIcon;
    // Loading UI
    engine::Ref<engine::GameObject> loadingPanel;
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::Image> loadingIcon;
    float loadingIconRotateSpeed = 200.0f;  // degrees per second, clockwise on screen

    static GameMessage* Instance() { return instance_.Get(); }

    void ShowMessage(const std::string& text01, const std::string& text02, engine::Sprite* customIcon);
    void HideMessage();
    void ShowLoading(const std::string& text);
    void HideLoading();

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    // Shows the panel over every other canvas and makes it swallow touches.
    static void ShowOnTop(engine::GameObject& panel);

    static engine::Ref<GameMessage> instance_;
};

}  // namespace Velmor::Quenderholt
