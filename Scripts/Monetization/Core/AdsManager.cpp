/*
 * Creates one provider for each ad role and carries every interstitial or rewarded request from
 * the show call to its single result. A request lives in a shared Request, which the provider's
 * callbacks and the time-out routine both hold, and whichever resolves it first decides the
 * outcome. The result then passes through HandleAdResult, which may delay it to fill the minimum
 * loading time, and FinishAdResult, which settles the overlay before answering the caller.
 * Providers must be set up first, in Awake or through InitializeProviders; until then requests
 * answer false.
 */
#include "Monetization/Core/AdsManager.h"

#include "GameMessage.h"
#include "GameSettingsManager.h"
#include "Monetization/Providers/AdMob/AdMobHandler.h"
#include "Monetization/Providers/AppLovin/AppLovinHandler.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"
#include "Monetization/Providers/LevelPlay/LevelPlayHandler.h"
#include "engine/core/Input.h"
#include "PersistentSingleton.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Network.h"

namespace Velmor::Quenderholt::Monetization {

ENGINE_REGISTER_COMPONENT(AdsManager);

engine::Ref<AdsManager> AdsManager::instance_;

// One interstitial or rewarded request, shared by the provider's callbacks and the watchdog.
struct AdsManager::Request {
    // Set by the first answer; a provider callback arriving after the time-out finds it true and
    // is dropped.
    bool resolved = false;
    // The provider reported its ad on screen: the time-out no longer applies.
    bool opened = false;
    // A Ref and not a plain pointer, because a provider may answer after the manager is gone.
    engine::Ref<AdsManager> owner;
    float requestStartTime = 0.0f;
    AdResultCallback callback;
    bool isDummyProvider = false;

    // The first call wins.
    void Resolve(bool success) {
        if (resolved) return;
        resolved = true;
        // The callback leaves the request before it runs, so what it captured is not kept alive by
        // a provider still holding the request. A moved-from std::function has an unspecified
        // state, hence the explicit nullptr.
        AdResultCallback answer = std::move(callback);
        callback = nullptr;
        if (AdsManager* manager = owner.Get()) {
            manager->HandleAdResult(success, requestStartTime, std::move(answer), isDummyProvider);
        } else if (answer) {
            // With no manager left there is no overlay or minimum time to handle, but the caller
            // still gets its answer.
            answer(success);
        }
    }
};

void AdsManager::Fields(engine::FieldVisitor& v) { v("settings", settings); }

void AdsManager::Awake() {
    if (!ClaimPersistentInstance(instance_, this)) return;
    if (settings && !settings->adsEnabled) {
        engine::Log::Info("[AdsManager] Ads Enabled is off in AdsSettings - skipping provider initialization.");
        return;
    }
    // Missing settings also lead into the setup, which logs the error and creates nothing.
    if (!settings || settings->loadAdsOnStart) SetupAllProviders();
}

// Never returns null: Dummy and any number outside the enumeration both reach the DummyHandler
// below the switch.
std::unique_ptr<IAdProvider> AdsManager::CreateProvider(AdProvider provider) {
    switch (provider) {
        case AdProvider::AdMob: return std::make_unique<AdMobHandler>();
        case AdProvider::LevelPlay: return std::make_unique<LevelPlayHandler>();
        case AdProvider::AppLovin: return std::make_unique<AppLovinHandler>();
        case AdProvider::Dummy: break;
    }
    return std::make_unique<DummyHandler>();
}

void AdsManager::SetupAllProviders() {
    if (!settings) {
        engine::Log::Error(
            "[AdsManager] The AdSettings reference is missing! Assign the AdsSettings asset to the AdsManager in "
            "the editor; no ads can be shown without it.");
        return;
    }
    // Records that setup has run, not that the providers have reported ready, and keeps
    // InitializeProviders from building them twice. It stays false when settings are missing, so
    // setup can be tried again once they are assigned.
    providersReady = true;
    // Ties a provider slot to the settings member that selects it, so one loop serves the three
    // roles. Each role gets its own instance: two roles set to AdMob create and initialize two
    // AdMobHandler objects.
    struct Role {
        engine::NonCopied<std::unique_ptr<IAdProvider>>& slot;
        AdProvider AdSettings::*type;
        const char* roleName;
    };
    const Role roles[] = {
        {bannerProvider, &AdSettings::bannerType, "Banner"},
        {interstitialProvider, &AdSettings::interstitialType, "Interstitial"},
        {rewardedProvider, &AdSettings::rewardedVideoType, "Rewarded"},
    };
    for (const Role& role : roles) {
        *role.slot = CreateProvider(settings->*role.type);
        // The ready callback may come much later, so it holds a Ref and looks up the manager and
        // its settings again when it runs.
        engine::Ref<AdsManager> self = this;
        auto type = role.type;
        const char* roleName = role.roleName;
        (*role.slot)->Initialize(settings, [self, type, roleName] {
            AdsManager* manager = self.Get();
            AdSettings* current = manager ? manager->settings : nullptr;
            const std::string name = current ? ToString(current->*type) : "?";
            engine::Log::Info("[AdsManager] {} ({}) Ready.", roleName, name);
        });
    }
}

void AdsManager::InitializeProviders() {
    if (providersReady || (settings && !settings->adsEnabled)) return;
    SetupAllProviders();
}

// The slot is empty until setup has run, which counts as nothing loaded.
bool AdsManager::HasInterstitialLoaded() const {
    return *interstitialProvider && (*interstitialProvider)->HasInterstitialLoaded();
}

bool AdsManager::HasRewardedLoaded() const { return *rewardedProvider && (*rewardedProvider)->HasRewardedLoaded(); }

void AdsManager::ShowBanner() {
    if (settings && !settings->adsEnabled) return;
    if (*bannerProvider) (*bannerProvider)->ShowBanner();
}

// Not tied to adsEnabled, unlike ShowBanner, so a banner already on screen can be removed after
// ads are switched off.
void AdsManager::HideBanner() {
    if (*bannerProvider) (*bannerProvider)->HideBanner();
}

// The provider may be null here. RequestIfAdsOn tests it before the lambda that uses it can run.
void AdsManager::ShowInterstitial(AdResultCallback onClosed) {
    IAdProvider* provider = interstitialProvider->get();
    RequestIfAdsOn(
        provider, [provider](AdResultCallback r, AdOpenedCallback o) { provider->ShowInterstitial(r, o); },
        std::move(onClosed));
}

void AdsManager::ShowRewarded(AdResultCallback onRewardResult) {
    IAdProvider* provider = rewardedProvider->get();
    RequestIfAdsOn(
        provider, [provider](AdResultCallback r, AdOpenedCallback o) { provider->ShowRewarded(r, o); },
        std::move(onRewardResult));
}

// Missing settings do not block a request by themselves; a missing provider does.
void AdsManager::RequestIfAdsOn(IAdProvider* provider, ShowOperation show, AdResultCallback callback) {
    if ((!settings || settings->adsEnabled) && provider) {
        RequestAdWithTimeout(provider, std::move(show), std::move(callback));
    } else if (callback) {
        callback(false);
    }
}

void AdsManager::ShowLoadingMessage() {
    GameMessage* message = GameMessage::Instance();
    if (settings && message) message->ShowMessage(settings->loadingMessage, "", nullptr);
}

// Covers a time-out changed after the asset was loaded and checked. The warning appears once per
// manager, since this runs for many requests.
float AdsManager::RequestTimeout() {
    if (!settings) return AdSettings::DefaultRequestTimeoutSeconds;
    float timeout = settings->adRequestTimeoutSeconds;
    if (timeout > 0.0f) return timeout;
    // Without a time-out a provider that never answers would hold the loading message up for good.
    if (!timeoutWarned_) {
        timeoutWarned_ = true;
        engine::Log::Warning("[AdsManager] adRequestTimeoutSeconds is {} s: ad requests time out after the default {} s.",
                             timeout, AdSettings::DefaultRequestTimeoutSeconds);
    }
    return AdSettings::DefaultRequestTimeoutSeconds;
}

void AdsManager::RequestAdWithTimeout(IAdProvider* provider, ShowOperation show, AdResultCallback callback) {
    auto request = std::make_shared<Request>();
    request->owner = this;
    request->callback = std::move(callback);
    // The test provider gets no loading message, and HandleAdResult passes its result straight on.
    request->isDummyProvider = dynamic_cast<DummyHandler*>(provider) != nullptr;
    if (!request->isDummyProvider) ShowLoadingMessage();
    // Must be set before the show call, because a provider may answer inside it and Resolve then
    // reads this time.
    request->requestStartTime = engine::Time::realtimeSinceStartup();

    show([request](bool success) { request->Resolve(success); }, [request] { request->opened = true; });
    // The provider has already answered or opened its ad within the show call, so there is no wait
    // left to bound.
    if (request->resolved || request->opened) return;
    StartRoutine(TimeoutWatchdog(RequestTimeout(), request));
}

// Bounds the wait for the ad to appear; an ad on screen is waited for until it closes.
engine::Routine AdsManager::TimeoutWatchdog(float seconds, std::shared_ptr<Request> request) {
    co_await engine::WaitForSecondsRealtime(seconds);
    // With a 4 s limit, an ad that opened after 3 s is left alone here, and its result comes from
    // the provider when it closes.
    if (request->resolved || request->opened) co_return;
    engine::Log::Warning("[AdsManager] No ad appeared within {} s: the request counts as failed.", seconds);
    request->Resolve(false);
}

void AdsManager::HandleAdResult(bool success, float requestStartTime, AdResultCallback callback,
                                bool isDummyProvider) {
    if (isDummyProvider) {
        if (callback) callback(success);
        return;
    }
    // Connectivity is read when the result arrives and carried through the delay, so a connection
    // that changes meanwhile does not alter the verdict.
    const bool isNetworkFailure = !success && !engine::Network::IsReachable();
    const float minimum = settings ? settings->loadingAdDuration : 0.0f;
    // Time since the request counts towards the minimum, including time the ad spent on screen.
    // With a minimum of 2 s, a failure after 0.5 s waits 1.5 s more, while an ad closed after 30 s
    // finishes at once.
    const float remaining = minimum - (engine::Time::realtimeSinceStartup() - requestStartTime);
    if (remaining > 0.0f) {
        StartRoutine(FinishAdResultAfterDelay(remaining, success, isNetworkFailure, std::move(callback)));
    } else {
        FinishAdResult(success, isNetworkFailure, std::move(callback));
    }
}

engine::Routine AdsManager::FinishAdResultAfterDelay(float delay, bool success, bool isNetworkFailure,
                                                     AdResultCallback callback) {
    co_await engine::WaitForSecondsRealtime(delay);
    FinishAdResult(success, isNetworkFailure, std::move(callback));
}

void AdsManager::HideOverlay() {
    GameSettingsManager* monitor = GameSettingsManager::Instance();
    if (monitor && monitor->IsGameplayBlockedByNetwork()) return;
    if (GameMessage* message = GameMessage::Instance()) message->HideMessage();
}

void AdsManager::FinishAdResult(bool success, bool isNetworkFailure, AdResultCallback callback) {
    GameSettingsManager* settingsManager = GameSettingsManager::Instance();
    if (isNetworkFailure && settingsManager) {
        settingsManager->ShowNetworkFailScreen();
        // A second failure replaces the waiting dismissal; otherwise the older routine could hide
        // the newer notice.
        if (noticeDismissal_.id != 0) StopRoutine(noticeDismissal_);
        noticeDismissal_ = StartRoutine(DismissNetworkNotice());
    } else {
        // Without a settings manager there is no notice to show: the loading message simply goes.
        HideOverlay();
    }
    // Comes last so that a callback which starts another request puts up its loading message after
    // the old overlay is dealt with, not before.
    if (callback) callback(success);
}

engine::Routine AdsManager::DismissNetworkNotice() {
    // The tap that is still down from the request does not count.
    co_await engine::NextFrame();
    co_await engine::WaitUntil([] { return engine::Input::GetMouseButtonDown(0) || engine::Network::IsReachable(); });
    // Forgets the handle as the routine ends, so the next failure does not try to stop a finished
    // one.
    noticeDismissal_ = {};
    HideOverlay();
}

}  // namespace Velmor::Quenderholt::Monetization
