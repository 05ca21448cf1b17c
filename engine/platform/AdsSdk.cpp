/*
 * Carries ad requests to a replaceable backend and brings its answers back to game code through
 * one queue. Backends may answer from any thread: an answer becomes a closure in the queue, and
 * DispatchPending later runs it on the main thread. State is checked when the closure runs, not
 * when it is posted, so late or repeated answers are dropped there. Banners are found again by id
 * because their owner may have deleted them, while full-screen ads are kept alive by a shared
 * pointer inside the closure.
 */
#include "engine/platform/AdsSdk.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/platform/desktop/SimulatedAdNetwork.h"

namespace engine {

namespace {

// The mutex guards the queue alone. The other members are used without a lock and so belong to the
// main thread.
struct SdkState {
    std::unique_ptr<AdsSdkBackend> backend;
    bool initialized = false;
    bool initializing = false;
    std::vector<std::function<void(const AdsInitializationStatus&)>> initCallbacks;
    std::mutex queueMutex;
    std::vector<std::function<void()>> queue;
    // Non-owning pointers: a banner adds itself on construction and removes itself on destruction.
    std::map<uint64_t, BannerView*> banners;
    // Shared by banners and full-screen ads and incremented before use, so the first id is 1 and 0
    // is never given out.
    uint64_t nextId = 0;
};

SdkState& Sdk() {
    static SdkState state;
    return state;
}

AdError AlreadyShown() { return {2, "The ad has already been shown or destroyed"}; }

}  // namespace

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "Banner";
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded";
    }
    return "?";
}

AdSize AdSize::AnchoredAdaptive(ScreenOrientation orientation, int screenWidth) {
    int width = std::max(1, screenWidth);
    // Portrait keeps the 320 by 50 shape within 50 to 90: width 360 gives 56, and 800 would give
    // 125 but is held at 90. Landscape takes a tenth of the width within 32 to 90, so 640 gives
    // 64. The division is in integers and rounds down.
    int height = orientation == ScreenOrientation::Portrait ? std::clamp(width * 50 / 320, 50, 90)
                                                            : std::clamp(width / 10, 32, 90);
    return {width, height, true};
}

// ---- banners ----

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : id_(++Sdk().nextId), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {
    Sdk().banners[id_] = this;
}

BannerView::~BannerView() {
    // Runs before the erase, so the backend can still find the banner by id while it tears it
    // down.
    Destroy();
    Sdk().banners.erase(id_);
}

BannerView* BannerView::Find(uint64_t id) {
    auto it = Sdk().banners.find(id);
    return it == Sdk().banners.end() ? nullptr : it->second;
}

void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_) {
        Log::Warning("[MobileAds] LoadAd on a destroyed banner (#{}) is ignored", id_);  // unit ids stay out of logs
        return;
    }
    MobileAds::Backend().LoadBanner(*this, request);
}

void BannerView::Show() {
    if (destroyed_) return;
    hidden_ = false;
    MobileAds::Backend().SetBannerVisible(*this, true);
}

void BannerView::Hide() {
    if (destroyed_) return;
    hidden_ = true;
    MobileAds::Backend().SetBannerVisible(*this, false);
}

void BannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Uses the stored pointer, not Backend(), which would create a network just to destroy
    // something in it.
    if (Sdk().backend) Sdk().backend->DestroyBanner(*this);
}

void BannerView::CompleteLoad(std::optional<AdError> error) {
    // The closure takes the id and not this, because the banner may be deleted before the queue
    // runs. Find then returns null and the answer is dropped.
    uint64_t id = id_;
    MobileAds::Post([id, error] {
        BannerView* banner = Find(id);
        if (!banner || banner->destroyed_) return;
        if (error) {
            banner->OnBannerAdLoadFailed.Raise(*error);
            return;
        }
        banner->loaded_ = true;
        banner->OnBannerAdLoaded.Raise();
    });
}

// ---- full-screen ads ----

FullScreenAd::FullScreenAd(AdFormat format, std::string adUnitId)
    : id_(++Sdk().nextId), format_(format), adUnitId_(std::move(adUnitId)) {}

FullScreenAd::~FullScreenAd() = default;

std::shared_ptr<FullScreenAd> FullScreenAd::Create(AdFormat format, const std::string& adUnitId) {
    if (format == AdFormat::Rewarded) return std::make_shared<RewardedAd>(adUnitId);
    return std::make_shared<InterstitialAd>(adUnitId);
}

// shown_ is never cleared, so an ad is used up by its first show even if that show fails.
bool FullScreenAd::CanShowAd() const { return !shown_ && !destroyed_; }

// Leaves showing_ alone, so an ad destroyed during its show still reports the close.
void FullScreenAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (Sdk().backend) Sdk().backend->DestroyFullScreen(*this);
}

bool FullScreenAd::BeginShow() {
    if (!CanShowAd()) {
        auto self = shared_from_this();
        // Posted directly, since NotifyFailedToShow would end a show still in progress, or be
        // dropped if none is.
        MobileAds::Post([self] { self->OnAdFullScreenContentFailed.Raise(AlreadyShown()); });
        return false;
    }
    shown_ = true;
    showing_ = true;
    return true;
}

void FullScreenAd::NotifyOpened() {
    // Needs the ad to be owned by a shared_ptr, as Create ensures. The copy keeps the ad alive
    // until the notification has run.
    auto self = shared_from_this();
    MobileAds::Post([self] {
        if (self->showing_) self->OnAdFullScreenContentOpened.Raise();
    });
}

void FullScreenAd::NotifyClosed() {
    auto self = shared_from_this();
    MobileAds::Post([self] {
        // Whichever of closed and failed runs first clears showing_, and the later one stops here.
        if (!self->showing_) return;
        self->showing_ = false;
        self->OnAdFullScreenContentClosed.Raise();
    });
}

void FullScreenAd::NotifyFailedToShow(const AdError& error) {
    auto self = shared_from_this();
    MobileAds::Post([self, error] {
        if (!self->showing_) return;
        self->showing_ = false;
        self->OnAdFullScreenContentFailed.Raise(error);
    });
}

namespace {
template <class Ad>
void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                    std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> callback) {
    // Shared by the copies of the completion function, so a backend that answers twice is still
    // heard once. It is read and set inside posted closures, hence on one thread.
    auto answered = std::make_shared<bool>(false);
    MobileAds::Backend().LoadFullScreen(
        format, adUnitId, request,
        [callback = std::move(callback), answered](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            MobileAds::Post([callback, answered, ad = std::move(ad), error] {
                if (*answered) return;  // the load callback comes once
                *answered = true;
                auto typed = std::dynamic_pointer_cast<Ad>(ad);
                if (!typed && !error) {
                    callback(nullptr, AdError{0, "Internal error: no ad in the response"});
                    return;
                }
                // An error wins: an ad that arrives together with one is withheld.
                if (callback) callback(error ? nullptr : typed, error);
            });
        });
}
}  // namespace

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) {
    LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, adUnitId, request, std::move(callback));
}

void InterstitialAd::Show() {
    if (!BeginShow()) return;
    MobileAds::Backend().ShowFullScreen(shared_from_this());
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) {
    LoadFullScreen<RewardedAd>(AdFormat::Rewarded, adUnitId, request, std::move(callback));
}

void RewardedAd::Show(std::function<void(const AdReward&)> onReward) {
    if (!BeginShow()) return;
    // Stored after BeginShow, so a refused second Show can't replace the callback of the first,
    // whose reward may still be due.
    onReward_ = std::move(onReward);
    MobileAds::Backend().ShowFullScreen(shared_from_this());
}

void RewardedAd::NotifyReward(const AdReward& reward) {
    auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
    MobileAds::Post([self, reward] {
        // Does not look at showing_, because a reward may arrive after the close. The flag is set
        // before the call, so a repeated notification pays nothing.
        if (self->rewardPaid_ || !self->onReward_) return;
        self->rewardPaid_ = true;
        auto onReward = self->onReward_;
        onReward(reward);
    });
}

// ---- the SDK ----

void MobileAds::SetBackend(std::unique_ptr<AdsSdkBackend> backend) {
    Sdk().backend = std::move(backend);
    // Clearing both flags makes the next Initialize start the new backend.
    Sdk().initialized = false;
    Sdk().initializing = false;
}

AdsSdkBackend& MobileAds::Backend() {
    auto& backend = Sdk().backend;
    if (!backend) backend = std::make_unique<SimulatedAdNetwork>();
    return *backend;
}

void MobileAds::Initialize(std::function<void(const AdsInitializationStatus&)> onInitialized) {
    SdkState& sdk = Sdk();
    if (sdk.initialized) {
        if (onInitialized) Post([onInitialized] { onInitialized(AdsInitializationStatus{true, "ready"}); });
        return;
    }
    // Callers that arrive while initialisation is running wait in this list, and the first of them
    // alone starts the backend.
    if (onInitialized) sdk.initCallbacks.push_back(std::move(onInitialized));
    if (sdk.initializing) return;
    sdk.initializing = true;
    Backend().Initialize([](const AdsInitializationStatus& status) {
        Post([status] {
            SdkState& s = Sdk();
            if (s.initialized) return;
            s.initialized = true;
            s.initializing = false;
            // The list is emptied before the callbacks run, so one that calls Initialize again
            // doesn't disturb the loop; it finds the SDK initialized and is answered through the
            // queue.
            auto callbacks = std::move(s.initCallbacks);
            s.initCallbacks.clear();
            for (auto& callback : callbacks) callback(status);
        });
    });
}

bool MobileAds::IsInitialized() { return Sdk().initialized; }

void MobileAds::Post(std::function<void()> notification) {
    std::lock_guard lock(Sdk().queueMutex);
    Sdk().queue.push_back(std::move(notification));
}

void MobileAds::DispatchPending() {
    SdkState& sdk = Sdk();
    // Polled before the swap, so what the backend posts here goes out in this same call.
    if (sdk.backend) sdk.backend->Poll();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(sdk.queueMutex);
        // Taking the whole batch keeps the lock short. Notifications run unlocked because they may
        // call Post, which would deadlock on this non-recursive mutex.
        batch.swap(sdk.queue);
    }
    for (auto& notification : batch) notification();
}

void MobileAds::Reset() {
    SdkState& sdk = Sdk();
    // Goes first and without the lock, so anything the backend posts while being destroyed neither
    // deadlocks nor survives the clearing of the queue.
    sdk.backend.reset();
    sdk.initialized = false;
    sdk.initializing = false;
    sdk.initCallbacks.clear();
    std::lock_guard lock(sdk.queueMutex);
    sdk.queue.clear();
}

}  // namespace engine
