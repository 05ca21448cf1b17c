#pragma once
// The loading scene's boot: shows a progress bar while the game scene loads in the background, and lets it
// replace the loading scene once the load is ready and a minimum time has passed.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Velmor::Quenderholt {

class GameInitializer : public engine::Component {
public:
    engine::Ref<engine::Image> loadingBarFill;
    engine::Ref<engine::Text> statusText;
    int gameSceneIndex = 1;
    float minimumLoadingTime = 2.5f;  // real seconds from the start of the background load

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;

    // Tells the player on the message overlay (when there is one) that the game could not load, and why; the
    // log holds the details for the developer.
    static void ShowCouldNotLoad(const std::string& reason);

private:
    engine::Routine Boot();
    void UpdateUI(float progress, std::string_view message);
};

}  // namespace Velmor::Quenderholt
