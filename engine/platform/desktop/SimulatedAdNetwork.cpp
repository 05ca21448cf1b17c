/*
 * Plays the part of an ad network with timers and a seeded random fill instead of real requests.
 * Initialize and the load calls queue jobs with a due time, and Poll runs those whose time has
 * come, so nothing completes unless Poll is called regularly. Showing a full-screen ad acts at
 * once and holds it in a single slot until a tap or a timed close empties it. A presenter, if set,
 * draws placeholders; without one the ads still go through their notifications.
 */
#include <chrono>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/desktop/SimulatedAdNetwork.h"

namespace engine {

namespace {
// A steady clock, so changing the system time neither delays nor hurries jobs.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

struct SimulatedAdNetwork::Impl {
    struct Job {
        double due;
        std::function<void()> run;
    };
    std::vector<Job> jobs;
    std::mt19937 random;
    AdPlaceholderPresenter presenter;
    std::shared_ptr<FullScreenAd> showing;
    // In seconds on the Now() clock; 0 means that no timed close is pending.
    double autoCloseAt = 0;
    // The presenter may keep a tap callback past this network's life; it checks this first.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // Even a zero delay waits for a Poll, so callbacks don't run inside the call that requested
    // them.
    void After(double seconds, std::function<void()> run) { jobs.push_back({Now() + seconds, std::move(run)}); }

    // The draw lies from 0 up to but not including 1: a rate of 0 never fills, and 0.25 fills
    // about one load in four.
    bool Fills(double fillRate) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < fillRate; }
};

SimulatedAdNetwork::SimulatedAdNetwork(Options options) : options_(options), impl_(std::make_unique<Impl>()) {
    // The same seed and the same order of loads give the same fills.
    impl_->random.seed(options.seed);
}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::SetPresenter(AdPlaceholderPresenter presenter) { impl_->presenter = std::move(presenter); }

void SimulatedAdNetwork::Initialize(std::function<void(const AdsInitializationStatus&)> done) {
    impl_->After(options_.initDelaySeconds, [done] { done({true, "simulated ad network"}); });
}

void SimulatedAdNetwork::LoadBanner(BannerView& banner, const AdRequest&) {
    // The job keeps the id, not the reference, because the banner may be destroyed before the
    // delay ends.
    uint64_t id = banner.Id();
    bool filled = impl_->Fills(options_.fillRate);
    impl_->After(options_.loadDelaySeconds, [this, id, filled] {
        BannerView* view = BannerView::Find(id);
        if (!view || view->IsDestroyed()) return;
        view->CompleteLoad(filled ? std::nullopt : std::optional<AdError>(AdError{3, "No fill"}));
        if (filled && impl_->presenter.showBanner) {
            // The placeholder appears once the load notification has gone out.
            MobileAds::Post([this, id] {
                // Looked up afresh, since the load notification may have led the app to hide or
                // destroy the banner.
                BannerView* shown = BannerView::Find(id);
                if (shown && shown->IsVisible() && impl_->presenter.showBanner) impl_->presenter.showBanner(*shown);
            });
        }
    });
}

void SimulatedAdNetwork::SetBannerVisible(BannerView& banner, bool visible) {
    // An unloaded banner has nothing to show yet; the step posted after loading checks its
    // visibility then.
    if (!banner.IsLoaded()) return;
    if (visible && impl_->presenter.showBanner) impl_->presenter.showBanner(banner);
    if (!visible && impl_->presenter.hideBanner) impl_->presenter.hideBanner(banner.Id());
}

void SimulatedAdNetwork::DestroyBanner(BannerView& banner) {
    if (banner.IsLoaded() && impl_->presenter.hideBanner) impl_->presenter.hideBanner(banner.Id());
}

void SimulatedAdNetwork::LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest&, LoadDone done) {
    bool filled = impl_->Fills(options_.fillRate);
    impl_->After(options_.loadDelaySeconds, [format, adUnitId, done, filled] {
        if (filled) done(FullScreenAd::Create(format, adUnitId), std::nullopt);
        else done(nullptr, AdError{3, "No fill"});
    });
}

void SimulatedAdNetwork::ShowFullScreen(std::shared_ptr<FullScreenAd> ad) {
    // A second ad is refused while one is open, and the open one is untouched.
    if (options_.failToShow || impl_->showing) {
        ad->NotifyFailedToShow({1, impl_->showing ? "Another ad is showing" : "Simulated failure to show"});
        return;
    }
    // The slot is taken before NotifyOpened, so a listener that tries to show another ad from
    // there is refused.
    impl_->showing = ad;
    ad->NotifyOpened();
    if (impl_->presenter.showFullScreen) {
        std::weak_ptr<int> alive = impl_->alive;
        impl_->presenter.showFullScreen(ad->Format(), ad->AdUnitId(), [this, alive] {
            if (alive.lock()) TapPlaceholder();
        });
        // With a presenter the ad stays until it is tapped.
        impl_->autoCloseAt = 0;
    } else {
        impl_->autoCloseAt = Now() + options_.autoCloseSeconds;
    }
}

bool SimulatedAdNetwork::TapPlaceholder() {
    // The slot is emptied before the notifications, so a listener can show the next ad from the
    // closed callback. A repeated tap finds it empty and returns false. Any reward is announced
    // before the close.
    auto ad = std::move(impl_->showing);
    impl_->showing.reset();
    if (!ad) return false;
    if (ad->Format() == AdFormat::Rewarded && options_.rewardOnClose) ad->NotifyReward(AdReward{});
    ad->NotifyClosed();
    return true;
}

void SimulatedAdNetwork::Poll() {
    double now = Now();
    // Due jobs are moved out before running because a job may queue another, which would change
    // the list during the walk. New jobs wait for a later Poll.
    std::vector<Impl::Job> due;
    for (auto it = impl_->jobs.begin(); it != impl_->jobs.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = impl_->jobs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& job : due) job.run();
    // With a 3-second auto-close, an ad opened at 100 closes on the first Poll at 103 or later.
    if (impl_->showing && impl_->autoCloseAt > 0 && now >= impl_->autoCloseAt) TapPlaceholder();
}

}  // namespace engine
