/*
 * Gives each authored tuning value its name and range for loading, and hands callers one shared
 * asset through a cached lookup. Fields carries values between a visitor and the members, while
 * Instance keeps what it finds in instance_ until that reference goes empty.
 */
#include "GameSetting.h"

#include <algorithm>

#include "engine/assets/AssetDatabase.h"
#include "engine/ui/Image.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(GameSetting);

engine::Ref<GameSetting> GameSetting::instance_;

// The same text Instance falls back to when it loads by name.
GameSetting::GameSetting() { SetName("Game Settings"); }

// Bounded passes the limits along with the value, so a topSpeed of 35 is brought down to 20.
// Fields visited without Bounded, such as sleepTimeout, have no range here.
void GameSetting::Fields(engine::FieldVisitor& v) {
    v.Bounded("topSpeed", topSpeed, MinTopSpeed, MaxTopSpeed);
    v.Bounded("accelerationIncrement", accelerationIncrement, 0.0f, MaxAcceleration);
    v.Bounded("minSwipeDistance", minSwipeDistance, 0.0f, MaxSwipeDistance);
    v.Bounded("arrowMoveSpeed", arrowMoveSpeed, 0.0f, MaxArrowMoveSpeed);
    v.Bounded("arrowBounceDistance", arrowBounceDistance, 0.0f, MaxArrowBounceDistance);
    v.Bounded("startingCoins", startingCoins, 0, MaxCoins);
    v.Bounded("baseUnlockPrice", baseUnlockPrice, 0, MaxPrice);
    v.Bounded("priceIncrement", priceIncrement, 0, MaxPrice);
    v.Bounded("autoSaveDelay", autoSaveDelay, 0.0f, MaxAutoSaveDelay);
    v("cleanSaveStart", cleanSaveStart);
    v("webGLPrefix", webGLPrefix);
    v("setFrameRateAutomatically", setFrameRateAutomatically);
    v("defaultFrameRate", defaultFrameRate);
    v("batterySaveFrameRate", batterySaveFrameRate);
    v("sleepTimeout", sleepTimeout);
    v("requireNetworkToPlay", requireNetworkToPlay);
    v.Bounded("networkCheckInterval", networkCheckInterval, MinNetworkCheckInterval, MaxNetworkCheckInterval);
    v("pingUrl", pingUrl);
    v.Bounded("pingTimeoutSeconds", pingTimeoutSeconds, MinPingTimeoutSeconds, MaxPingTimeoutSeconds);
    v("networkIcon", networkIcon);
}

// Repeats the range for topSpeed alone: 0.2 becomes 1. The other limits are not checked on this
// path.
void GameSetting::OnValidate() { topSpeed = std::clamp(topSpeed, MinTopSpeed, MaxTopSpeed); }

GameSetting* GameSetting::Instance() {
    if (!instance_) {
        GameSetting* found = engine::AssetDatabase::FindFirst<GameSetting>();
        if (!found) found = engine::AssetDatabase::Load<GameSetting>("Game Settings");
        instance_ = found;
    }
    return instance_.Get();
}

}  // namespace Velmor::Quenderholt
