#pragma once
// The mobile ads SDK, as a layer of our own: initialisation, banner views, interstitial and rewarded ads.
// Every notification (initialised, loaded, closed, failed to show, reward) reaches game code on the main
// thread, from MobileAds::DispatchPending (AdsSdkModule runs it each frame), never inside the call that
// caused it. The network behind it is a backend: a simulated one on the desktop
// (desktop/SimulatedAdNetwork.h), a scripted one in tests (testing/ScriptedAdsBackend.h).
//
//   MobileAds::Initialize([this] { OnSdkReady(); });
//   InterstitialAd::Load(unitId, AdRequest{}, [this](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
//       if (ad && !e) interstitial = ad;
//   });
//   if (interstitial && interstitial->CanShowAd()) {
//       interstitial->OnAdFullScreenContentClosed.Subscribe([] { ... });
//       interstitial->Show();
//   }
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

class AdsSdkBackend;

struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string type = "coins";
    double amount = 1;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ScreenOrientation { Portrait, Landscape };

struct AdSize {
    int width = 320;
    int height = 50;
    bool adaptive = false;  // height chosen by the network for the width

    static AdSize Banner() { return {320, 50, false}; }
    static AdSize MediumRectangle() { return {300, 250, false}; }
    // Full screen width (in density-independent pixels) for the orientation; the height follows the width.
    static AdSize AnchoredAdaptive(ScreenOrientation orientation, int screenWidth);
    bool operator==(const AdSize&) const = default;
};

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* ToString(AdFormat format);

// A banner anchored to an edge of the screen. Shows by itself once loaded (unless hidden).
class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();  // destroys it
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    uint64_t Id() const { return id_; }
    const std::string& AdUnitId() const { return adUnitId_; }
    AdSize Size() const { return size_; }
    AdPosition Position() const { return position_; }
    bool IsLoaded() const { return loaded_; }
    bool IsVisible() const { return loaded_ && !hidden_ && !destroyed_; }
    bool IsDestroyed() const { return destroyed_; }

    Event<> OnBannerAdLoaded;
    Event<const AdError&> OnBannerAdLoadFailed;

    // For backends, from any thread: the load of this banner completed (queued for the main thread;
    // dropped when the banner is gone by then).
    void CompleteLoad(std::optional<AdError> error);
    // The live banner with this id, or null (main thread).
    static BannerView* Find(uint64_t id);

private:
    uint64_t id_;
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
};

// What interstitial and rewarded ads share: a loaded ad that can go full screen once.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    // Loaded, not yet shown, not destroyed.
    bool CanShowAd() const;
    void Destroy();

    uint64_t Id() const { return id_; }
    AdFormat Format() const { return format_; }
    const std::string& AdUnitId() const { return adUnitId_; }
    bool IsDestroyed() const { return destroyed_; }
    bool IsShowing() const { return showing_; }

    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;

    // For backends, from any thread: each is queued for the main thread. Closing or failing ends the show;
    // later opened/closed/failed notifications of that show are dropped.
    void NotifyOpened();
    void NotifyClosed();
    void NotifyFailedToShow(const AdError& error);
    virtual void NotifyReward(const AdReward&) {}

    // For backends: a new loaded ad of the format.
    static std::shared_ptr<FullScreenAd> Create(AdFormat format, const std::string& adUnitId);

protected:
    FullScreenAd(AdFormat format, std::string adUnitId);
    bool BeginShow();  // false (and a failed-to-show notification) when it cannot be shown

private:
    uint64_t id_;
    AdFormat format_;
    std::string adUnitId_;
    bool shown_ = false;
    bool showing_ = false;
    bool destroyed_ = false;
};

class InterstitialAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    // The callback comes once, on the main thread: with the ad, or with null and the error.
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show();

    explicit InterstitialAd(std::string adUnitId) : FullScreenAd(AdFormat::Interstitial, std::move(adUnitId)) {}
};

class RewardedAd final : public FullScreenAd {
public:
    // Whether the reward callback of the current show has been called.
    bool RewardPaid() const { return rewardPaid_; }
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // onReward comes when the user has earned the reward, before or after the closed notification.
    void Show(std::function<void(const AdReward&)> onReward);

    explicit RewardedAd(std::string adUnitId) : FullScreenAd(AdFormat::Rewarded, std::move(adUnitId)) {}
    void NotifyReward(const AdReward& reward) override;

private:
    std::function<void(const AdReward&)> onReward_;
    bool rewardPaid_ = false;
};

struct AdsInitializationStatus {
    bool ready = true;
    std::string description;
};

// What an ad network does with the requests. Called on the main thread; answers through MobileAds::Post
// (from any thread) or directly from Poll (main thread).
class AdsSdkBackend {
public:
    virtual ~AdsSdkBackend() = default;
    virtual void Initialize(std::function<void(const AdsInitializationStatus&)> done) = 0;
    virtual void LoadBanner(BannerView& banner, const AdRequest& request) = 0;
    virtual void SetBannerVisible(BannerView& banner, bool visible) = 0;
    virtual void DestroyBanner(BannerView& banner) = 0;
    // Answer with `done(ad)` when filled or `done(nullptr, error)` when not.
    using LoadDone = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;
    virtual void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                                LoadDone done) = 0;
    virtual void ShowFullScreen(std::shared_ptr<FullScreenAd> ad) = 0;
    virtual void DestroyFullScreen(FullScreenAd& ad) { (void)ad; }
    // Once a frame, on the main thread, before pending notifications are dispatched.
    virtual void Poll() {}
};

class MobileAds {
public:
    // Without a backend set, a SimulatedAdNetwork with default options serves.
    static void SetBackend(std::unique_ptr<AdsSdkBackend> backend);
    static AdsSdkBackend& Backend();
    template <class B>
    static B* BackendAs() { return dynamic_cast<B*>(&Backend()); }

    // The callback comes once, on the main thread, when the SDK is ready.
    static void Initialize(std::function<void(const AdsInitializationStatus&)> onInitialized);
    static bool IsInitialized();

    // Queues a notification for the main thread; safe from any thread.
    static void Post(std::function<void()> notification);
    // Polls the backend and runs queued notifications (those posted while running wait for the next call).
    static void DispatchPending();
    // Forgets the backend, the initialised flag and queued notifications (tests).
    static void Reset();
};

class AdsSdkModule final : public Module {
public:
    void OnFrameBegin() override { MobileAds::DispatchPending(); }
};

}  // namespace engine
