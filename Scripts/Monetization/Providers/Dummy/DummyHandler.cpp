/*
 * Answers ad requests with the dummy overlay. Initialize creates it, and the show methods pass the
 * callbacks on to it; a show without an overlay logs an error, and a full-screen one is also
 * answered false.
 */
#include "Monetization/Providers/Dummy/DummyHandler.h"

#include "engine/core/Log.h"

namespace Velmor::Quenderholt::Monetization {

void DummyHandler::Initialize(AdSettings* settings, std::function<void()> onInitialized) {
    engine::Log::Info("[AdsManager] Dummy Ads is trying to initialize!");
    // A repeated Initialize keeps the existing overlay, so the new settings do not move its
    // banner; the callback still runs.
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
    // Logs no error, unlike the shows: without an overlay there is nothing to hide.
    if (dummyController_) dummyController_->HideBanner();
}

void DummyHandler::ShowFullScreen(void (DummyAdController::*show)(AdResultCallback), AdResultCallback onResult,
                                  AdOpenedCallback onOpened) {
    if (!HasController()) {
        if (onResult) onResult(false);
        return;
    }
    (dummyController_.Get()->*show)(std::move(onResult));
    // Called after the show, so an earlier unanswered caller gets its false before this onOpened
    // runs.
    if (onOpened) onOpened();
}

void DummyHandler::ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened) {
    ShowFullScreen(&DummyAdController::ShowInterstitial, std::move(onClosed), std::move(onOpened));
}

void DummyHandler::ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened) {
    ShowFullScreen(&DummyAdController::ShowRewardedVideo, std::move(onRewardResult), std::move(onOpened));
}

}  // namespace Velmor::Quenderholt::Monetization
