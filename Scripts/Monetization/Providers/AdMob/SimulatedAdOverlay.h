#pragma once
// Draws the desktop's simulated ad network: its banners as a strip on their edge and its full-screen ads as
// a panel the player taps to close, above every other canvas. Installed once, by the first AdMob provider
// that runs on the simulated network; real networks draw their own ads.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/AdsSdk.h"

namespace engine {
class Text;
}

namespace Velmor::Quenderholt::Monetization {

class SimulatedAdOverlay : public engine::Component {
public:
    // Presents `network`'s placeholders, once per network; does nothing for another backend.
    static void InstallFor(engine::AdsSdkBackend& backend);
    static SimulatedAdOverlay* Instance() { return instance_.Get(); }

    engine::GameObject* BannerObject() const { return banner_.Get(); }
    engine::GameObject* FullScreenObject() const { return fullScreen_.Get(); }

private:
    void ShowBanner(const engine::BannerView& view);
    void HideBanner(uint64_t bannerId);
    void ShowFullScreen(engine::AdFormat format, std::function<void()> tapped);
    void Close();

    engine::Ref<engine::GameObject> banner_;
    engine::Ref<engine::GameObject> fullScreen_;
    engine::Ref<engine::Text> fullScreenLabel_;
    engine::NonCopied<std::function<void()>> tapped_;
    uint64_t bannerId_ = 0;

    static engine::Ref<SimulatedAdOverlay> instance_;
    static engine::AdsSdkBackend* presentedNetwork_;
};

}  // namespace Velmor::Quenderholt::Monetization
