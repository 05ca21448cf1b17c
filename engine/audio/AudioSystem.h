#pragma once
// The audio output (OpenAL inside): the device, a pool of voices that sources play on, the listener's
// global pause and volume. Opened by AudioModule when the engine starts (or by the first sound); without a
// usable device the game runs silent and says so once.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class AudioClip;
class AudioSource;

enum class AudioOutput {
    Default,   // the system's default device (OpenAL Soft's null device under ALSOFT_DRIVERS=null)
    Loopback,  // no device: the mix is rendered on request by RenderLoopback (tests)
    None,      // silent, without a warning
};

class AudioSystem {
public:
    // Voices shared by every source; a one-shot beyond them takes the oldest one-shot's voice.
    static constexpr int kVoiceCount = 48;
    static constexpr int kLoopbackFrequency = 44100;

    // Opens the output (closing any open one). False when no device could be opened: silent from then on.
    static bool Open(AudioOutput output);
    // Opens the default output unless one was opened (or failed) before.
    static bool EnsureOpen();
    static void Close();
    static bool IsOpen();
    static AudioOutput Output();

    // Follows sources and the listener: positions, gains, finished voices. Once a frame (AudioModule).
    static void Update();

    // Loopback output only: mixes `frames` stereo frames, interleaved float samples. Empty otherwise.
    static std::vector<float> RenderLoopback(int frames);

    // Voices busy now (tests and diagnostics).
    static int BusyVoices();

    // For AudioSource.
    static void Play(AudioSource& source, const AudioClip& clip, bool oneShot, float volumeScale);
    static void Stop(const AudioSource& source);
    static void SetPaused(const AudioSource& source, bool paused);
    static bool IsPlaying(const AudioSource& source);
    // For AudioListener::SetPause.
    static void ApplyListenerPause(bool paused);
    // For ~AudioClip: stops what plays the clip and frees its buffer.
    static void ForgetClip(const AudioClip& clip);
};

class AudioModule final : public Module {
public:
    explicit AudioModule(AudioOutput output = AudioOutput::Default) : output_(output) {}
    void OnEngineStart() override;
    void OnFrameEnd() override { AudioSystem::Update(); }
    void OnEngineStop() override { AudioSystem::Close(); }

private:
    AudioOutput output_;
};

}  // namespace engine
