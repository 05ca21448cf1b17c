#include "Monetization/Providers/Dummy/DummyHandler.h"

#include "engine/core/Log.h"

namespace Velmor::Quenderholt::Monetization {

void DummyHandler::Initialize(AdSettings* settings, std::function<void()> onInitialized) {
    engine::Log::Info("[AdsManager] Dummy Ads is trying to initialize!");
    if (!dummyController_) dummyController_ = DummyAdController::CreateObject(settings);
    isInitialized_ = true;
    engine::Log::Info("[AdsManager] Dummy Ads initialization complete.");
    if (onInitialized) onInitialized();
}

bool DummyHandler::HasController() const {
    if (dummyController_) return true;
    engine::Log::Error("[AdsManager] Dummy Controller is missing!");
    return false;
}

void DummyHandler::ShowBanner() {
    if (HasController()) dummyController_->ShowBanner();
}

void DummyHandler::HideBanner() {
    if (dummyController_) dummyController_->HideBanner();
}

void DummyHandler::ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened) {
    if (!HasController()) {
        if (onClosed) onClosed(false);
        return;
    }
    dummyController_->ShowInterstitial(std::move(onClosed));
    if (onOpened) onOpened();
}

void DummyHandler::ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened) {
    if (!HasController()) {
        if (onRewardResult) onRewardResult(false);
        return;
    }
    dummyController_->ShowRewardedVideo(std::move(onRewardResult));
    if (onOpened) onOpened();
}

}  // namespace Velmor::Quenderholt::Monetization
