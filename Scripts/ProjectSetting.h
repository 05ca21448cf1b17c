#pragma once
// Project-wide settings: where the shared catalogue elements are (locomotive skins, wagon skins, passenger
// models), elements by exact name, the start-up redirect switch and the test-ad colours.
#include <string>
#include <string_view>

#include "LevelElement.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class ProjectSetting : public engine::Asset {
public:
    ProjectSetting();

    // Path
    std::string dataFolder = "Assets/Quenderholt/Data";
    std::string scenesFolder = "Assets/Quenderholt/Scenes";
    // Initializer
    std::string GameSceneName = "Game";
    float minimumLoadingTime = 2.5f;
    bool autoLoadInitializer = true;
    // Ads
    engine::Color adDummyBackgroundColor{0.25f, 0.25f, 0.4f, 1.0f};
    engine::Color adDummyMainColor{0.15f, 0.35f, 0.85f, 1.0f};
    // Promotions
    bool enableVelmorPromotions = true;

    void Fields(engine::FieldVisitor& v) override;

    // The first loaded ProjectSetting, else the one named "ProjectSetting"; null when neither exists, in
    // which case the next read searches again. The first read that finds none logs an error.
    static ProjectSetting* Instance();

    LevelElement* GetTrainSkinData() const;
    LevelElement* GetWagonSkinData() const;
    LevelElement* GetPassengerData() const;
    // The first loaded element with exactly this asset name (case-sensitive).
    LevelElement* FindElementByName(std::string_view exactName) const;

private:
    LevelElement* FindSkinElementByCategory(ElementCategory targetCategory) const;

    // A handle rather than a pointer: it goes null when the asset database forgets the asset.
    static engine::Ref<ProjectSetting> instance_;
    static bool missingReported_;
};

}  // namespace Velmor::Quenderholt
