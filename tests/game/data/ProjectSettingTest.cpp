// ProjectSetting: the lazily found instance and the catalogue look-ups over the loaded elements.
#include <gtest/gtest.h>

#include <string>

#include "ProjectSetting.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {
namespace {

int Load(const std::string& json, const std::string& path) { return engine::AssetDatabase::LoadJson(json, path); }

// The name is pasted into the JSON without escaping, so it must not contain quotes or backslashes.
int LoadSetting(const std::string& name, const std::string& path) {
    return Load(R"({ "type": "ProjectSetting", "name": ")" + name + R"(" })", path);
}

// The category is written as the enum's number, so the loader has to read it back as a number, not
// as a name.
int LoadElement(const std::string& name, ElementCategory category, const std::string& path) {
    return Load(R"({ "type": "LevelElement", "name": ")" + name + R"(", "category": )" +
                    std::to_string(static_cast<int>(category)) + " }",
                path);
}

// Instance searches the shared asset database, so an asset left behind by one test would be found
// by the next. Clearing on both sides keeps the tests independent of their order.
class ProjectSettingTest : public ::testing::Test {
protected:
    void SetUp() override { engine::AssetDatabase::Clear(); }
    void TearDown() override { engine::AssetDatabase::Clear(); }
};

TEST_F(ProjectSettingTest, InstanceIsSearchedAgainUntilFound) {
    // This early miss matters: if the null were cached, the search after the next load would still
    // come back empty.
    EXPECT_EQ(ProjectSetting::Instance(), nullptr);

    ASSERT_EQ(LoadSetting("Late Settings", "settings/late.json"), 0);
    ProjectSetting* found = ProjectSetting::Instance();
    ASSERT_NE(found, nullptr);
    // The asset's name differs from its type name, which shows that the search goes by type.
    EXPECT_EQ(found->Name(), "Late Settings");

    // Cached: a second asset loaded later does not replace it.
    ASSERT_EQ(LoadSetting("ProjectSetting", "settings/named.json"), 0);
    // The pointers are compared, not the names. Even an asset named exactly like the type does not
    // displace the one found first.
    EXPECT_EQ(ProjectSetting::Instance(), found);
}

TEST_F(ProjectSettingTest, InstanceForgetsAnAssetThatIsGone) {
    ASSERT_EQ(LoadSetting("ProjectSetting", "settings/a.json"), 0);
    ASSERT_NE(ProjectSetting::Instance(), nullptr);

    engine::AssetDatabase::Clear();
    // The cached pointer must not outlive its asset. After the Clear the answer is null again, and
    // the next asset loaded is picked up as if nothing had been found before.
    EXPECT_EQ(ProjectSetting::Instance(), nullptr);

    ASSERT_EQ(LoadSetting("Replacement", "settings/b.json"), 0);
    ASSERT_NE(ProjectSetting::Instance(), nullptr);
    EXPECT_EQ(ProjectSetting::Instance()->Name(), "Replacement");
}

TEST_F(ProjectSettingTest, AMissingAssetIsOneErrorUntilOneIsFound) {
    // Found once first, so that what earlier tests read leaves no trace here.
    ASSERT_EQ(LoadSetting("ProjectSetting", "settings/a.json"), 0);
    ASSERT_NE(ProjectSetting::Instance(), nullptr);
    engine::AssetDatabase::Clear();

    // Created after the Clear, so the counts cover only messages logged from here on.
    engine::LogCapture log;
    for (int read = 0; read < 3; ++read) EXPECT_EQ(ProjectSetting::Instance(), nullptr);
    // Three failed reads give one error. This line counts errors of any text and the next one
    // checks the wording, so together they rule out a second, different error.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining("[ProjectSetting] No ProjectSetting asset is loaded"), 1);

    // Found again, then lost again: the loss is told again.
    ASSERT_EQ(LoadSetting("ProjectSetting", "settings/b.json"), 0);
    ASSERT_NE(ProjectSetting::Instance(), nullptr);
    engine::AssetDatabase::Clear();
    EXPECT_EQ(ProjectSetting::Instance(), nullptr);
    // The capture has been running all along, so 2 is the total: one error for the three reads
    // above and one for this new loss. Finding an asset in between is what allows the message
    // again.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
}

TEST_F(ProjectSettingTest, LoadsAuthoredFieldsOverDefaults) {
    ASSERT_EQ(Load(R"({ "type": "ProjectSetting", "name": "ProjectSetting", "autoLoadInitializer": false,
                        "adDummyMainColor": [1, 0, 0, 1], "GameSceneName": "Play" })",
                   "settings/project.json"),
              0);
    ProjectSetting* setting = ProjectSetting::Instance();
    ASSERT_NE(setting, nullptr);
    EXPECT_FALSE(setting->autoLoadInitializer);
    EXPECT_EQ(setting->adDummyMainColor, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(setting->GameSceneName, "Play");
    // This field and the next are missing from the JSON, so they must keep the defaults of the
    // class rather than turn to zero.
    EXPECT_EQ(setting->adDummyBackgroundColor, engine::Color(0.25f, 0.25f, 0.4f, 1));
    EXPECT_FLOAT_EQ(setting->minimumLoadingTime, 2.5f);
}

class ProjectSettingLookups : public ProjectSettingTest {
protected:
    // The base SetUp runs first because it clears the database; called later, it would remove the
    // assets loaded here.
    void SetUp() override {
        ProjectSettingTest::SetUp();
        ASSERT_EQ(LoadSetting("ProjectSetting", "a_settings.json"), 0);
        // Loaded, and named, in listing order.
        ASSERT_EQ(LoadElement("Sea", ElementCategory::Environment, "elements/01_sea.json"), 0);
        // Two Train elements are loaded so that the look-up has a choice to make; with one, the
        // test could not tell the first from the last.
        ASSERT_EQ(LoadElement("Loco_Classic", ElementCategory::Train, "elements/02_loco_classic.json"), 0);
        ASSERT_EQ(LoadElement("Loco_Steam", ElementCategory::Train, "elements/03_loco_steam.json"), 0);
        ASSERT_EQ(LoadElement("Wagon_Skins", ElementCategory::Wagon, "elements/04_wagons.json"), 0);
        ASSERT_EQ(LoadElement("Rock", ElementCategory::Environment, "elements/05_rock.json"), 0);
        ASSERT_EQ(LoadElement("Passenger_Models", ElementCategory::Passengers, "elements/06_passengers.json"), 0);
        setting_ = ProjectSetting::Instance();
        ASSERT_NE(setting_, nullptr);
    }
    // Borrowed from the asset database, and valid only until TearDown clears it.
    ProjectSetting* setting_ = nullptr;
};

TEST_F(ProjectSettingLookups, CatalogueIsTheFirstElementOfItsCategory) {
    // Each look-up is asserted non-null before its name is read, so a missing catalogue fails the
    // test instead of crashing it.
    ASSERT_NE(setting_->GetTrainSkinData(), nullptr);
    EXPECT_EQ(setting_->GetTrainSkinData()->Name(), "Loco_Classic");
    ASSERT_NE(setting_->GetWagonSkinData(), nullptr);
    EXPECT_EQ(setting_->GetWagonSkinData()->Name(), "Wagon_Skins");
    ASSERT_NE(setting_->GetPassengerData(), nullptr);
    EXPECT_EQ(setting_->GetPassengerData()->Name(), "Passenger_Models");
}

TEST_F(ProjectSettingLookups, NameSearchIsExact) {
    struct Case {
        const char* query;
        const char* found;  // null: nothing
    };
    // The misses cover a change of case, a prefix, a trailing space and an empty query. The last
    // query names an asset that is loaded but is not a LevelElement, so the search must not reach
    // beyond elements.
    for (const Case& c : {Case{"Sea", "Sea"}, Case{"Rock", "Rock"}, Case{"sea", nullptr}, Case{"Se", nullptr},
                          Case{"Sea ", nullptr}, Case{"", nullptr}, Case{"ProjectSetting", nullptr}}) {
        SCOPED_TRACE(std::string("query '") + c.query + "'");
        LevelElement* element = setting_->FindElementByName(c.query);
        if (c.found) {
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->Name(), c.found);
        } else {
            EXPECT_EQ(element, nullptr);
        }
    }
}

// Uses the plain fixture, not ProjectSettingLookups, so the setting is the only asset loaded and
// each look-up has to answer null.
TEST_F(ProjectSettingTest, LookupsAnswerNoneWithoutElements) {
    ASSERT_EQ(LoadSetting("ProjectSetting", "settings.json"), 0);
    ProjectSetting* setting = ProjectSetting::Instance();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->GetTrainSkinData(), nullptr);
    EXPECT_EQ(setting->GetWagonSkinData(), nullptr);
    EXPECT_EQ(setting->GetPassengerData(), nullptr);
    EXPECT_EQ(setting->FindElementByName("Sea"), nullptr);
}

}  // namespace
}  // namespace Velmor::Quenderholt
