/*
 * Registers the settings asset type, exposes its tuning fields by name, and finds the shared
 * instance. Instance keeps its find in a static reference, so the asset database is asked only
 * while that reference is empty.
 */
#include "GameSetting.h"

#include <algorithm>

#include "engine/assets/AssetDatabase.h"
#include "engine/ui/Image.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(GameSetting);

engine::Ref<GameSetting> GameSetting::instance_;

GameSetting::GameSetting() { SetName("Game Settings"); }

// The string is the key a field is visited under, so renaming one separates the field from values
// stored under the old key.
void GameSetting::Fields(engine::FieldVisitor& v) {
    v("topSpeed", topSpeed);
    v("accelerationIncrement", accelerationIncrement);
    v("minSwipeDistance", minSwipeDistance);
    v("arrowMoveSpeed", arrowMoveSpeed);
    v("arrowBounceDistance", arrowBounceDistance);
    v("startingCoins", startingCoins);
    v("baseUnlockPrice", baseUnlockPrice);
    v("priceIncrement", priceIncrement);
    v("autoSaveDelay", autoSaveDelay);
    v("cleanSaveStart", cleanSaveStart);
    v("webGLPrefix", webGLPrefix);
    v("setFrameRateAutomatically", setFrameRateAutomatically);
    v("defaultFrameRate", defaultFrameRate);
    v("batterySaveFrameRate", batterySaveFrameRate);
    v("sleepTimeout", sleepTimeout);
    v("requireNetworkToPlay", requireNetworkToPlay);
    v("networkCheckInterval", networkCheckInterval);
    v("pingUrl", pingUrl);
    v("pingTimeoutSeconds", pingTimeoutSeconds);
    v("networkIcon", networkIcon);
}

// A top speed of 0 becomes 1 and one of 35 becomes 20. The other fields pass unchecked.
void GameSetting::OnValidate() { topSpeed = std::clamp(topSpeed, 1.0f, 20.0f); }

GameSetting* GameSetting::Instance() {
    if (!instance_) {
        GameSetting* found = engine::AssetDatabase::FindFirst<GameSetting>();
        if (!found) found = engine::AssetDatabase::Load<GameSetting>("Game Settings");
        instance_ = found;
    }
    return instance_.Get();
}

}  // namespace Velmor::Quenderholt
