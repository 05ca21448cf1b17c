// The diagnostics report over the shipped content with one piece broken at a time: each broken set names its
// own problem lines, and none of them lets an ad id, a link or a path from the assets' fields into the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BuildDiagnostics.h"
#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "StationManager.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The added line end fixes where the match stops: "levels: 1" is not found in a report that says
// "levels: 10". The start is not fixed, so expected lines carry their OK, FAIL, WARN or INFO mark.
bool HasLine(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// A file that is missing or is not valid JSON makes parse throw, so a wrong path fails the test
// instead of giving an empty value.
Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}
// Replaces the whole file. The temporary stream is closed at the end of the statement, so the
// loader that runs later sees the complete text.
void WriteJson(const fs::path& file, const Json& value) { std::ofstream(file) << value.dump(1); }

// Planted into every set: what a careless report would show on a player's screen.
constexpr const char* kBannerId = "ca-app-pub-1111111111111111/2222222222";
constexpr const char* kAppId = "ca-app-pub-1111111111111111~3333333333";
constexpr const char* kPolicyLink = "https://example.test/privacy";
constexpr const char* kPlayerPath = "/home/player/.local/share/quenderholt";
// Fragments rather than the whole planted values, so a report that shows only part of an id or
// link is caught too. ".json" stands for any data file name.
const char* const kSecrets[] = {"ca-app-pub", "example.test", "/home/player", ".json", "https://"};

// One row of the table: how to break the copied assets, and what the report must and must not say
// afterwards.
struct BrokenSet {
    const char* what;
    // Each file has to exist in the shipped folder, because Load asserts that it really removed
    // it.
    std::vector<const char*> leftOut;                     // shipped files left out, relative to the assets folder
    // Runs after the files are left out and the ids are planted; null when leaving files out is
    // all the damage.
    std::function<void(const fs::path& folder)> damage;  // further edits to the copied files
    bool station;                                         // an inactive station screen in the scene
    // With true the line must be in the full report and among the problems. With false it must be
    // in the full report and must not be among the problems.
    std::vector<std::pair<const char*, bool>> lines;      // expected lines, and whether each is a problem
    // Plain fragments, not whole lines, so "TrainController." rules out each line about the train
    // controller at once.
    std::vector<const char*> absent;
};

// Removes only the reference to the train; the grid and the rest of the level stay, so the level
// is still there to be counted and numbered.
void DropLevelTrain(const fs::path& folder) {
    Json level = ReadJson(folder / "levels/Level_01.json");
    level.erase("levelTrain");
    WriteJson(folder / "levels/Level_01.json", level);
}
// Empties the list but keeps the field, and takes the colour presets away altogether, so two
// separate problems are expected from one file.
void EmptyLevelList(const fs::path& folder) {
    Json database = ReadJson(folder / "data/LevelDatabase.json");
    database["allLevels"] = Json::array();
    database.erase("colorPresetDatabase");
    WriteJson(folder / "data/LevelDatabase.json", database);
}

// Each row expects its own failures and mostly also a neighbouring line that stays OK, to show
// that the damage does not spread. One file can cause several problems: without the wagon
// catalogue, both the project lookup and the train controller's wagon skins fail. A WARN line
// counts as a problem, an INFO line does not. The last row breaks nothing and is the control for
// the one with the missing shader.
const BrokenSet kBrokenSets[] = {
    {"wagon skins and particles left out",
     {"elements/Wagon_Catalogue.json", "data/ParticlesSystem.json"},
     nullptr,
     false,
     {{"OK   ProjectSetting.GetTrainSkinData()", false},
      {"FAIL ProjectSetting.GetWagonSkinData()", true},
      {"OK   ProjectSetting.FindElementByName(\"Sea\")", false},
      {"OK   TrainController.trainSkinData", false},
      {"FAIL TrainController.wagonSkinData", true},
      {"FAIL TrainController.particlesData", true},
      {"INFO train speed now 0.0 (started moving: False)", false}},
     {"StationManager"}},
    {"passengers and props left out",
     {"elements/Passengers_Catalogue.json", "elements/Sea.json", "elements/Rock.json"},
     nullptr,
     false,
     {{"FAIL ProjectSetting.GetPassengerData() (Passengers asset)", true},
      {"FAIL ProjectSetting.FindElementByName(\"Sea\")", true},
      {"FAIL ProjectSetting.FindElementByName(\"Rock\")", true},
      {"OK   ProjectSetting.GetWagonSkinData()", false}},
     {}},
    {"ad settings left out",
     {"data/AdsSettings.json"},
     nullptr,
     false,
     {{"FAIL AdSettings asset present in the build", true}, {"OK   Game Settings asset present in the build", false}},
     {"adsEnabled"}},
    {"game settings left out",
     {"data/GameSettings.json"},
     nullptr,
     false,
     {{"FAIL GameSetting.Instance", true},
      {"FAIL Game Settings asset present in the build", true},
      {"WARN TopSpeed 10 / acceleration 1 are the built-in FALLBACKS (settings asset missing)", true}},
     {"INFO TopSpeed"}},
    {"the first level has no train",
     {},
     DropLevelTrain,
     false,
     {{"OK   LevelDatabase levels: 10", false}, {"INFO current level index 0, display number 1", false}},
     {"TrainController.", "train speed"}},
    {"a level catalogue with no levels and no colour presets",
     {},
     EmptyLevelList,
     false,
     {{"OK   LevelManager.database", false},
      {"FAIL LevelDatabase levels: 0", true},
      {"FAIL LevelDatabase.colorPresetDatabase", true}},
     {"TrainController."}},
    {"the station without its stencil shaders",
     {"shaders/stencil_mask.json"},
     nullptr,
     true,
     {{"FAIL StationManager.stencilSubjectShader (Custom/URP_StencilSubject)", true},
      {"FAIL Shader Custom/URP_StencilMask present in the build", true}},
     {}},
    {"the station with the shipped shaders",
     {},
     nullptr,
     true,
     {{"OK   Shader Custom/URP_StencilMask present in the build", false}},
     {}},
};

// Each run copies and breaks the assets with Load, builds the scene with GameScene, and then asks
// for the report. The order matters, since the level manager takes its catalogue from the assets
// already loaded.
class BrokenShippedSet : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Saved progress lives in memory only, so the run starts from level index 0 as the
        // expected lines say and leaves the player's own preferences alone.
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        // Comes after the change of backend, so that nothing kept from an earlier run is used with
        // the new, empty preferences.
        GameTestHooks::ResetSaveController();
    }
    // The engine goes first, while the preferences and the folder it may still use exist; the
    // copied files go last.
    void TearDown() override {
        EngineFixture::TearDown();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(nullptr);
        temp_.reset();
    }

    // The shipped assets copied aside, broken as the set says, ids and paths planted, and loaded.
    void Load(const BrokenSet& set) {
        // Makes a new folder for each set, so damage from one row is never carried into the next.
        temp_.emplace();
        fs::copy(QH_ASSETS_DIR, Folder(), fs::copy_options::recursive);
        // remove returns false when there was nothing to remove. A shipped file that has been
        // renamed therefore fails here, instead of the row testing an undamaged set.
        for (const char* file : set.leftOut) ASSERT_TRUE(fs::remove(Folder() / file)) << file;
        PlantIdsAndPaths();
        if (set.damage) set.damage(Folder());
        // The generated assets are never damaged, so they must load without a single error.
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR), 0);
        // A left-out file leaves references to it dangling: the loader says so and loads the rest.
        engine::AssetDatabase::LoadDirectory(Folder());
    }
    void PlantIdsAndPaths() {
        // One row leaves the ad settings out, and they are already gone by now; reading them would
        // throw.
        if (fs::exists(Folder() / "data/AdsSettings.json")) {
            Json ads = ReadJson(Folder() / "data/AdsSettings.json");
            ads["admobAndroidBannerId"] = kBannerId;
            ads["admobAndroidAppId"] = kAppId;
            ads["privacyPolicyUrl"] = kPolicyLink;
            WriteJson(Folder() / "data/AdsSettings.json", ads);
        }
        // No row leaves this file out, so the path is planted in every set.
        Json project = ReadJson(Folder() / "data/ProjectSetting.json");
        project["dataFolder"] = kPlayerPath;
        WriteJson(Folder() / "data/ProjectSetting.json", project);
    }
    // The game scene: the level manager with the shipped catalogue builds its first level.
    void GameScene(bool withStation) {
        engine::GameObject* go = engine::GameObject::Create("LevelManager");
        // The object stays inactive until the database and the builder are set, so the manager
        // does not come to life with its fields empty.
        go->SetActive(false);
        auto* manager = go->AddComponent<LevelManager>();
        manager->database = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        manager->levelBuilder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
        go->SetActive(true);
        if (withStation) {
            engine::GameObject* station = engine::GameObject::Create("Station");
            // Never switched on. The stencil shader lines are expected all the same, so the report
            // has to look at inactive objects too.
            station->SetActive(false);
            station->AddComponent<StationManager>();
        }
        // Gives the manager a frame to start in before the report reads its state.
        Frames(1);
    }

    // Usable only between Load and TearDown, while the temporary folder exists.
    const fs::path& Folder() const { return temp_->Path(); }

    std::optional<testing_support::TempFolder> temp_;
};

TEST_F(BrokenShippedSet, EachBrokenSetNamesItsProblemsAndNoIdsOrPaths) {
    for (const BrokenSet& set : kBrokenSets) {
        SCOPED_TRACE(set.what);
        // Pairs with the SetUp the framework has already made, so each row gets a new engine,
        // empty preferences and its own folder.
        TearDown();
        SetUp();
        Load(set);
        // An ASSERT that fails inside Load returns from Load alone, so the test has to stop
        // itself.
        if (HasFatalFailure()) return;
        GameScene(set.station);
        const BuildDiagnostics::ReportText report = BuildDiagnostics::BuildReport("scene 'Game' loaded");
        for (const auto& [line, isProblem] : set.lines) {
            EXPECT_TRUE(HasLine(report.all, line)) << line << "\n--- report:\n" << report.all;
            // An exact comparison, so a healthy line that turns up among the problems fails as
            // surely as a problem that is left out.
            EXPECT_EQ(HasLine(report.failed, line), isProblem) << line;
        }
        for (const char* text : set.absent) EXPECT_EQ(report.all.find(text), std::string::npos) << text << "\n" << report.all;
        // Checked for every set, as broken content must not open a path for the planted values
        // that intact content keeps closed.
        for (const char* secret : kSecrets) {
            EXPECT_EQ(report.all.find(secret), std::string::npos) << secret << " in\n" << report.all;
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
