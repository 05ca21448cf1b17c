// The network monitor: each probe's outcome against the frozen state, one log line per transition, the
// waits before the first probe, the routine's end, and real probes to a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "GameMessage.h"
#include "GameSettingsManager.h"
#include "ServicesFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/desktop/DesktopBackends.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/LocalHttpServer.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::HttpResult;
using engine::NetworkReachability;

// Both texts must match the manager's log messages character for character: one check compares
// whole lines and the others count lines containing them, so a reworded message makes the counts
// fall to 0.
constexpr const char* kLost = "[GameSettingsManager] True internet connection lost! Gameplay frozen.";
constexpr const char* kRestored = "[GameSettingsManager] True internet restored! Gameplay resuming.";
constexpr const char* kProbe = "https://probe.test/generate_204";

class NetworkMonitorTest : public ServicesFixture {
protected:
    // The base set-up runs first. The raw pointers are taken before std::move because Http and
    // Network own the backends from then on, while the tests still steer them through http_ and
    // network_.
    void SetUp() override {
        ServicesFixture::SetUp();
        auto http = std::make_unique<engine::ScriptedHttpBackend>();
        http_ = http.get();
        engine::Http::SetBackend(std::move(http));
        auto network = std::make_unique<engine::FixedNetworkBackend>();
        network_ = network.get();
        engine::Network::SetBackend(std::move(network));
        Engine().AddModule(std::make_unique<engine::HttpModule>());
    }

    // The object stays inactive until gameSettings is assigned, so the manager does not wake up
    // without its settings. extraFields is spliced into the JSON after a comma, so callers pass
    // bare "name": value pairs with no leading comma.
    GameSettingsManager* StartMonitor(const std::string& extraFields = "") {
        std::string fields = std::string(R"("pingUrl": ")") + kProbe + R"(", "networkCheckInterval": 1)";
        if (!extraFields.empty()) fields += ", " + extraFields;
        auto* go = engine::GameObject::Create("Manager");
        go->SetActive(false);
        auto* manager = go->AddComponent<GameSettingsManager>();
        manager->gameSettings = LoadSettings(fields);
        go->SetActive(true);
        return manager;
    }

    // An overlay with a message panel and a loading panel.
    GameMessage* MakeOverlay() {
        // Built inactive for the same reason as the manager: both panels are in place before the
        // overlay wakes. The two text labels stay unset, and tests that need them add their own.
        auto* root = engine::CreateUIObject("GameMessage");
        root->SetActive(false);
        auto* message = root->AddComponent<GameMessage>();
        message->messagePanel = engine::CreateUIObject("MessagePanel", root->transform());
        message->loadingPanel = engine::CreateUIObject("LoadingPanel", root->transform());
        root->SetActive(true);
        return message;
    }

    // Runs frames until the n-th probe was sent, then two more so that it completes and counts.
    void RunUntilProbe(size_t n) {
        // n counts requests since the backend was installed, not since the last call, so callers
        // pass a running total. The limit of 1800 frames is 30 s at 60 frames a second: a monitor
        // that has stopped fails the assertion instead of hanging the test.
        for (int i = 0; i < 60 * 30 && http_->Requested().size() < n; ++i) Frames(1);
        ASSERT_EQ(http_->Requested().size(), n);
        Frames(2);
    }

    // A freeze has three visible parts that must change together: the manager's flag, a time scale
    // of 0 and the paused audio listener. As scaled time stands still meanwhile, the monitor's
    // waits have to run on real time, or no later probe could lift the freeze.
    void ExpectFrozen(bool frozen, const char* when) {
        EXPECT_EQ(GameSettingsManager::Instance()->IsGameplayBlockedByNetwork(), frozen) << when;
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), frozen ? 0.0f : 1.0f) << when;
        EXPECT_EQ(engine::AudioListener::IsPaused(), frozen) << when;
    }

    // Neither pointer owns its backend; both are valid while the backends set in SetUp stay
    // installed.
    engine::ScriptedHttpBackend* http_ = nullptr;
    engine::FixedNetworkBackend* network_ = nullptr;
};

TEST_F(NetworkMonitorTest, EachTransitionLogsOneLineAndNothingElseDoes) {
    // One row is one probe. The line counts are running totals over the whole table, so a row's
    // expectation depends on the rows above it and moving one means recounting.
    struct Cycle {
        const char* answer;
        long status;  // 0: a failure of the kind below
        HttpResult failure;
        bool frozen;
        int lostLines, restoredLines;  // so far
    };
    // The rows cover going from online to frozen and back, and also staying in either state. The
    // first 204 expects no restored line because nothing was frozen, and 500, 500, refused add up
    // to one lost line because the second and third failures find the game frozen already.
    const Cycle cycles[] = {
        {"204", 204, HttpResult::Success, false, 0, 0},
        {"500", 500, HttpResult::ProtocolError, true, 1, 0},
        {"500 again", 500, HttpResult::ProtocolError, true, 1, 0},
        {"refused", 0, HttpResult::ConnectionError, true, 1, 0},
        {"200", 200, HttpResult::Success, false, 1, 1},
        {"204 again", 204, HttpResult::Success, false, 1, 1},
        {"time-out", 0, HttpResult::Timeout, true, 2, 1},
        {"bad body", 0, HttpResult::DataProcessingError, true, 2, 1},
        {"404", 404, HttpResult::ProtocolError, true, 2, 1},
        {"302 followed to a 200", 200, HttpResult::Success, false, 2, 2},
    };
    GameMessage* message = MakeOverlay();
    StartMonitor();
    size_t probes = 0;
    for (const Cycle& c : cycles) {
        // The answer is set before the frames run, so the next probe picks it up. The failure
        // column is read just for rows whose status is 0; for the others the status alone decides.
        if (c.status) http_->SetStatus(kProbe, c.status);
        else http_->SetFailure(kProbe, c.failure);
        RunUntilProbe(++probes);
        ExpectFrozen(c.frozen, c.answer);
        EXPECT_EQ(message->messagePanel->ActiveSelf(), c.frozen) << c.answer;
        EXPECT_EQ(Log().CountContaining(kLost), c.lostLines) << c.answer;
        EXPECT_EQ(Log().CountContaining(kRestored), c.restoredLines) << c.answer;
        // The total is compared too, so a line with some other text, such as one per failed probe,
        // fails the row even when both counted messages are right.
        EXPECT_EQ(static_cast<int>(Log().Lines().size()), c.lostLines + c.restoredLines) << c.answer;
    }
    for (const auto& line : Log().Lines()) {
        if (line.text == kLost) {
            EXPECT_EQ(line.level, engine::LogLevel::Warning);
        }
        if (line.text == kRestored) {
            EXPECT_EQ(line.level, engine::LogLevel::Info);
        }
    }
}

TEST_F(NetworkMonitorTest, OfflineAtStartUpFreezesAfterHalfASecondWithoutARequest) {
    // Reachability is set before the monitor starts, so the first cycle already sees the device
    // offline.
    network_->Set(NetworkReachability::NotReachable);
    GameMessage* message = MakeOverlay();
    StartMonitor();
    // The two runs bracket the half-second wait: nothing is frozen at 0.45 s, and the freeze is
    // there at 0.60 s.
    RunFor(0.45);
    ExpectFrozen(false, "before the first cycle");
    RunFor(0.15);
    ExpectFrozen(true, "after the first cycle");
    EXPECT_TRUE(http_->Requested().empty());
    EXPECT_TRUE(message->messagePanel->ActiveSelf());
    EXPECT_EQ(message->messageText01.Get(), nullptr);  // labels missing: skipped
    EXPECT_EQ(Log().CountContaining(kLost), 1);

    // Back online: released within one cycle (the probe answers 204).
    network_->Set(NetworkReachability::ViaLocalAreaNetwork);
    http_->SetStatus(kProbe, 204);
    // 1.2 s is one interval of 1 s plus a margin for the probe to be sent and answered.
    RunFor(1.2);
    ExpectFrozen(false, "released");
    EXPECT_FALSE(message->messagePanel->ActiveSelf());
    EXPECT_EQ(Log().CountContaining(kRestored), 1);
}

// With no GameMessage in the scene the manager has nothing to show, yet it must freeze and release
// as usual instead of relying on the overlay.
TEST_F(NetworkMonitorTest, FreezesWithoutAMessageOverlayToo) {
    http_->SetStatus(kProbe, 500);
    StartMonitor();
    RunUntilProbe(1);
    ExpectFrozen(true, "no overlay");
    http_->SetStatus(kProbe, 204);
    RunUntilProbe(2);
    ExpectFrozen(false, "no overlay");
}

TEST_F(NetworkMonitorTest, ALoadingMessageHoldsTheFirstProbe) {
    http_->SetStatus(kProbe, 204);
    GameMessage* message = MakeOverlay();
    message->ShowLoading("Loading...");
    StartMonitor();
    // 5 s is ten times the normal first wait, so the missing request comes from the loading panel
    // and not from the delay.
    RunFor(5.0);
    EXPECT_TRUE(http_->Requested().empty());
    message->HideLoading();
    // The half second is counted from the moment loading ends: still no request 0.45 s after
    // HideLoading, and exactly one at 0.60 s.
    RunFor(0.45);
    EXPECT_TRUE(http_->Requested().empty());
    RunFor(0.15);
    EXPECT_EQ(http_->Requested().size(), 1u);
}

TEST_F(NetworkMonitorTest, TheNextProbeComesTheIntervalAfterTheLastOneEnded) {
    // An answer that takes 2 s of polls: probes start at about 0.5 s and 0.5 + 2 + 1 s.
    engine::ScriptedHttpBackend::Answer slow;
    slow.response.result = HttpResult::Timeout;
    // One poll a frame at 60 frames a second makes 120 polls last 2 s.
    slow.pollsBeforeDone = 120;
    http_->SetAnswer(kProbe, slow);
    StartMonitor();
    RunFor(0.6);
    EXPECT_EQ(http_->Requested().size(), 1u);
    // An interval counted from the start of the probe would have let the second one out by now, as
    // the first ended at about 2.5 s. It is due at about 3.5 s, between this check and the next.
    RunFor(2.8);  // 3.4 s
    EXPECT_EQ(http_->Requested().size(), 1u);
    RunFor(0.3);  // 3.7 s
    EXPECT_EQ(http_->Requested().size(), 2u);
}

TEST_F(NetworkMonitorTest, OffByTheSettingsNoProbeButTheFailScreenStillShows) {
    GameMessage* message = MakeOverlay();
    GameSettingsManager* manager = StartMonitor(R"("requireNetworkToPlay": false)");
    network_->Set(NetworkReachability::NotReachable);
    RunFor(10.0);
    EXPECT_TRUE(http_->Requested().empty());
    ExpectFrozen(false, "monitor off");

    // Called directly, the fail screen opens the message panel and does no more: gameplay, sound
    // and log stay as they were.
    manager->ShowNetworkFailScreen();
    EXPECT_TRUE(message->messagePanel->ActiveSelf());
    ExpectFrozen(false, "fail screen");
    EXPECT_TRUE(Log().Lines().empty());
}

TEST_F(NetworkMonitorTest, TheFailScreenUsesTheSettingsTexts) {
    GameMessage* message = MakeOverlay();
    message->messageText01 = engine::CreateUIObject("L1", message->messagePanel->transform())->AddComponent<engine::Text>();
    message->messageText02 = engine::CreateUIObject("L2", message->messagePanel->transform())->AddComponent<engine::Text>();
    // The JSON given here names neither text, so the strings below are what the settings hold by
    // default.
    StartMonitor(R"("requireNetworkToPlay": false)")->ShowNetworkFailScreen();
    EXPECT_EQ(message->messageText01->text, "No Internet Connection");
    EXPECT_EQ(message->messageText02->text, "Please check your internet connection and try again");
}

TEST_F(NetworkMonitorTest, ForgottenSettingsEndTheRoutine) {
    http_->SetStatus(kProbe, 204);
    StartMonitor();
    RunUntilProbe(1);
    // Clearing the database takes the settings away from a running monitor. The routine has to
    // notice this after its wait and end; 5 s would otherwise have room for several more probes at
    // the 1 s interval.
    engine::AssetDatabase::Clear();
    RunFor(5.0);
    EXPECT_EQ(http_->Requested().size(), 1u);
}

TEST_F(NetworkMonitorTest, AProbeInFlightIsReleasedWithTheManager) {
    engine::ScriptedHttpBackend::Answer never;
    // At 60 polls a second 1 << 30 polls take about 207 days, so this probe cannot finish by
    // itself and what ends it is the manager's destruction.
    never.pollsBeforeDone = 1 << 30;
    http_->SetAnswer(kProbe, never);
    GameSettingsManager* manager = StartMonitor();
    RunFor(0.6);
    ASSERT_EQ(http_->Requested().size(), 1u);
    EXPECT_EQ(http_->ActiveCount(), 1u);
    // DestroyImmediate acts within the call and no frame follows, so the request must be released
    // by the destruction itself, not by a later update.
    engine::DestroyImmediate(manager->gameObject());
    EXPECT_EQ(http_->ActiveCount(), 0u);
}

// --- against a real server on 127.0.0.1, through curl ------------------------------------------

class NetworkMonitorLiveTest : public ServicesFixture {
protected:
    // Requests go through curl to a real socket here, while reachability stays faked so that the
    // result does not depend on the machine's own network.
    void SetUp() override {
        ServicesFixture::SetUp();
        engine::Http::SetBackend(engine::CreateCurlHttpBackend());
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
        Engine().AddModule(std::make_unique<engine::HttpModule>());
    }
    // Frames on the manual clock, paced by real time, until the monitor has logged `lines` lines or the
    // real deadline passes. Returns the real seconds it took.
    double RunUntilLines(size_t lines, double deadlineSeconds) {
        auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        // The count covers the whole log, not just lines added since the call. The short sleep
        // gives the real server and curl time to work, since the manual clock would otherwise race
        // ahead of them.
        while (Log().Lines().size() < lines && elapsed() < deadlineSeconds) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return elapsed();
    }
    void Monitor(const std::string& url, int timeoutSeconds) {
        auto* go = engine::GameObject::Create("Manager");
        go->SetActive(false);
        auto* manager = go->AddComponent<GameSettingsManager>();
        // The counter gives each call its own asset path, so monitors started one after another in
        // a test load separate settings.
        manager->gameSettings = LoadSettings(R"("pingUrl": ")" + url + R"(", "networkCheckInterval": 0.2,
                                                 "pingTimeoutSeconds": )" + std::to_string(timeoutSeconds),
                                             "Settings for " + url, "data/" + std::to_string(++assets_) + ".json");
        go->SetActive(true);
    }
    // The header text goes out as extra header lines, so it carries its own closing line break, as
    // the Location header below does. With hang set the server leaves the request unanswered.
    static testing_support::LocalHttpServer::Route Answer(int status, std::string headers = "", bool hang = false) {
        testing_support::LocalHttpServer::Route route;
        route.status = status;
        route.extraHeaders = std::move(headers);
        route.hang = hang;
        return route;
    }
    testing_support::LocalHttpServer server_;
    int assets_ = 0;
};

TEST_F(NetworkMonitorLiveTest, AnswersDecideOnlineOrOffline) {
    server_.SetRoute("/generate_204", Answer(204));
    server_.SetRoute("/moved", Answer(302, "Location: /ok\r\n"));
    server_.SetRoute("/ok", Answer(200));
    server_.SetRoute("/error", Answer(500));
    struct Case {
        const char* path;
        bool online;
    };
    for (Case c : {Case{"/generate_204", true}, Case{"/moved", true}, Case{"/error", false}}) {
        SCOPED_TRACE(c.path);
        // The server counts requests across the whole test, so each case measures from its own
        // starting value.
        int before = server_.RequestCount();
        Monitor(server_.Url(c.path), 2);
        // A probe starts only once the one before has ended: after five requests at least two probes
        // (each of two requests for the redirect) have completed.
        auto start = std::chrono::steady_clock::now();
        while (server_.RequestCount() < before + 5 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(GameSettingsManager::Instance()->IsGameplayBlockedByNetwork(), !c.online);
        EXPECT_EQ(Log().CountContaining(kLost), c.online ? 0 : 1);
        // The time scale, the audio pause and the log outlive the manager. They are put back by
        // hand so that the next case starts unfrozen and counts its lost lines from 0.
        engine::DestroyImmediate(GameSettingsManager::Instance()->gameObject());
        engine::Time::setTimeScale(1.0f);
        engine::AudioListener::SetPause(false);
        Log().Clear();
    }
}

TEST_F(NetworkMonitorLiveTest, ANonPositiveTimeOutStillEndsAnUnansweredProbe) {
    // The route accepts the request and does not answer. For curl a time-out of 0 means no limit,
    // so passing the setting on unchanged would leave the probe open for good and the freeze would
    // not come.
    server_.SetRoute("/generate_204", Answer(200, "", true));
    Monitor(server_.Url("/generate_204"), 0);
    double seconds = RunUntilLines(2, 15.0);  // the clamp's warning, then the freeze
    // The bound lies below the 15 s deadline, so a run that merely used up its deadline fails
    // here.
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(Log().CountContaining("pingTimeoutSeconds"), 1);
    EXPECT_EQ(Log().CountContaining(kLost), 1);
    EXPECT_TRUE(GameSettingsManager::Instance()->IsGameplayBlockedByNetwork());
}

// The HTTP client refuses a time-out above about 24 days: unbounded, every probe would fail and the game would
// stay frozen with nothing naming the setting.
TEST_F(NetworkMonitorLiveTest, ATimeOutTheHttpClientWouldRefuseIsBroughtIntoRange) {
    server_.SetRoute("/generate_204", Answer(204));
    // In milliseconds this is 2147484000, just above the largest 32-bit signed value of
    // 2147483647; one second less would still fit.
    Monitor(server_.Url("/generate_204"), 2147484);
    const int before = server_.RequestCount();
    auto start = std::chrono::steady_clock::now();
    // A second request can go out only after the first probe has ended, so two requests prove that
    // at least one probe ran to completion.
    while (server_.RequestCount() < before + 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(server_.RequestCount(), before + 2);
    EXPECT_FALSE(GameSettingsManager::Instance()->IsGameplayBlockedByNetwork());
    EXPECT_EQ(Log().CountContaining(kLost), 0);
    EXPECT_EQ(Log().CountContaining("field 'pingTimeoutSeconds': 2147484 is outside 1 to 60; using 60"), 1);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
