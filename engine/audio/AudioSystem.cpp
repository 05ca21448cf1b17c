/*
 * Maps sounds onto a fixed pool of OpenAL sources. Play takes a voice, attaches the clip's cached
 * buffer, applies the settings and starts it; Update then reapplies the owner's settings each
 * frame and returns finished voices to the pool. Panning and attenuation are computed here, with
 * OpenAL's distance model switched off. Global pause and a source's own pause are tracked
 * separately, so lifting one does not lift the other. OpenAL objects belong to the current
 * context, so Close deletes them before the context goes.
 */
#include "engine/audio/AudioSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <limits>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// One OpenAL source, reused by many sounds. The owner is kept as a handle and resolved when
// needed, so a voice holds no pointer to a component that may be destroyed while it plays.
struct Voice {
    ALuint source = 0;
    bool busy = false;
    bool oneShot = false;
    bool pausedBySource = false;
    ObjectHandle owner;
    const AudioClip* clip = nullptr;
    float volumeScale = 1.0f;
    uint64_t started = 0;  // order of starting, to find the oldest
    // What the device was last told, so that a frame with nothing changed makes no device calls.
    struct Applied {
        // The starting gain, pitch and looping lie outside what is ever applied (gain is at least
        // 0, pitch at least 0.01, looping 0 or 1), so the first comparison fails and the value is
        // sent.
        float gain = -1.0f;
        float pitch = -1.0f;
        Vector3 position{0.0f};
        int looping = -1;
    } applied;
};

struct State {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    AudioOutput output = AudioOutput::None;
    bool attempted = false;   // an open was tried (successful or not)
    bool warned = false;
    std::vector<Voice> voices;
    // Keyed by the clip's address, so an entry has to be removed before that address can belong to
    // another clip; ForgetClip does this.
    std::map<const AudioClip*, ALuint> buffers;
    uint64_t startCounter = 0;
    bool listenerPaused = false;
};

State& S() {
    // Never destroyed: clips may be freed by other static destructors after this one would have run.
    static State* state = new State;
    return *state;
}

void WarnSilent(const char* reason) {
    State& s = S();
    if (s.warned) return;
    s.warned = true;
    Log::Warning("[Audio] no audio device ({}); the game runs silent", reason);
}

AudioSource* OwnerOf(const Voice& voice) { return dynamic_cast<AudioSource*>(Object::Resolve(voice.owner)); }

ALint StateOf(const Voice& voice) {
    // Stays in place if the query fails, which lets Update recycle the voice.
    ALint state = AL_STOPPED;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    return state;
}

void Release(Voice& voice) {
    // The stop comes first because OpenAL refuses to change the buffer of a playing or paused
    // source. Detaching matters too: a buffer still attached to a source cannot be deleted.
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    voice.busy = false;
    voice.pausedBySource = false;
    voice.owner = {};
    voice.clip = nullptr;
}

// Uploads a clip on first use and shares the buffer between voices. Zero means failure; it is not
// cached, so the next Play tries again.
ALuint BufferFor(const AudioClip& clip) {
    State& s = S();
    auto it = s.buffers.find(&clip);
    if (it != s.buffers.end()) return it->second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.Samples().data(), static_cast<ALsizei>(clip.Samples().size() * sizeof(int16_t)),
                 clip.Frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Warning("[Audio] clip '{}' could not be handed to the device", SafeForLog(clip.Name()));
        return 0;
    }
    s.buffers[&clip] = buffer;
    return buffer;
}

// The listener's pose, for turning world positions into listener space.
struct ListenerPose {
    Vector3 position{0.0f};
    Quaternion rotation = Math::Identity();
};

ListenerPose CurrentListener() {
    ListenerPose pose;
    if (AudioListener* listener = AudioListener::Active()) {
        pose.position = listener->transform()->Position();
        pose.rotation = listener->transform()->Rotation();
    }
    return pose;
}

// Gain and direction of one voice from its source's settings and where it stands.
void ApplySpatial(Voice& voice, const AudioSource& source, const ListenerPose& listener) {
    // Rotation keeps lengths, so the length of this listener-space offset is also the world
    // distance.
    Vector3 local = Math::Inverse(listener.rotation) * (source.transform()->Position() - listener.position);
    float distance = glm::length(local);
    float blend = Math::Clamp01(source.spatialBlend);
    float attenuation = source.Attenuation(distance);
    float gain = source.mute ? 0.0f : source.volume * voice.volumeScale;
    // Blends the undiminished 2D gain with the attenuated 3D gain: blend 0.5 and attenuation 0.2
    // give 0.5 + 0.1 = 0.6.
    gain *= (1.0f - blend) + blend * attenuation;
    gain *= AudioListener::Volume();
    gain = std::max(0.0f, gain);
    // OpenAL accepts only positive pitch, so zero and negative values play very slowly instead of
    // stopping or reversing.
    float pitch = std::clamp(source.pitch, 0.01f, 4.0f);
    Voice::Applied& applied = voice.applied;
    if (gain != applied.gain) alSourcef(voice.source, AL_GAIN, applied.gain = gain);
    if (pitch != applied.pitch) alSourcef(voice.source, AL_PITCH, applied.pitch = pitch);

    // Panning only: OpenAL's own distance model is off. Engine space looks down +Z, OpenAL's down -Z.
    float pan = blend * (1.0f - Math::Clamp(source.spread, 0.0f, 360.0f) / 360.0f);
    Vector3 front{0.0f, 0.0f, 1.0f};
    // A source at the listener's own position has no direction, and dividing by its distance would
    // fail.
    Vector3 direction = distance > 1e-4f ? local / distance : front;
    Vector3 mixed = Math::Normalized(front * (1.0f - pan) + direction * pan);
    // Straight behind with a pan of 0.5, the two halves cancel to zero length; the sound is then
    // placed in front.
    if (Math::SqrMagnitude(mixed) < 1e-6f) mixed = front;
    if (mixed != applied.position) {
        applied.position = mixed;
        alSource3f(voice.source, AL_POSITION, mixed.x, mixed.y, -mixed.z);
    }
}

void ApplyLooping(Voice& voice, bool looping) {
    if (voice.applied.looping == int(looping)) return;
    voice.applied.looping = looping;
    alSourcei(voice.source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

// Returns a voice that is not busy, taking one by force when the pool is full. Looping music is
// thus cut only when no one-shot is playing. Null means the pool is empty.
Voice* AcquireVoice() {
    State& s = S();
    for (Voice& v : s.voices) {
        if (!v.busy) return &v;
    }
    // Every voice busy: the oldest one-shot gives way, else the oldest voice.
    Voice* oldest = nullptr;
    for (Voice& v : s.voices) {
        if (v.oneShot && (!oldest || v.started < oldest->started)) oldest = &v;
    }
    if (!oldest) {
        for (Voice& v : s.voices) {
            if (!oldest || v.started < oldest->started) oldest = &v;
        }
    }
    if (oldest) Release(*oldest);
    return oldest;
}

bool OpenLoopback(State& s) {
    s.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!s.device) return false;
    if (!alcIsRenderFormatSupportedSOFT(s.device, AudioSystem::kLoopbackFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    // Key and value pairs ended by a zero. The format must match the interleaved stereo floats
    // that RenderLoopback allocates room for.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, AudioSystem::kLoopbackFrequency, 0};
    s.context = alcCreateContext(s.device, attributes);
    return s.context != nullptr;
}

bool OpenDefault(State& s) {
    s.device = alcOpenDevice(nullptr);
    if (!s.device) return false;
    s.context = alcCreateContext(s.device, nullptr);
    return s.context != nullptr;
}

}  // namespace

bool AudioSystem::Open(AudioOutput output) {
    Close();
    State& s = S();
    // Set after Close, which clears it. It is set for None and for failures too, so EnsureOpen
    // does not open the default device behind the caller's back.
    s.attempted = true;
    s.output = AudioOutput::None;
    if (output == AudioOutput::None) return false;

    bool opened = output == AudioOutput::Loopback ? OpenLoopback(s) : OpenDefault(s);
    // OpenAL calls act on the current context, so this has to succeed before any voice is made. On
    // failure the context is destroyed before its device, as either may exist without the other.
    if (!opened || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        if (s.device) alcCloseDevice(s.device);
        s.context = nullptr;
        s.device = nullptr;
        WarnSilent(output == AudioOutput::Loopback ? "the loopback device is not available"
                                                   : "the default output could not be opened");
        return false;
    }
    s.output = output;
    alDistanceModel(AL_NONE);
    s.voices.resize(kVoiceCount);
    for (Voice& v : s.voices) {
        alGenSources(1, &v.source);
        // Positions are given in listener space, so OpenAL's own listener can stay at the origin.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("[Audio] the device gave fewer voices than asked; some sounds may cut others off");
        // Sources are generated one at a time, so those obtained before the device ran out are
        // kept.
        std::erase_if(s.voices, [](const Voice& v) { return v.source == 0 || !alIsSource(v.source); });
    }
    return true;
}

bool AudioSystem::EnsureOpen() {
    State& s = S();
    if (!s.attempted) Open(AudioOutput::Default);
    return s.context != nullptr;
}

void AudioSystem::Close() {
    State& s = S();
    if (s.context) {
        // Sources go before buffers, since an attached buffer cannot be deleted. The warned and
        // listenerPaused flags outlive Close: a reopened output stays paused and does not repeat
        // the warning.
        for (Voice& v : s.voices) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
        for (auto& [clip, buffer] : s.buffers) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
    }
    if (s.device) alcCloseDevice(s.device);
    s.voices.clear();
    s.buffers.clear();
    s.context = nullptr;
    s.device = nullptr;
    s.output = AudioOutput::None;
    s.attempted = false;
}

bool AudioSystem::IsOpen() { return S().context != nullptr; }
AudioOutput AudioSystem::Output() { return S().output; }

void AudioSystem::Update() {
    State& s = S();
    if (!s.context) return;
    ListenerPose listener = CurrentListener();
    for (Voice& v : s.voices) {
        if (!v.busy) continue;
        AudioSource* owner = OwnerOf(v);
        ALint state = StateOf(v);
        // A voice paused by its source is kept even if the device reports it stopped.
        bool held = state == AL_PAUSED || v.pausedBySource;
        if (!owner || (state == AL_STOPPED && !held) || state == AL_INITIAL) {
            Release(v);
            continue;
        }
        // One-shots are left out, or a looping owner would make them repeat.
        if (!v.oneShot) ApplyLooping(v, owner->loop);
        ApplySpatial(v, *owner, listener);
    }
}

std::vector<float> AudioSystem::RenderLoopback(int frames) {
    State& s = S();
    if (!s.device || s.output != AudioOutput::Loopback || frames <= 0) return {};
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    alcRenderSamplesSOFT(s.device, samples.data(), frames);
    return samples;
}

int AudioSystem::BusyVoices() {
    int n = 0;
    for (const Voice& v : S().voices) n += v.busy;
    return n;
}

void AudioSystem::Play(AudioSource& source, const AudioClip& clip, bool oneShot, float volumeScale) {
    if (!EnsureOpen()) return;
    State& s = S();
    Voice* voice = nullptr;
    if (!oneShot) {
        // The source's own clip has one voice: playing again restarts it.
        for (Voice& v : s.voices) {
            if (v.busy && !v.oneShot && v.owner == source.Handle()) {
                // The released voice is reused directly, so a restart does not cost another sound
                // its voice.
                Release(v);
                voice = &v;
            }
        }
    }
    if (!voice) voice = AcquireVoice();
    if (!voice) return;
    ALuint buffer = BufferFor(clip);
    // The voice is not yet marked busy, so a failed upload leaves it free.
    if (!buffer) return;

    voice->busy = true;
    voice->oneShot = oneShot;
    voice->owner = source.Handle();
    voice->clip = &clip;
    voice->volumeScale = volumeScale;
    voice->started = ++s.startCounter;
    voice->applied = {};
    // NaN compares unequal to everything, which forces the first position to be sent.
    voice->applied.position = Vector3(std::numeric_limits<float>::quiet_NaN());
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
    ApplyLooping(*voice, !oneShot && source.loop);
    // Settings go in before the start, so the sound does not begin with those of the voice's
    // previous user.
    ApplySpatial(*voice, source, CurrentListener());
    alSourcePlay(voice->source);
    // Started and then paused, because ApplyListenerPause resumes only voices in the paused state
    // and Update releases those never started.
    if (s.listenerPaused) alSourcePause(voice->source);
}

void AudioSystem::Stop(const AudioSource& source) {
    for (Voice& v : S().voices) {
        if (v.busy && v.owner == source.Handle()) Release(v);
    }
}

void AudioSystem::SetPaused(const AudioSource& source, bool paused) {
    State& s = S();
    for (Voice& v : s.voices) {
        if (!v.busy || v.owner != source.Handle()) continue;
        v.pausedBySource = paused;
        // Under a global pause, unpausing only clears the flag; the voice resumes when the global
        // pause ends.
        if (paused) alSourcePause(v.source);
        else if (!s.listenerPaused) alSourcePlay(v.source);
    }
}

bool AudioSystem::IsPlaying(const AudioSource& source) {
    State& s = S();
    for (const Voice& v : s.voices) {
        if (!v.busy || v.owner != source.Handle() || v.pausedBySource) continue;
        ALint state = StateOf(v);
        // A paused voice counts only under the global pause; those paused by their source were
        // skipped above.
        if (state == AL_PLAYING || (state == AL_PAUSED && s.listenerPaused)) return true;
    }
    return false;
}

void AudioSystem::ApplyListenerPause(bool paused) {
    State& s = S();
    // Kept even with no voices, so sounds started later begin paused.
    s.listenerPaused = paused;
    for (Voice& v : s.voices) {
        if (!v.busy || v.pausedBySource) continue;
        // The state is checked because playing a stopped source would start a finished sound
        // again.
        if (paused && StateOf(v) == AL_PLAYING) alSourcePause(v.source);
        else if (!paused && StateOf(v) == AL_PAUSED) alSourcePlay(v.source);
    }
}

void AudioSystem::ForgetClip(const AudioClip& clip) {
    State& s = S();
    auto it = s.buffers.find(&clip);
    // Without a buffer no voice can be using the clip. This also makes the call harmless after
    // Close, which empties the map.
    if (it == s.buffers.end()) return;
    for (Voice& v : s.voices) {
        if (v.busy && v.clip == &clip) Release(v);
    }
    alDeleteBuffers(1, &it->second);
    s.buffers.erase(it);
}

void AudioModule::OnEngineStart() {
    // An output opened before the engine started is kept, whatever kind it is.
    if (!AudioSystem::IsOpen()) AudioSystem::Open(output_);
}

}  // namespace engine
