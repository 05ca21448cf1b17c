/*
 * Runs banner, interstitial and rewarded ads on the mobile ads SDK. The SDK's initialisation
 * callback starts the first full-screen loads; a loaded ad waits in its slot until a show moves it
 * into a ShowRecord held by showing_. Closed and failed notifications then lead through WatchShow
 * to EndShow, which destroys the ad, starts the next load and reports the result. Callbacks that
 * reach back into the handler hold a weak copy of alive_ and test it before touching members.
 * Initialize must come first, since the unit ids are read from its settings.
 */
#include "Monetization/Providers/AdMob/AdMobHandler.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace Velmor::Quenderholt::Monetization {

// One show of a full-screen ad. The record, not the adapter, owns the ad while it is on screen, so a new
// load never destroys an ad that is showing, and the ad is destroyed exactly once, when its show ends.
struct AdMobHandler::ShowRecord {
    std::shared_ptr<engine::FullScreenAd> ad;
    AdResultCallback onResult;
    AdOpenedCallback onOpened;
    bool resultSent = false;
    // Set by the reward callback and read when the ad closes, so a reward counts only if it is
    // reported before the close.
    bool rewardEarned = false;
};

AdMobHandler::AdMobHandler() = default;

// Covers ads in both places: those waiting in the slots and those a show has moved into showing_.
// A show empties its slot, so no ad is reached twice.
AdMobHandler::~AdMobHandler() {
    if (bannerView_) bannerView_->Destroy();
    if (interstitialAd_) interstitialAd_->Destroy();
    if (rewardedAd_) rewardedAd_->Destroy();
    for (auto& show : showing_) {
        if (show->ad) show->ad->Destroy();
    }
}

bool AdMobHandler::OnIos() const { return engine::Device::Platform() == engine::RuntimePlatform::IPhonePlayer; }

const std::string& AdMobHandler::BannerUnitId() const {
    return OnIos() ? settings_->admobIosBannerId : settings_->admobAndroidBannerId;
}
const std::string& AdMobHandler::InterstitialUnitId() const {
    return OnIos() ? settings_->admobIosInterstitialId : settings_->admobAndroidInterstitialId;
}
const std::string& AdMobHandler::RewardedUnitId() const {
    return OnIos() ? settings_->admobIosRewardedId : settings_->admobAndroidRewardedId;
}

bool AdMobHandler::HasInterstitialLoaded() const { return interstitialAd_ && interstitialAd_->CanShowAd(); }
bool AdMobHandler::HasRewardedLoaded() const { return rewardedAd_ && rewardedAd_->CanShowAd(); }

void AdMobHandler::Initialize(AdSettings* settings, std::function<void()> onInitialized) {
    // Stored before the SDK call because the completion callback starts loads that read the unit
    // ids from it. The pointer is not owned, so the settings must outlive their use here.
    settings_ = settings;
    std::weak_ptr<int> alive = alive_;
    engine::MobileAds::Initialize([this, alive, onInitialized](const engine::AdsInitializationStatus&) {
        if (!alive.lock()) return;
        isInitialized_ = true;
        engine::Log::Info("[AdsManager] AdMob Initialized.");
        LoadInterstitialAd();
        LoadRewardedAd();
        if (onInitialized) onInitialized();
    });
}

engine::AdSize AdMobHandler::ResolveBannerSize() const {
    switch (settings_ ? settings_->admobBannerType : BannerType::Banner) {
        case BannerType::SmartBanner: return engine::AdSize::Banner();
        case BannerType::MediumRectangle: return engine::AdSize::MediumRectangle();
        default: break;
    }
    // For example, 1080 pixels at 480 dpi give 1080 * 160 / 480 = 360 dp; without a positive dpi
    // the pixel width is used as it is. A square screen counts as portrait.
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    const float dpi = engine::Screen::dpi();
    // The adaptive banner is sized in density-independent pixels.
    const int widthDp = dpi > 0.0f ? static_cast<int>(width * 160.0f / dpi) : width;
    const auto orientation =
        width > height ? engine::ScreenOrientation::Landscape : engine::ScreenOrientation::Portrait;
    return engine::AdSize::AnchoredAdaptive(orientation, widthDp);
}

engine::AdPosition AdMobHandler::ResolveBannerPosition() const {
    const int position = settings_ ? static_cast<int>(settings_->admobBannerPosition) : 1;
    // Clearing bit 1 turns 0 and 2 into zero, which means the top; 1 and 3 both leave 1 and mean
    // the bottom. Missing settings use 1, so the bottom.
    return (position & ~2) == 0 ? engine::AdPosition::Top : engine::AdPosition::Bottom;
}

void AdMobHandler::ShowBanner() {
    if (isInitialized_) LoadAndShowBanner();
}

void AdMobHandler::HideBanner() {
    if (!bannerView_) return;
    bannerView_->Hide();
    bannerView_->Destroy();
    bannerView_.reset();
}

void AdMobHandler::LoadAndShowBanner() {
    if (bannerView_) {
        bannerView_->Destroy();
        bannerView_.reset();
    }
    bannerView_ = std::make_unique<engine::BannerView>(BannerUnitId(), ResolveBannerSize(), ResolveBannerPosition());
    bannerView_->LoadAd(engine::AdRequest{});
}

namespace {
// Loads the next ad of the kind into `slot`, destroying the one held there first. The load that finishes
// last is kept; an ad it replaces, never shown, is destroyed.
template <class Ad>
void LoadInto(std::shared_ptr<Ad>& slot, const std::string& unitId, const std::weak_ptr<int>& alive) {
    if (slot) {
        slot->Destroy();
        slot.reset();
    }
    Ad::Load(unitId, engine::AdRequest{},
             [&slot, alive](std::shared_ptr<Ad> ad, std::optional<engine::AdError> error) {
                 // A failed load leaves the slot as it is and schedules no retry; the next show
                 // request or the end of a show starts another load.
                 if (!ad || error) return;
                 // The slot is a reference to a handler member, so the token is tested before the
                 // slot is read. An ad that arrives after the handler is gone has no owner and is
                 // destroyed here.
                 if (!alive.lock()) {
                     ad->Destroy();
                     return;
                 }
                 if (slot && slot != ad) slot->Destroy();
                 slot = std::move(ad);
             });
}
}  // namespace

void AdMobHandler::LoadInterstitialAd() { LoadInto(interstitialAd_, InterstitialUnitId(), alive_); }
void AdMobHandler::LoadRewardedAd() { LoadInto(rewardedAd_, RewardedUnitId(), alive_); }

void AdMobHandler::WatchShow(engine::FullScreenAd& ad, const std::shared_ptr<ShowRecord>& record, bool rewarded) {
    // The handlers hold the record weakly: the ad holds its handlers, and the record holds the ad.
    std::weak_ptr<ShowRecord> weak = record;
    std::weak_ptr<int> alive = alive_;
    auto end = [this, weak, alive, rewarded](bool closed) {
        auto show = weak.lock();
        if (!show || show->resultSent) return;
        if (!alive.lock()) {
            show->resultSent = true;
            return;
        }
        // A closed interstitial gives true, a closed rewarded ad only with rewardEarned, and a
        // failure gives false for both. The local pointer keeps the record alive while EndShow
        // drops the copy in showing_.
        EndShow(*show, closed && (!rewarded || show->rewardEarned), rewarded);
    };
    ad.OnAdFullScreenContentClosed.Subscribe([end] { end(true); });
    ad.OnAdFullScreenContentFailed.Subscribe([end](const engine::AdError&) { end(false); });
    ad.OnAdFullScreenContentOpened.Subscribe([weak] {
        auto show = weak.lock();
        if (show && !show->resultSent && show->onOpened) show->onOpened();
    });
}

void AdMobHandler::EndShow(ShowRecord& record, bool result, bool rewarded) {
    // Set before Destroy, so a closed or failed notification raised by it finds the show already
    // ended.
    record.resultSent = true;
    std::erase_if(showing_, [&record](const std::shared_ptr<ShowRecord>& r) { return r.get() == &record; });
    // Keep the ad alive until its own notification has returned.
    std::shared_ptr<engine::FullScreenAd> ad = std::move(record.ad);
    AdResultCallback onResult = std::move(record.onResult);
    record.onOpened = nullptr;
    if (ad) ad->Destroy();
    if (rewarded) LoadRewardedAd();
    else LoadInterstitialAd();
    // Called last and from a local copy: the callback may start another show at once, and no
    // member is read after it.
    if (onResult) onResult(result);
}

std::shared_ptr<AdMobHandler::ShowRecord> AdMobHandler::BeginShow(std::shared_ptr<engine::FullScreenAd> ad,
                                                                  AdResultCallback onResult,
                                                                  AdOpenedCallback onOpened, bool rewarded) {
    auto record = std::make_shared<ShowRecord>();
    record->ad = std::move(ad);
    record->onResult = std::move(onResult);
    record->onOpened = std::move(onOpened);
    WatchShow(*record->ad, record, rewarded);
    showing_.push_back(record);
    return record;
}

void AdMobHandler::ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened) {
    // With no ad ready, a load is started for a later request and this one is answered false;
    // onOpened is not called.
    if (!HasInterstitialLoaded()) {
        LoadInterstitialAd();
        if (onClosed) onClosed(false);
        return;
    }
    // Moving the ad out empties the slot, so a load that finishes during the show cannot replace
    // this ad. BeginShow subscribes before Show, so a notification raised inside Show is not
    // missed.
    std::shared_ptr<engine::InterstitialAd> ad = std::move(interstitialAd_);
    BeginShow(ad, std::move(onClosed), std::move(onOpened), false);
    ad->Show();
}

void AdMobHandler::ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened) {
    if (!HasRewardedLoaded()) {
        LoadRewardedAd();
        if (onRewardResult) onRewardResult(false);
        return;
    }
    std::shared_ptr<engine::RewardedAd> ad = std::move(rewardedAd_);
    std::weak_ptr<ShowRecord> weak = BeginShow(ad, std::move(onRewardResult), std::move(onOpened), true);
    ad->Show([weak](const engine::AdReward&) {
        if (auto show = weak.lock()) show->rewardEarned = true;
    });
}

}  // namespace Velmor::Quenderholt::Monetization
