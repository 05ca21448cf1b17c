/*
 * Turns component calls into requests to AudioSystem, which owns the voices; a source holds only
 * settings and the curve that maps distance to gain. Listeners enter a shared list when enabled
 * and leave it when disabled, and the earliest live entry is the one heard from. Global pause is
 * stored here and also pushed to AudioSystem at once, while global volume is only stored and takes
 * effect when gains are next computed.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource);
ENGINE_REGISTER_COMPONENT(AudioListener);

void AudioSource::Fields(FieldVisitor& v) {
    v("clip", clip);
    v("volume", volume);
    v("pitch", pitch);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("mute", mute);
    v("spatialBlend", spatialBlend);
    v("minDistance", minDistance);
    v("maxDistance", maxDistance);
    v("spread", spread);
    v("rolloffMode", rolloffMode);
    v("customRolloffCurve", customRolloffCurve);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

// Ends one-shots as well as the clip, so enabling again does not resume anything; OnEnable can
// only start the clip afresh.
void AudioSource::OnDisable() { AudioSystem::Stop(*this); }

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("[AudioSource] '{}': Play without a clip; nothing plays", SafeForLog(Name()));
        return;
    }
    AudioSystem::Play(*this, *clip, false, 1.0f);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("[AudioSource] '{}': PlayOneShot without a clip; nothing plays", SafeForLog(Name()));
        return;
    }
    AudioSystem::Play(*this, *oneShot, true, volumeScale);
}

void AudioSource::Stop() { AudioSystem::Stop(*this); }
void AudioSource::Pause() { AudioSystem::SetPaused(*this, true); }
void AudioSource::UnPause() { AudioSystem::SetPaused(*this, false); }
bool AudioSource::isPlaying() const { return AudioSystem::IsPlaying(*this); }

float AudioSource::Attenuation(float distance) const {
    // The limits are forced into 0 <= nearest <= farthest, which std::clamp needs: a maxDistance
    // below minDistance is raised to it.
    float nearest = std::max(0.0f, minDistance);
    float farthest = std::max(nearest, maxDistance);
    // Past maxDistance the logarithmic gain stops falling rather than reaching zero: with limits 1
    // and 500 it stays at 1/500 = 0.002.
    float d = std::clamp(distance, 0.0f, farthest);
    switch (rolloffMode) {
        case AudioRolloffMode::Custom: return std::clamp(customRolloffCurve.Evaluate(d), 0.0f, 1.0f);
        case AudioRolloffMode::Linear:
            // Equal limits would divide by zero below, so the ramp becomes a step.
            if (farthest <= nearest) return d < farthest ? 1.0f : 0.0f;
            // With limits 10 and 50, distance 20 gives 1 - 10/40 = 0.75.
            return 1.0f - std::clamp((d - nearest) / (farthest - nearest), 0.0f, 1.0f);
        case AudioRolloffMode::Logarithmic:
            // Also catches distance 0 with minDistance 0, which would otherwise divide 0 by 0.
            if (d <= nearest) return 1.0f;
            return nearest / d;
    }
    return 1.0f;
}

// ---- listener ----

namespace {
struct ListenerState {
    std::vector<Ref<AudioListener>> enabled;
    bool paused = false;
    float volume = 1.0f;
};
ListenerState& Listeners() {
    static ListenerState state;
    return state;
}
}  // namespace

void AudioListener::OnEnable() { Listeners().enabled.push_back(Ref<AudioListener>(this)); }

void AudioListener::OnDisable() {
    // Dead references are swept out along with this listener.
    std::erase_if(Listeners().enabled, [this](const Ref<AudioListener>& r) { return !r || r.Get() == this; });
}

AudioListener* AudioListener::Active() {
    for (const auto& listener : Listeners().enabled) {
        if (listener) return listener.Get();
    }
    return nullptr;
}

void AudioListener::SetPause(bool paused) {
    Listeners().paused = paused;
    AudioSystem::ApplyListenerPause(paused);
}

bool AudioListener::IsPaused() { return Listeners().paused; }
void AudioListener::SetVolume(float volume) { Listeners().volume = std::clamp(volume, 0.0f, 1.0f); }
float AudioListener::Volume() { return Listeners().volume; }

}  // namespace engine
