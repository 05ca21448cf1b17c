/*
 * Gives callers one shared settings asset and finds catalogue elements among the loaded assets.
 * The settings are held in a static handle that is filled on first use and searched for again
 * while it is null. The element lookups keep no such cache: each call scans the loaded
 * LevelElement assets and returns null when none matches, so callers must check the result.
 */
#include "ProjectSetting.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(ProjectSetting);

engine::Ref<ProjectSetting> ProjectSetting::instance_;
bool ProjectSetting::missingReported_ = false;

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
        // An asset already loaded wins whatever its name; loading by the fixed name is tried only
        // when there is none.
        ProjectSetting* found = engine::AssetDatabase::FindFirst<ProjectSetting>();
        if (!found) found = engine::AssetDatabase::Load<ProjectSetting>("ProjectSetting");
        instance_ = found;
        // Every caller reads this on its own, often each build: say once that it is missing, not each time.
        if (found) {
            // Cleared on success, so if the asset is lost later, that loss is reported once again.
            missingReported_ = false;
        } else if (!missingReported_) {
            missingReported_ = true;
            engine::Log::Error(
                "[ProjectSetting] No ProjectSetting asset is loaded (a data asset named \"ProjectSetting\"): the sea "
                "and rocks props and the skin and passenger catalogues cannot be found.");
        }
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
        // The first match in the order FindAll returns wins; further elements of the same category
        // are ignored.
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
