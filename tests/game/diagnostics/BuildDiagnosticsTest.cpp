// The diagnostics report: which builds get one, its lines for a broken asset set and for the loading scene,
// the two reports after a scene load, and the on-screen box that a tap hides for good.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BuildDiagnostics.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "game/level/LevelTestWorld.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Version.h"
#include "engine/platform/Device.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/ImmediateGUI.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

// Matches up to the end of the line, so "levels: 1" does not pass for "levels: 12". Text in front
// of the match is allowed.
bool HasLine(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

// Adds empty preferences, a fixed screen size and a clear overlay to the level test world, since
// the report reads the saved level and the problem box depends on the screen.
class Diagnostics : public leveltest::LevelWorld {
protected:
    void SetUp() override {
        LevelWorld::SetUp();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        GameTestHooks::ResetSaveController();
        // The expected font size and box rectangle further down are worked out from these numbers;
        // changing the size changes both.
        engine::Screen::SetSize(540, 960);
        engine::GUI::Clear();
    }
    // Undoes SetUp in the opposite order, so the base world is taken down last.
    void TearDown() override {
        engine::GUI::Clear();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(nullptr);
        LevelWorld::TearDown();
    }
    // A game scene whose level database lacks its colour presets and whose only level has no train.
    void BrokenGameScene() {
        // The asset database takes over ownership, so the pointer stays usable after the
        // unique_ptr is gone. The cast is sound because the object was made as a LevelDatabase on
        // this same line.
        auto* database = static_cast<LevelDatabase*>(engine::AssetDatabase::Add(std::make_unique<LevelDatabase>()));
        // A 2 x 2 grid with one rail block and nothing else, so a level exists for the report to
        // count but no train comes with it.
        LevelData* trainless = Level(2, 2, "Trainless");
        Put(trainless, 1, 1, Element("Block", ElementCategory::Rail));
        database->allLevels.push_back(trainless);
        AddManager(database);
        Frames(1);
    }
    // The file is given a path in a player's home folder, and the fields hold ids and a link, so
    // the report has all of these within reach. The ad types are numbers here, and the report
    // shows them as names.
    void LoadAdSettingsWithIds() {
        ASSERT_EQ(engine::AssetDatabase::LoadJson(R"({ "type": "AdSettings", "name": "AdsSettings",
            "bannerType": 1, "interstitialType": 1, "rewardedVideoType": 0,
            "admobAndroidBannerId": "ca-app-pub-1111111111111111/2222222222",
            "admobAndroidAppId": "ca-app-pub-1111111111111111~3333333333",
            "privacyPolicyUrl": "https://example.test/privacy" })",
                                                  "/home/player/game/assets/data/AdsSettings.json"),
                  0);
    }
};

TEST_F(Diagnostics, OnlyDebugBuildsGetTheReportObject) {
    EXPECT_EQ(BuildDiagnostics::CreateFor(false), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<BuildDiagnostics>(true), nullptr) << "release: no object, no report";

    // Follows the kind of build the tests themselves run in, so the next check compares with
    // IsDebugBuild and holds in both.
    BuildDiagnostics::AutoCreate();
    EXPECT_EQ(engine::FindObjectOfType<BuildDiagnostics>(true) != nullptr, engine::Device::IsDebugBuild());

    // A debug build already has the object from AutoCreate; otherwise one is made here, so the
    // rest of the test always has one to look at.
    BuildDiagnostics* made = engine::FindObjectOfType<BuildDiagnostics>(true);
    if (!made) made = BuildDiagnostics::CreateFor(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->Name(), "[Auto] BuildDiagnostics");
    EXPECT_EQ(BuildDiagnostics::CreateFor(true), nullptr) << "one is enough";
}

TEST_F(Diagnostics, BrokenAssetSetIsReportedLineByLine) {
    BrokenGameScene();
    const BuildDiagnostics::ReportText report = BuildDiagnostics::BuildReport("manual");
    // A line the report must contain, and whether it must also be among the problems.
    struct Expect {
        std::string line;
        bool isProblem;
    };
    // Keeps a missing object apart from a missing asset: the settings manager exists and is OK,
    // while the settings it should hold are a FAIL. The level's index counts from 0 and its
    // display number from 1, so the first level reads "index 0, display number 1".
    const Expect expected[] = {
        {"OK   GameSettingsManager.Instance", false},
        {"FAIL GameSettingsManager.gameSettings (Game Settings asset)", true},
        {"FAIL GameSetting.Instance", true},
        {"FAIL Game Settings asset present in the build", true},
        {"WARN TopSpeed 10 / acceleration 1 are the built-in FALLBACKS (settings asset missing)", true},
        {"FAIL ProjectSetting.Instance (Project Setting asset)", true},
        {"FAIL AudioManager.audioSettings (Audio Settings asset)", true},
        {"INFO SaveController/MonetizationManager placed in a scene: False/False (not required, static APIs)", false},
        {"FAIL AdsManager.Instance", true},
        {"FAIL AdSettings asset present in the build", true},
        {"OK   LevelManager.database", false},
        {"OK   LevelDatabase levels: 1", false},
        {"FAIL LevelDatabase.colorPresetDatabase", true},
        {"INFO current level index 0, display number 1", false},
    };
    // The whole report is printed when a line is missing, as the reason is usually a line that
    // differs only slightly.
    for (const Expect& e : expected) {
        EXPECT_TRUE(HasLine(report.all, e.line)) << e.line << "\n--- report:\n" << report.all;
        EXPECT_EQ(HasLine(report.failed, e.line), e.isProblem) << e.line;
    }
    // Only the start is compared, because the time that follows changes from run to run.
    EXPECT_TRUE(report.all.starts_with("[BuildDiagnostics] manual @ t=")) << report.all;
    // Absent: the ad switch without ad settings, the project lookups without project settings, and the
    // train's checks on a level with no train.
    for (const char* absent : {"adsEnabled", "GetPassengerData", "TrainController.", "train speed"}) {
        EXPECT_EQ(report.all.find(absent), std::string::npos) << absent;
    }
}

TEST_F(Diagnostics, RunTimeFactsNameTheBuildAndTheDisplay) {
    // Display facts as the platform gives them, and the line the report makes of them.
    struct Case {
        int vSync;
        double refreshRate;
        const char* line;
    };
    // The refresh rate is shown as a whole number, so 59.94 becomes 60. Negative values are shown
    // as 0: a vSync of -1 and a rate of -5 give "vSync 0, screen 0Hz".
    const Case cases[] = {
        {0, 0.0, "INFO targetFrameRate -1, vSync 0, screen 0Hz, fixedDeltaTime 0.02, timeScale 1"},
        {1, 59.94, "INFO targetFrameRate -1, vSync 1, screen 60Hz, fixedDeltaTime 0.02, timeScale 1"},
        {-1, -5.0, "INFO targetFrameRate -1, vSync 0, screen 0Hz, fixedDeltaTime 0.02, timeScale 1"},
    };
    for (const Case& c : cases) {
        engine::Device::SetDisplayFacts(c.vSync, c.refreshRate);
        const std::string all = BuildDiagnostics::BuildReport("manual").all;
        EXPECT_TRUE(HasLine(all, c.line)) << c.line << "\n--- report:\n" << all;
    }
    // Drops the display facts set above, so they do not reach later checks.
    engine::Device::Reset();
    const std::string all = BuildDiagnostics::BuildReport("manual").all;
    int major = -1, minor = -1, patch = -1;
    char rest = 0;
    // Exactly three conversions means three numbers and nothing after them. "1.2" would give 2,
    // and "1.2.3b" would give 4 because the last %c picks up the "b".
    EXPECT_EQ(std::sscanf(std::string(engine::kEngineVersion).c_str(), "%d.%d.%d%c", &major, &minor, &patch, &rest), 3)
        << "the build gives the engine its version: '" << engine::kEngineVersion << "'";
    // Put together from the same sources the report uses, so the check holds on each platform and
    // in both kinds of build.
    EXPECT_TRUE(HasLine(all, fmt::format("INFO engine: Quenderholt native engine {}, platform {}, scripting back end "
                                         "native C++, dev build: {}",
                                         engine::kEngineVersion, engine::Device::PlatformName(),
                                         engine::Device::IsDebugBuild() ? "True" : "False")))
        << all;
}

TEST_F(Diagnostics, LoadingSceneReportsWhatIsNotThereYet) {
    // All the content is loaded but no level manager is made, which is the state of the game while
    // the loading scene runs.
    ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR), 0);
    ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR), 0);
    Frames(1);
    const BuildDiagnostics::ReportText report = BuildDiagnostics::BuildReport("scene 'Boot' loaded");
    // A level manager that is not there yet is a fact and not a failure, so the loading scene
    // raises no false alarm.
    EXPECT_TRUE(HasLine(report.all, "INFO LevelManager not present in this scene")) << report.all;
    EXPECT_TRUE(HasLine(report.all, "INFO train/wagon/Sea/Rock lookups skipped: their assets load with the Game "
                                    "scene (LevelDatabase)"));
    EXPECT_TRUE(HasLine(report.all, "OK   Game Settings asset present in the build"));
    EXPECT_TRUE(HasLine(report.all, "OK   ProjectSetting.GetPassengerData() (Passengers asset)"));
    EXPECT_TRUE(HasLine(report.all, "OK   AdSettings asset present in the build"));
    // With no level manager, checks on its parts must be left out altogether and not reported as
    // failed.
    for (const char* absent : {"LevelManager.database", "LevelDatabase levels", "LevelDatabase.colorPresetDatabase", "TrainController.",
                              "StationManager"}) {
        EXPECT_EQ(report.all.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(report.failed.find("INFO"), std::string::npos) << "facts are never problems";
}

TEST_F(Diagnostics, ReportsOneFrameAfterTheLoadAndAgainLater) {
    // Starts before the object is made, so the very first report is captured.
    engine::LogCapture log;
    BuildDiagnostics* diagnostics = BuildDiagnostics::CreateFor(true);
    ASSERT_NE(diagnostics, nullptr);
    // Creating the object must not report by itself; the scene's objects get a frame to start
    // first.
    EXPECT_TRUE(diagnostics->LastReport().empty());
    Frames(2);
    // Begins the match at the closing quote, so the test does not depend on the name of the scene.
    EXPECT_NE(diagnostics->LastReport().find("' loaded @ t="), std::string::npos) << diagnostics->LastReport();
    EXPECT_TRUE(log.Contains("[BuildDiagnostics] Problems:\n"));
    // A little more than the 4 s named in the second heading. The later report takes the place of
    // the first in LastReport.
    RunFor(4.1);
    EXPECT_NE(diagnostics->LastReport().find("' +4s @ t="), std::string::npos) << diagnostics->LastReport();
}

TEST_F(Diagnostics, ProblemBoxShowsNoIdsLinksOrPathsAndATapInsideHidesItForGood) {
    LoadAdSettingsWithIds();
    // Made after the ad settings are loaded, so that its first report already covers them.
    BuildDiagnostics* diagnostics = BuildDiagnostics::CreateFor(true);
    Frames(2);
    engine::GUI::Clear();  // without a UI module nobody draws and clears the overlay: one frame's worth
    Frames(1);
    ASSERT_FALSE(diagnostics->FailedLines().empty());
    // The whole list of problems is one drawing command, so its text and font size can be read
    // from a single entry.
    ASSERT_EQ(engine::GUI::Pending().size(), 1u);
    const engine::GUI::Command box = engine::GUI::Pending().front();
    EXPECT_TRUE(box.text.starts_with("BuildDiagnostics - problems (tap to hide)\n")) << box.text;
    // 960 / 70 is 13.71, and the size is cut down to the whole number 13.
    EXPECT_EQ(box.style.fontSize, 13.0f) << "960 / 70";
    // The box on the screen and the full report are separate texts, so each is searched.
    for (const std::string& report : {box.text, diagnostics->LastReport()}) {
        for (const char* secret : {"ca-app-pub", "example.test", "/home/player", ".json"}) {
            EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in\n" << report;
        }
    }
    // The ad types 1, 1 and 0 from the settings appear as AdMob, AdMob and Dummy.
    EXPECT_NE(diagnostics->LastReport().find("INFO adsEnabled True, banner AdMob, interstitial AdMob, rewarded Dummy"),
              std::string::npos);

    const engine::Rect rect = diagnostics->OverlayRect();
    // On the 540 x 960 screen a margin of 8 on each side leaves a width of 524, and the height of
    // 384 is 0.4 of 960. The box therefore reaches from 8 to 392 below the top edge.
    EXPECT_EQ(rect, (engine::Rect{8, 8, 524, 384}));
    // Input reports pixels from the bottom-left corner; the box hangs from the top-left one.
    engine::Input::InjectPress({300, 960 - 500});  // below the box
    // Press and release are given separate frames, so the input code sees a complete tap.
    Frames(1);
    engine::Input::InjectRelease({300, 960 - 500});
    Frames(1);
    // The tap was 500 below the top, past the lower edge at 392, although its x of 300 lies within
    // the box. It must therefore change nothing.
    EXPECT_TRUE(diagnostics->OverlayVisible());
    // 20 from the left and 20 from the top, just inside the corner at 8, 8.
    engine::Input::InjectPress({20, 960 - 20});
    Frames(1);
    engine::Input::InjectRelease({20, 960 - 20});
    Frames(1);
    EXPECT_FALSE(diagnostics->OverlayVisible());
    // The assets are still broken, so this report finds problems again and would have reason to
    // bring the box back.
    diagnostics->ReportNow();
    // Removes what earlier frames have drawn; whatever is pending after the next frame must come
    // from that frame.
    engine::GUI::Clear();
    Frames(1);
    EXPECT_TRUE(engine::GUI::Pending().empty()) << "hidden for the rest of the run, also after later reports";
}

}  // namespace
}  // namespace Velmor::Quenderholt
