// The shipped game, started from its loading scene, with one data file damaged at a time: each damage is an
// error that names the file and what is wrong, the player sees a message where nothing can be played, and
// no line is logged again and again while the game runs on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameMessage.h"
#include "SaveController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"
#include "support/OfflinePlatform.h"
#include "support/TempFolder.h"

namespace Velmor::Quenderholt {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}
void WriteJson(const fs::path& file, const Json& value) { std::ofstream(file) << value.dump(1); }

// Edits one field of a copied file.
std::function<void(const fs::path&)> Set(const char* file, const char* field, Json value) {
    return [=](const fs::path& folder) {
        Json json = ReadJson(folder / file);
        json[field] = value;
        WriteJson(folder / file, json);
    };
}

struct BadData {
    const char* what;
    std::function<void(const fs::path& folder)> damage;
    const char* error;    // the one error line that contains this text
    const char* overlay;  // the second line of the message the player sees; null: no message
};

const BadData kBadData[] = {
    {"a level with only its type and name",
     [](const fs::path& folder) { WriteJson(folder / "levels/Level_01.json", {{"type", "LevelData"}, {"name", "Level_01"}}); },
     "Level 'Level_01' (levels/Level_01.json) has no train: it names no levelTrain", nullptr},
    {"a level whose trainIndex is -1", Set("levels/Level_01.json", "trainIndex", -1),
     "Level 'Level_01' (levels/Level_01.json) has no train: its trainIndex is -1", nullptr},
    {"a negative grid size", Set("levels/Level_01.json", "gridSizeX", -3),
     "Level 0 (levels/Level_01.json) cannot be built: grid size -3 x 13 has a side below 1", nullptr},
    {"a grid size of 100,000", Set("levels/Level_01.json", "gridSizeY", 100000),
     "Level 0 (levels/Level_01.json) cannot be built: grid size 11 x 100000 is larger than 256 x 256", nullptr},
    {"an empty level list", Set("data/LevelDatabase.json", "allLevels", Json::array()),
     "data/LevelDatabase.json: allLevels is empty; there is no level to play.", "Its list of levels is empty."},
    {"a game scene without objects", Set("scenes/Game.json", "objects", Json::array()),
     "scenes/Game.json: the game scene (build index 1) has no objects to load",
     "Its game scene (build index 1) is empty."},
};

class BadGameData : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        InstallOfflinePlatform();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        RemoveOfflinePlatform();
        temp_.reset();
    }
    // The shipped assets copied aside, damaged, and loaded; the internet check is off, as the test has none.
    void Load(const BadData& data) {
        temp_.emplace();
        const fs::path& folder = temp_->Path();
        fs::copy(QH_ASSETS_DIR, folder, fs::copy_options::recursive);
        Set("data/GameSettings.json", "requireNetworkToPlay", false)(folder);
        data.damage(folder);
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR), 0);
        engine::AssetDatabase::LoadDirectory(folder);
    }
    std::optional<testing_support::TempFolder> temp_;
};

TEST_F(BadGameData, EachDamageIsOneErrorNamingTheFileAndNoLineRepeatsEveryFrame) {
    for (const BadData& data : kBadData) {
        SCOPED_TRACE(data.what);
        TearDown();
        SetUp();
        engine::LogCapture log;
        Load(data);
        if (HasFatalFailure()) return;
        Engine().Start(0);
        RunFor(8.0);  // the loading scene (about 3 s), then the game scene for 5 s

        EXPECT_EQ(log.CountContaining(data.error), 1);
        std::map<std::string, int> repeats;
        for (const auto& line : log.Lines()) ++repeats[line.text];
        // Some services start more than once across a run; a line of every frame would count in hundreds.
        for (const auto& [text, count] : repeats) EXPECT_LE(count, 10) << "logged again and again: " << text;

        GameMessage* message = GameMessage::Instance();
        const bool shown = message && message->messagePanel && message->messagePanel->ActiveInHierarchy();
        EXPECT_EQ(shown, data.overlay != nullptr);
        if (data.overlay && shown) {
            EXPECT_EQ(message->messageText01->text, "Could not load the game");
            EXPECT_NE(message->messageText02->text.find(data.overlay), std::string::npos) << message->messageText02->text;
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
