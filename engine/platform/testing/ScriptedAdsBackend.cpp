/*
 * Requests are recorded and left unanswered until a test calls one of the answering methods, which
 * run the stored callback or notify the ad before they return. The exception is showing an ad,
 * which reports it as opened straight away. Full-screen loads leave their queue when answered,
 * while banner records and shown ads stay for inspection, even after being destroyed or closed.
 */
#include "engine/platform/testing/ScriptedAdsBackend.h"

#include <algorithm>

namespace engine {

// ---- scripted test backend ----

void ScriptedAdsBackend::Initialize(std::function<void(const AdsInitializationStatus&)> done) {
    ++initializeCalls;
    initDone_ = std::move(done);
}

void ScriptedAdsBackend::CompleteInitialize() {
    if (auto done = std::move(initDone_)) done({true, "scripted"});
    // A moved-from std::function holds an unspecified value, so it is cleared here; a second call
    // then answers nothing.
    initDone_ = nullptr;
}

ScriptedAdsBackend::BannerRecord* ScriptedAdsBackend::Record(uint64_t id) {
    for (auto& record : banners) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

void ScriptedAdsBackend::LoadBanner(BannerView& banner, const AdRequest&) {
    BannerRecord* record = Record(banner.Id());
    if (!record) {
        // Only a banner's first load adds a record; later loads of the same id just raise `loads`.
        banners.push_back({banner.Id(), banner.AdUnitId(), banner.Size(), banner.Position()});
        record = &banners.back();
    }
    ++record->loads;
}

void ScriptedAdsBackend::SetBannerVisible(BannerView& banner, bool visible) {
    if (BannerRecord* record = Record(banner.Id())) record->visible = visible;
}

void ScriptedAdsBackend::DestroyBanner(BannerView& banner) {
    if (BannerRecord* record = Record(banner.Id())) {
        record->destroyed = true;
        record->visible = false;
    }
}

void ScriptedAdsBackend::CompleteBannerLoad(bool filled) {
    // Searches newest first, so the answer goes to the latest banner that is neither destroyed nor
    // gone from BannerView::Find. Nothing marks a load as answered: calling twice answers the same
    // banner twice.
    for (auto it = banners.rbegin(); it != banners.rend(); ++it) {
        if (it->destroyed) continue;
        if (BannerView* view = BannerView::Find(it->id)) {
            view->CompleteLoad(filled ? std::nullopt : std::optional<AdError>(AdError{3, "No fill"}));
            return;
        }
    }
}

void ScriptedAdsBackend::LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest&,
                                        LoadDone done) {
    pendingLoads.push_back({format, adUnitId, std::move(done)});
}

bool ScriptedAdsBackend::CompleteLoad(AdFormat format, bool filled, AdError error) {
    for (auto it = pendingLoads.begin(); it != pendingLoads.end(); ++it) {
        if (it->format != format) continue;
        // Taken out of the queue before the callback runs, because `done` may request another
        // load, and that push_back would invalidate `it`.
        PendingLoad load = std::move(*it);
        pendingLoads.erase(it);
        if (filled) load.done(FullScreenAd::Create(format, load.adUnitId), std::nullopt);
        else load.done(nullptr, error);
        return true;
    }
    return false;
}

int ScriptedAdsBackend::PendingCount(AdFormat format) const {
    int count = 0;
    for (const auto& load : pendingLoads) count += load.format == format;
    return count;
}

void ScriptedAdsBackend::ShowFullScreen(std::shared_ptr<FullScreenAd> ad) {
    // Handlers of the opened notice run before this ad is in `shown`.
    ad->NotifyOpened();
    shown.push_back(std::move(ad));
}

void ScriptedAdsBackend::CloseShown(bool rewardFirst) {
    if (shown.empty()) return;
    if (rewardFirst) RewardShown();
    // The ad stays last in `shown`, so a further call notifies the same one again.
    shown.back()->NotifyClosed();
}

void ScriptedAdsBackend::RewardShown() {
    if (!shown.empty()) shown.back()->NotifyReward(AdReward{});
}

void ScriptedAdsBackend::FailShown(AdError error) {
    if (!shown.empty()) shown.back()->NotifyFailedToShow(error);
}

void ScriptedAdsBackend::DestroyFullScreen(FullScreenAd&) { ++destroyedFullScreen; }

}  // namespace engine
