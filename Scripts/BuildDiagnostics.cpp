/*
 * Builds a text report on the running build and shows its problem lines in a box on screen. A
 * start-up hook makes one persistent object in debug builds, and both Start and the scene-loaded
 * event begin a routine that reports after one frame and again after a delay. BuildReport hands
 * one writer through the section functions and returns two texts, the full one and the problems.
 * Report stores and logs them, and Update draws the box from the stored problem text, so the box
 * changes only when a new report is made.
 */
#include "BuildDiagnostics.h"

#include <algorithm>
#include <fmt/format.h>

#include "AudioManager.h"
#include "GameSetting.h"
#include "GameSettingsManager.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/AdsManager.h"
#include "Monetization/Core/MonetizationManager.h"
#include "ProjectSetting.h"
#include "SaveController.h"
#include "StationManager.h"
#include "TrainController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Version.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Device.h"
#include "engine/render/Shader.h"

namespace Velmor::Quenderholt {

using Monetization::AdSettings;
using Monetization::AdsManager;
using Monetization::MonetizationManager;

ENGINE_REGISTER_COMPONENT(BuildDiagnostics);

namespace {

void AutoCreateBuildDiagnostics() { BuildDiagnostics::AutoCreate(); }
ENGINE_STARTUP_HOOK(engine::StartupStage::AfterSceneLoad, AutoCreateBuildDiagnostics);

const char* YesNo(bool value) { return value ? "True" : "False"; }

// A number with at most `digits` decimals and no trailing zeros: 0.02 with 4 digits is "0.02", 4 with 1 is "4".
std::string UpToDecimals(double value, int digits) {
    std::string text = fmt::format("{:.{}f}", value, digits);
    // Without a decimal point the zeros belong to the number itself: 10 must not become 1.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    // 4 with one digit starts as "4.0", loses its zero to become "4." and then its point. The loop
    // above stops at the point, so the text never runs empty.
    if (text.back() == '.') text.pop_back();
    // A tiny negative value such as -0.00001 with 4 digits rounds to "-0.0000", which strips down
    // to "-0".
    return text == "-0" ? "0" : text;
}

// Collects the report's lines: every line in `all`, the problem lines (neither OK nor INFO) also in `failed`.
class ReportWriter {
public:
    // Skips the level column and the problem text; it serves the headline.
    void Raw(const std::string& text) { out_.all += text + "\n"; }
    void Line(const std::string& level, const std::string& text) {
        // Pads the level to four characters so the texts line up: OK gets two extra spaces, while
        // INFO, WARN and FAIL fill the column.
        const std::string line = fmt::format("{:<4} {}\n", level, text);
        out_.all += line;
        // WARN counts as a problem too, so one such line is enough to bring up the box.
        if (level != "OK" && level != "INFO") out_.failed += line;
    }
    void Info(const std::string& text) { Line("INFO", text); }
    void Check(bool ok, const std::string& what) { Line(ok ? "OK" : "FAIL", what); }
    // Moves the texts out, so this has to be the last call on the writer.
    BuildDiagnostics::ReportText Take() { return std::move(out_); }

private:
    BuildDiagnostics::ReportText out_;
};

void ReportBuild(ReportWriter& w) {
    w.Info(fmt::format("engine: Quenderholt native engine {}, platform {}, scripting back end native C++, dev build: {}",
                       engine::kEngineVersion, engine::Device::PlatformName(), YesNo(engine::Device::IsDebugBuild())));
    w.Info(fmt::format("targetFrameRate {}, vSync {}, screen {:.0f}Hz, fixedDeltaTime {}, timeScale {}",
                       engine::Device::TargetFrameRate(), engine::Device::VSyncCount(),
                       engine::Device::ScreenRefreshRate(), UpToDecimals(engine::Time::fixedDeltaTime(), 4),
                       engine::Time::timeScale()));
}

void ReportSettings(ReportWriter& w) {
    GameSettingsManager* manager = GameSettingsManager::Instance();
    const bool managerHasSettings = manager && manager->gameSettings;
    w.Check(manager != nullptr, "GameSettingsManager.Instance");
    w.Check(managerHasSettings, "GameSettingsManager.gameSettings (Game Settings asset)");
    w.Check(GameSetting::Instance() != nullptr, "GameSetting.Instance");
    // Searches the assets without going through the manager. An OK here beside a FAIL above means
    // that the asset exists but the manager does not refer to it.
    w.Check(engine::AssetDatabase::FindFirst<GameSetting>() != nullptr, "Game Settings asset present in the build");
    if (managerHasSettings) {
        w.Info(fmt::format("TopSpeed {}, accelerationIncrement {}, minSwipe {}", GameSettingsManager::TopSpeed(),
                           GameSettingsManager::AccelerationIncrement(), GameSettingsManager::MinSwipeDistance()));
    } else {
        // The getters are called without settings as well, so the report shows the values in
        // force. As a WARN the line also reaches the box.
        w.Line("WARN", fmt::format("TopSpeed {} / acceleration {} are the built-in FALLBACKS (settings asset missing)",
                                   GameSettingsManager::TopSpeed(), GameSettingsManager::AccelerationIncrement()));
    }

    ProjectSetting* project = ProjectSetting::Instance();
    w.Check(project != nullptr, "ProjectSetting.Instance (Project Setting asset)");
    // The remaining checks call through the project asset, so this one FAIL stands for them.
    if (!project) return;
    w.Check(project->GetPassengerData() != nullptr, "ProjectSetting.GetPassengerData() (Passengers asset)");
    // A LevelManager is taken as the sign that the level assets are loaded. Without this test, a
    // scene that has none could raise four false FAIL lines.
    if (LevelManager::Instance()) {
        w.Check(project->GetTrainSkinData() != nullptr, "ProjectSetting.GetTrainSkinData()");
        w.Check(project->GetWagonSkinData() != nullptr, "ProjectSetting.GetWagonSkinData()");
        w.Check(project->FindElementByName("Sea") != nullptr, "ProjectSetting.FindElementByName(\"Sea\")");
        w.Check(project->FindElementByName("Rock") != nullptr, "ProjectSetting.FindElementByName(\"Rock\")");
    } else {
        w.Info("train/wagon/Sea/Rock lookups skipped: their assets load with the Game scene (LevelDatabase)");
    }
}

void ReportServices(ReportWriter& w) {
    AudioManager* audio = AudioManager::Instance();
    w.Check(audio != nullptr, "AudioManager.Instance");
    // The null test has to come first. A missing manager therefore gives two FAIL lines, one for
    // itself and one for its settings.
    w.Check(audio && audio->audioSettings, "AudioManager.audioSettings (Audio Settings asset)");
    w.Info(fmt::format("SaveController/MonetizationManager placed in a scene: {}/{} (not required, static APIs)",
                       YesNo(SaveController::Instance() != nullptr), YesNo(MonetizationManager::Instance() != nullptr)));
    w.Check(AdsManager::Instance() != nullptr, "AdsManager.Instance");
    // Only the switch and the provider names: the ad ids and links stay out of the report.
    const AdSettings* ads = engine::AssetDatabase::FindFirst<AdSettings>();
    w.Check(ads != nullptr, "AdSettings asset present in the build");
    if (ads) {
        w.Info(fmt::format("adsEnabled {}, banner {}, interstitial {}, rewarded {}", YesNo(ads->adsEnabled),
                           ToString(ads->bannerType), ToString(ads->interstitialType), ToString(ads->rewardedVideoType)));
    }
}

void ReportLevel(ReportWriter& w) {
    LevelManager* levels = LevelManager::Instance();
    // A scene without a LevelManager is a normal case, so it gets an INFO line and does not raise
    // the box.
    if (!levels) {
        w.Info("LevelManager not present in this scene");
        return;
    }
    w.Check(levels->database != nullptr, "LevelManager.database");
    if (const LevelDatabase* database = levels->database) {
        const size_t count = database->allLevels.size();
        // An empty database fails here although the check before it passed, and the line shows the
        // count of 0.
        w.Check(count > 0, fmt::format("LevelDatabase levels: {}", count));
        w.Check(database->colorPresetDatabase != nullptr, "LevelDatabase.colorPresetDatabase");
    }
    w.Info(fmt::format("current level index {}, display number {}", levels->CurrentLevelIndex(),
                       levels->DisplayLevelNumber()));
}

void ReportStation(ReportWriter& w) {
    StationManager* station = engine::FindObjectOfType<StationManager>(true);
    // A scene without a station adds no line at all, and the train section works the same way.
    if (!station) return;
    w.Check(station->stencilSubjectShader != nullptr, "StationManager.stencilSubjectShader (Custom/URP_StencilSubject)");
    w.Check(engine::Shader::Find("Custom/URP_StencilMask") != nullptr, "Shader Custom/URP_StencilMask present in the build");
}

void ReportTrain(ReportWriter& w) {
    const TrainController* train = engine::FindObjectOfType<TrainController>(false);
    if (!train) return;
    w.Check(train->trainSkinData != nullptr, "TrainController.trainSkinData");
    w.Check(train->wagonSkinData != nullptr, "TrainController.wagonSkinData");
    w.Check(train->particlesData != nullptr, "TrainController.particlesData");
    const engine::Rigidbody* body = train->GetComponent<engine::Rigidbody>();
    // A train without a rigid body reports 0.0, the same as one standing still.
    const float speed = body ? glm::length(body->Velocity()) : 0.0f;
    w.Info(fmt::format("train speed now {:.1f} (started moving: {})", speed, YesNo(train->HasStartedMoving())));
}

}  // namespace

void BuildDiagnostics::Fields(engine::FieldVisitor& v) { v("delayedReportSeconds", delayedReportSeconds); }

void BuildDiagnostics::AutoCreate() { CreateFor(engine::Device::IsDebugBuild()); }

BuildDiagnostics* BuildDiagnostics::CreateFor(bool debugBuild) {
    // Null means either a release build or that a diagnostics object was already found, so a
    // caller cannot tell the two apart.
    if (!debugBuild || engine::FindObjectOfType<BuildDiagnostics>(false)) return nullptr;
    engine::GameObject* go = engine::GameObject::Create("[Auto] BuildDiagnostics");
    auto* diagnostics = go->AddComponent<BuildDiagnostics>();
    // The object has to outlive its scene to hear about later loads.
    engine::DontDestroyOnLoad(go);
    return diagnostics;
}

void BuildDiagnostics::OnEnable() {
    // A nonzero token means subscribed, which keeps a second enable from reporting each load
    // twice. The handler captures this object, so OnDisable must remove it.
    if (*sceneLoadedToken_) return;
    *sceneLoadedToken_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene& scene) { OnSceneLoaded(scene); });
}

void BuildDiagnostics::OnDisable() {
    if (!*sceneLoadedToken_) return;
    engine::SceneManager::sceneLoaded().Unsubscribe(*sceneLoadedToken_);
    *sceneLoadedToken_ = 0;
}

// The start-up hook makes this object after the first scene has loaded, so Start reports on that
// scene and the event serves later ones.
void BuildDiagnostics::Start() { StartRoutine(ReportRoutine(engine::SceneManager::GetActiveScene().Name())); }

void BuildDiagnostics::OnSceneLoaded(engine::Scene& scene) { StartRoutine(ReportRoutine(scene.Name())); }

// Takes the name by value, because the routine is suspended for seconds and the scene may be gone
// when it resumes. Routines of two quick loads can overlap, each with its own name.
engine::Routine BuildDiagnostics::ReportRoutine(std::string sceneName) {
    co_await engine::NextFrame{};
    Report("scene '" + sceneName + "' loaded");
    // Waits in real time, so a paused or slowed game does not hold back the second report.
    co_await engine::WaitForSecondsRealtime(delayedReportSeconds);
    Report(fmt::format("scene '{}' +{}s", sceneName, UpToDecimals(delayedReportSeconds, 1)));
}

// Touches no member, so a report can be built without a diagnostics object. The order of the calls
// is the order of the sections in the text.
BuildDiagnostics::ReportText BuildDiagnostics::BuildReport(const std::string& reason) {
    ReportWriter w;
    w.Raw(fmt::format("[BuildDiagnostics] {} @ t={:.1f}s", reason, engine::Time::realtimeSinceStartup()));
    ReportBuild(w);
    ReportSettings(w);
    ReportServices(w);
    ReportLevel(w);
    ReportStation(w);
    ReportTrain(w);
    return w.Take();
}

void BuildDiagnostics::Report(const std::string& reason) {
    // Each report replaces the one before. If a problem has gone by the second report, the box
    // disappears by itself.
    ReportText report = BuildReport(reason);
    lastReport = std::move(report.all);
    failedLines = std::move(report.failed);
    // The report goes in as an argument, not as the format string, so braces inside it are printed
    // as they are.
    engine::Log::Info("{}", lastReport);
    if (!failedLines.empty()) engine::Log::Warning("[BuildDiagnostics] Problems:\n{}", failedLines);
}

engine::Rect BuildDiagnostics::OverlayRect() const {
    if (!overlayVisible || failedLines.empty()) return {};
    // Leaves 8 pixels at the left, top and right, and takes 40% of the height: a 1080 by 2400
    // screen gives a box 1064 wide and 960 high.
    return {8.0f, 8.0f, static_cast<float>(engine::Screen::width() - 16), engine::Screen::height() * 0.4f};
}

// The box is immediate-mode drawing, so it has to be issued again every frame to stay visible.
void BuildDiagnostics::Update() { DrawOverlay(); }

void BuildDiagnostics::DrawOverlay() {
    if (!overlayVisible || failedLines.empty()) return;
    // The style is made at the first draw and then kept, so its font size does not follow later
    // changes of the screen. A height of 2400 gives 34, and a height of 700 gives the minimum of
    // 12 instead of 10.
    if (!boxStyleMade) {
        boxStyle = engine::GUIStyle::Box();
        boxStyle.alignment = engine::TextAnchor::UpperLeft;
        boxStyle.wordWrap = true;
        boxStyle.textColor = engine::Color::White();
        boxStyle.fontSize = static_cast<float>(std::max(12, engine::Screen::height() / 70));
        boxStyleMade = true;
    }
    const engine::Rect box = OverlayRect();
    // The tap is tested before drawing, so the box is gone in the same frame. Nothing sets the
    // flag back, so later reports with problems reach only the log.
    if (engine::Input::GetMouseButtonDown(0) && engine::GUI::Contains(box, engine::Input::MousePosition())) {
        overlayVisible = false;
        return;
    }
    engine::GUI::Box(box, "BuildDiagnostics - problems (tap to hide)\n" + failedLines, boxStyle);
}

}  // namespace Velmor::Quenderholt
