#pragma once
// The game-wide tuning asset: train speeds, swipe threshold, indicator arrows, skin economy, save timing and
// key prefix, frame rate and screen sleep, and the network check with its message texts.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"

namespace engine {
class Sprite;
}

namespace Velmor::Quenderholt {

class GameSetting : public engine::Asset {
public:
    // The value is the frame rate itself.
    enum class FrameRateOption { Rate30 = 30, Rate60 = 60, Rate90 = 90, Rate120 = 120 };

    // Ranges a loaded asset is kept within (with a warning naming the file and field), comfortably around
    // every value the game was tuned with: beyond them a number only costs memory, time or overflowing sums.
    static constexpr float MinTopSpeed = 1.0f, MaxTopSpeed = 20.0f;
    static constexpr float MaxAcceleration = 100.0f;
    static constexpr float MaxSwipeDistance = 2000.0f;  // pixels
    static constexpr float MaxArrowMoveSpeed = 100.0f, MaxArrowBounceDistance = 10.0f;
    static constexpr int MaxCoins = 100000000, MaxPrice = 1000000;
    static constexpr float MaxAutoSaveDelay = 600.0f;
    static constexpr float MinNetworkCheckInterval = 0.1f, MaxNetworkCheckInterval = 600.0f;
    // The HTTP client refuses a time-out of more than about 24 days; a probe longer than a minute helps nobody.
    static constexpr int MinPingTimeoutSeconds = 1, MaxPingTimeoutSeconds = 60;

    GameSetting();

    // Gameplay
    float topSpeed = 10.0f;  // kept within [MinTopSpeed, MaxTopSpeed] by OnValidate and the loader
    float accelerationIncrement = 1.0f;
    float minSwipeDistance = 45.0f;
    float arrowMoveSpeed = 3.0f;
    float arrowBounceDistance = 0.5f;
    // Economy Settings
    int startingCoins = 1000;
    int baseUnlockPrice = 250;
    int priceIncrement = 250;
    // Save Controller
    float autoSaveDelay = 0.0f;
    bool cleanSaveStart = false;
    std::string webGLPrefix = "Quenderholt_";
    // Screen Settings
    bool setFrameRateAutomatically = true;
    FrameRateOption defaultFrameRate = FrameRateOption::Rate60;
    FrameRateOption batterySaveFrameRate = FrameRateOption::Rate30;
    int sleepTimeout = -1;
    // Network Check
    bool requireNetworkToPlay = true;
    float networkCheckInterval = 3.0f;
    std::string pingUrl = "https://connectivitycheck.gstatic.com/generate_204";
    int pingTimeoutSeconds = 2;
    engine::Sprite* networkIcon = nullptr;
    // Not authored: these two keep their defaults.
    std::string networkText01 = "No Internet Connection";
    std::string networkText02 = "Please check your internet connection and try again";

    void Fields(engine::FieldVisitor& v) override;
    // What the editor does after a field is edited.
    void OnValidate();

    // The cached asset; else the first loaded GameSetting, else the one named "Game Settings". Null when
    // there is none (the next call searches again).
    static GameSetting* Instance();

private:
    static engine::Ref<GameSetting> instance_;
};

}  // namespace Velmor::Quenderholt
