#pragma once
// A sound emitter on a game object: plays a clip (looping or once), layers one-shots, in 2D or 3D.
// spatialBlend 0 is plain 2D (no panning, no distance); 1 is fully 3D; between, both are mixed.
// Distance attenuation follows rolloffMode between minDistance and maxDistance; Custom reads
// customRolloffCurve, volume by distance in world units.
#include "engine/audio/AnimationCurve.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource final : public Component {
public:
    AudioClip* clip = nullptr;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;  // 0 (2D) .. 1 (3D)
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float spread = 0.0f;  // degrees 0..360: how much the 3D part is spread around the listener
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    AnimationCurve customRolloffCurve = AnimationCurve::Linear(0, 1, 1, 0);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Plays `clip` from its start (restarting it when it plays).
    void Play();
    // Plays `oneShot` once on top of whatever this source plays; volume and 3D settings are the source's.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // The clip or a one-shot is playing (also while the listener's global pause holds it).
    bool isPlaying() const;

    // The gain distance gives this source at `distance` (its volume and spatial blend aside).
    float Attenuation(float distance) const;
};

// Where the game hears from. The first enabled listener counts; with none, the world origin facing +Z.
// The global pause and volume are static, as on every platform the game ships on.
class AudioListener final : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    static AudioListener* Active();
    static void SetPause(bool paused);
    static bool IsPaused();
    static void SetVolume(float volume);  // 0..1, over every sound
    static float Volume();
};

}  // namespace engine
