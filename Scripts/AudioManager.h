#pragma once
// Every sound of the game: one-shots on a pool of sources (2D, or lightly spatialised 3D), the train's
// moving loop and the countdown tick. Persistent; created before the first scene. The saved sound switch
// gates every new sound; train sounds stay silent for a moment after start-up and every level load.
#include <vector>

#include "AudioSettings.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Velmor::Quenderholt {

class AudioManager : public engine::Component {
public:
    // Master Audio Settings; found at creation when empty.
    AudioSettings* audioSettings = nullptr;
    float startupSilenceDuration = 1.5f;  // game seconds

    static AudioManager* Instance() { return instance_.Get(); }
    // The saved sound switch.
    static bool IsSoundEnabled();
    static void SetIsSoundEnabled(bool enabled);

    void PlayUIClick01();
    void PlayUIClick02();
    void PlayButton();
    void PlayWin();
    void PlayCrash(const engine::Vector3& position);
    void PlayTrainStop(const engine::Vector3& position);
    void PlayStopperClick(const engine::Vector3& position);
    void PlayPassengersFill(const engine::Vector3& position);
    void PlayPassengerPickup(const engine::Vector3& position);
    void PlayCoinFill(const engine::Vector3& position);
    void StartTrainMovingSound();
    void StopTrainMovingSound();
    void StartUITimerSound();
    void StopUITimerSound();

    void Play2D(engine::AudioClip* clip, float volume);
    void Play3D(engine::AudioClip* clip, const engine::Vector3& position, float volume);

    // Runs once before the first scene loads: creates the persistent manager when there is none.
    static void AutoInitialize();

    // The pooled sources in pick order, and the two loops (tests, diagnostics).
    std::vector<engine::AudioSource*> Pool() const;
    engine::AudioSource* TrainMovingSource() const;
    engine::AudioSource* TimerSource() const;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void BuildSources();
    bool CanPlay(const engine::AudioClip* clip) const;
    bool InSilenceWindow() const;
    engine::AudioSource* PickPoolSource() const;
    void OnLevelLoaded(int levelIndex, bool isGoldRail);

    float silenceUntilTime = 0.0f;
    engine::NonCopied<std::vector<engine::Ref<engine::AudioSource>>> audioPool;
    engine::NonCopied<engine::Ref<engine::AudioSource>> bgmSource;
    engine::NonCopied<engine::Ref<engine::AudioSource>> timerSource;
    engine::NonCopied<engine::EventToken> levelLoadedToken_;

    static engine::Ref<AudioManager> instance_;
};

}  // namespace Velmor::Quenderholt
