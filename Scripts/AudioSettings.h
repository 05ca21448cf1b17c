#pragma once
// The sounds of the game and the 3D settings of the pooled one-shot sources.
#include "engine/audio/AnimationCurve.h"
#include "engine/core/Asset.h"

namespace engine {
class AudioClip;
}

namespace Velmor::Quenderholt {

class AudioSettings : public engine::Asset {
public:
    AudioSettings();

    // The most one-shot sources the pool may have: each is a source of the sound device, and a few dozen
    // already serve the quickest runs of pickups.
    static constexpr int MaxPoolSize = 64;

    // Audio Controller Pool Settings
    int audioSourcesPoolSize = 8;  // 0 to MaxPoolSize
    // 3D Audio Settings
    float maxDistance = 30.0f;
    float spread = 180.0f;  // degrees, 0..360
    engine::AnimationCurve rolloffCurve{{{0.0f, 1.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f, 0.0f}}};
    // UI Clips
    engine::AudioClip* UIClick01 = nullptr;
    engine::AudioClip* UIClick02 = nullptr;
    engine::AudioClip* UITimer = nullptr;
    // Gameplay Clips
    engine::AudioClip* TrainWin = nullptr;
    engine::AudioClip* TrainCrash = nullptr;
    engine::AudioClip* TrainMoving = nullptr;
    engine::AudioClip* TrainStop = nullptr;
    engine::AudioClip* CoinFill = nullptr;
    engine::AudioClip* PassengersFill = nullptr;

    void Fields(engine::FieldVisitor& v) override;
    // What the editor does after a field is edited.
    void OnValidate();
};

}  // namespace Velmor::Quenderholt
