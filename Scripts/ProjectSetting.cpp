#include "ProjectSetting.h"

#include "engine/assets/AssetDatabase.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(ProjectSetting);

engine::Ref<ProjectSetting> ProjectSetting::instance_;

ProjectSetting::ProjectSetting() { SetName("Project Setting"); }

void ProjectSetting::Fields(engine::FieldVisitor& v) {
    v("dataFolder", dataFolder);
    v("scenesFolder", scenesFolder);
    v("GameSceneName", GameSceneName);
    v("minimumLoadingTime", minimumLoadingTime);
    v("autoLoadInitializer", autoLoadInitializer);
    v("adDummyBackgroundColor", adDummyBackgroundColor);
    v("adDummyMainColor", adDummyMainColor);
    v("enableVelmorPromotions", enableVelmorPromotions);
}

ProjectSetting* ProjectSetting::Instance() {
    if (!instance_) {
        ProjectSetting* found = engine::AssetDatabase::FindFirst<ProjectSetting>();
        if (!found) found = engine::AssetDatabase::Load<ProjectSetting>("ProjectSetting");
        instance_ = found;
    }
    return instance_.Get();
}

LevelElement* ProjectSetting::GetTrainSkinData() const { return FindSkinElementByCategory(ElementCategory::Train); }

LevelElement* ProjectSetting::GetWagonSkinData() const { return FindSkinElementByCategory(ElementCategory::Wagon); }

LevelElement* ProjectSetting::GetPassengerData() const {
    return FindSkinElementByCategory(ElementCategory::Passengers);
}

LevelElement* ProjectSetting::FindSkinElementByCategory(ElementCategory targetCategory) const {
    for (LevelElement* element : engine::AssetDatabase::FindAll<LevelElement>()) {
        if (element->category == targetCategory) return element;
    }
    return nullptr;
}

LevelElement* ProjectSetting::FindElementByName(std::string_view exactName) const {
    for (LevelElement* element : engine::AssetDatabase::FindAll<LevelElement>()) {
        if (element->Name() == exactName) return element;
    }
    return nullptr;
}

}  // namespace Velmor::Quenderholt
