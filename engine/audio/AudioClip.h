#pragma once
// A sound: 16-bit PCM samples, mono or stereo, decoded once from a WAV or Ogg Vorbis file. The asset
// database loads every ".wav" and ".ogg" under the asset roots as an AudioClip named after the file's
// stem ("sounds/ui_click_01.wav" -> "ui_click_01").
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioClip final : public Asset {
public:
    AudioClip() = default;
    ~AudioClip() override;

    // Decoders: null with `error` naming what is wrong ("not a RIFF/WAVE file", "24 channels").
    static std::unique_ptr<AudioClip> FromWav(std::span<const uint8_t> bytes, std::string& error);
    static std::unique_ptr<AudioClip> FromOggVorbis(std::span<const uint8_t> bytes, std::string& error);
    // Reads the file by its extension (.wav or .ogg); the clip is named after the file's stem.
    static std::unique_ptr<AudioClip> FromFile(const std::filesystem::path& file, std::string& error);
    // A clip made in code; `samples` interleaved by channel.
    static std::unique_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<int16_t> samples);

    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    int SampleFrames() const { return channels_ ? static_cast<int>(samples_.size()) / channels_ : 0; }
    float Length() const { return frequency_ ? static_cast<float>(SampleFrames()) / frequency_ : 0.0f; }
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    int channels_ = 0;
    int frequency_ = 0;
    std::vector<int16_t> samples_;
};

}  // namespace engine
