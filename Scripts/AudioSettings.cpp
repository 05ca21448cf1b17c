/*
 * Names the audio settings asset, lists its fields for the engine and limits its values.
 */
#include "AudioSettings.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(AudioSettings);

AudioSettings::AudioSettings() { SetName("Audio Settings (Audio Clips)"); }

void AudioSettings::Fields(engine::FieldVisitor& v) {
    v.Bounded("audioSourcesPoolSize", audioSourcesPoolSize, 0, MaxPoolSize);
    v("maxDistance", maxDistance);
    v("spread", spread);
    v("rolloffCurve", rolloffCurve);
    v("UIClick01", UIClick01);
    v("UIClick02", UIClick02);
    v("UITimer", UITimer);
    v("TrainWin", TrainWin);
    v("TrainCrash", TrainCrash);
    v("TrainMoving", TrainMoving);
    v("TrainStop", TrainStop);
    v("CoinFill", CoinFill);
    v("PassengersFill", PassengersFill);
}

// Limits the spread to a full circle: 400 becomes 360 and -20 becomes 0. The other fields stay as
// they were entered.
void AudioSettings::OnValidate() { spread = std::clamp(spread, 0.0f, 360.0f); }

}  // namespace Velmor::Quenderholt
