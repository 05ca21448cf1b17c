/*
 * Plays the game's sounds through audio sources that sit together on one persistent object. A
 * start-up hook creates that object, Awake claims the static instance and builds the sources, and
 * OnEnable relies on that claim when it subscribes to level loads. The one-shot methods pick a
 * clip and a volume and go through Play2D or Play3D, which borrow a source from the pool. The two
 * loops have a source of their own. Start and every level load push forward a silence deadline,
 * which the train stop, stopper click and train moving sounds test before they play.
 */
#include "AudioManager.h"

#include "LevelEvents.h"
#include "SaveController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(AudioManager);

engine::Ref<AudioManager> AudioManager::instance_;

namespace {
constexpr float kOneShotVolume = 1.0f;
constexpr float kFillVolume = 0.8f;
constexpr float kTrainMovingVolume = 0.15f;
constexpr float k3DSpatialBlend = 0.3f;

void AutoInitializeAudioManager() { AudioManager::AutoInitialize(); }
}  // namespace
ENGINE_STARTUP_HOOK(engine::StartupStage::BeforeSceneLoad, AutoInitializeAudioManager);

void AudioManager::AutoInitialize() {
    // An instance already claimed in Awake makes this a no-op.
    if (instance_) return;
    engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
}

// The switch is held by SaveController and read again for each new sound, so a change takes effect
// with the next request.
bool AudioManager::IsSoundEnabled() { return SaveController::SoundEnabled(); }
void AudioManager::SetIsSoundEnabled(bool enabled) { SaveController::SetSoundEnabled(enabled); }

void AudioManager::Fields(engine::FieldVisitor& v) {
    v("audioSettings", audioSettings);
    v("startupSilenceDuration", startupSilenceDuration);
}

void AudioManager::Awake() {
    // A second manager removes its whole object and returns before it builds any source, so the
    // first one keeps the instance.
    if (instance_ && instance_.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(gameObject());
    BuildSources();
}

void AudioManager::BuildSources() {
    if (!audioSettings) audioSettings = engine::AssetDatabase::FindFirst<AudioSettings>();
    // Without settings the pool stays empty and both loop sources stay null. The play methods test
    // for this and do nothing.
    if (!audioSettings) {
        engine::Log::Error("[AudioManager] Audio pool initialization aborted: No AudioSettings asset found!");
        return;
    }
    // Loops are plain 2D, and they wait for a start method to give them a clip.
    auto addLoop = [this] {
        auto* source = gameObject()->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->loop = true;
        source->spatialBlend = 0.0f;
        return source;
    };
    *bgmSource = addLoop();
    *timerSource = addLoop();
    // With the default size of 8 the object ends up with ten sources: two loops and eight for
    // one-shots.
    for (int i = 0; i < audioSettings->audioSourcesPoolSize; ++i) {
        auto* source = gameObject()->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->maxDistance = audioSettings->maxDistance;
        source->spread = audioSettings->spread;
        source->rolloffMode = engine::AudioRolloffMode::Custom;
        source->customRolloffCurve = audioSettings->rolloffCurve;
        source->spatialBlend = 0.0f;
        audioPool->push_back(source);
    }
}

void AudioManager::OnEnable() {
    // A token of 0 means not subscribed, so enabling twice still adds one handler. A duplicate
    // manager is not the instance and never subscribes.
    if (instance_.Get() != this || *levelLoadedToken_) return;
    *levelLoadedToken_ =
        LevelEvents::OnLevelLoadedEvent.Subscribe([this](int level, bool goldRail) { OnLevelLoaded(level, goldRail); });
}

void AudioManager::OnDisable() {
    // The handler captures this object, so it must be removed here. Resetting the token lets a
    // later OnEnable subscribe again.
    if (!*levelLoadedToken_) return;
    LevelEvents::OnLevelLoadedEvent.Unsubscribe(*levelLoadedToken_);
    *levelLoadedToken_ = 0;
}

void AudioManager::Start() { silenceUntilTime = engine::Time::time() + startupSilenceDuration; }

// Restarts the silence from now: a load at 20 s with the default 1.5 s keeps train sounds quiet
// until 21.5 s. A moving loop from the level before would otherwise play on.
void AudioManager::OnLevelLoaded(int, bool) {
    silenceUntilTime = engine::Time::time() + startupSilenceDuration;
    StopTrainMovingSound();
}

// --- one-shots ------------------------------------------------------------------------------------

bool AudioManager::CanPlay(const engine::AudioClip* clip) const {
    // The clip methods test the settings before reading a clip from them; the test here covers
    // direct calls to Play2D and Play3D.
    return IsSoundEnabled() && audioSettings && clip;
}

bool AudioManager::InSilenceWindow() const { return engine::Time::time() < silenceUntilTime; }

// Searches in build order, so idle sources near the front are reused first. With the first two
// busy and the third idle, the third is returned. Null comes back only when no source is left.
engine::AudioSource* AudioManager::PickPoolSource() const {
    engine::AudioSource* first = nullptr;
    for (const auto& ref : *audioPool) {
        engine::AudioSource* source = ref.Get();
        if (!source) continue;
        if (!first) first = source;
        if (!source->isPlaying()) return source;
    }
    // Every source busy: layer the sound on the first one.
    return first;
}

void AudioManager::Play2D(engine::AudioClip* clip, float volume) {
    if (!CanPlay(clip)) return;
    engine::AudioSource* source = PickPoolSource();
    if (!source) return;  // an empty pool plays nothing
    // The source may have served a 3D sound last, so the blend is set for each sound.
    source->spatialBlend = 0.0f;
    source->PlayOneShot(clip, volume);
}

void AudioManager::Play3D(engine::AudioClip* clip, const engine::Vector3& position, float volume) {
    if (!CanPlay(clip)) return;
    engine::AudioSource* source = PickPoolSource();
    if (!source) return;
    source->spatialBlend = k3DSpatialBlend;
    // Written again for each sound, so that edits to the settings reach sources built earlier.
    source->maxDistance = audioSettings->maxDistance;
    source->spread = audioSettings->spread;
    transform()->SetPosition(position);
    source->PlayOneShot(clip, volume);
}

void AudioManager::PlayUIClick01() {
    if (audioSettings) Play2D(audioSettings->UIClick01, kOneShotVolume);
}
void AudioManager::PlayUIClick02() {
    if (audioSettings) Play2D(audioSettings->UIClick02, kOneShotVolume);
}
void AudioManager::PlayButton() {
    if (audioSettings) Play2D(audioSettings->UIClick01, kOneShotVolume);
}
void AudioManager::PlayWin() {
    if (audioSettings) Play2D(audioSettings->TrainWin, kOneShotVolume);
}
void AudioManager::PlayCrash(const engine::Vector3& position) {
    if (audioSettings) Play3D(audioSettings->TrainCrash, position, kOneShotVolume);
}
void AudioManager::PlayTrainStop(const engine::Vector3& position) {
    if (InSilenceWindow()) return;
    if (audioSettings) Play3D(audioSettings->TrainStop, position, kOneShotVolume);
}
// Shares its clip, volume and silence rule with the train stop.
void AudioManager::PlayStopperClick(const engine::Vector3& position) {
    if (InSilenceWindow()) return;
    if (audioSettings) Play3D(audioSettings->TrainStop, position, kOneShotVolume);
}
void AudioManager::PlayPassengersFill(const engine::Vector3& position) {
    if (audioSettings) Play3D(audioSettings->PassengersFill, position, kFillVolume);
}
void AudioManager::PlayPassengerPickup(const engine::Vector3& position) {
    if (audioSettings) Play3D(audioSettings->PassengersFill, position, kFillVolume);
}
void AudioManager::PlayCoinFill(const engine::Vector3& position) {
    if (audioSettings) Play3D(audioSettings->CoinFill, position, kFillVolume);
}

// --- loops ----------------------------------------------------------------------------------------

void AudioManager::StartTrainMovingSound() {
    engine::AudioSource* source = bgmSource->Get();
    // A request made during the silence is dropped, not postponed, so the caller has to ask again
    // afterwards.
    if (!IsSoundEnabled() || !audioSettings || !audioSettings->TrainMoving || InSilenceWindow()) return;
    // A loop already playing is left alone, so repeated calls do not restart its clip.
    if (!source || source->isPlaying()) return;
    source->clip = audioSettings->TrainMoving;
    source->volume = kTrainMovingVolume;
    source->Play();
}

void AudioManager::StopTrainMovingSound() {
    engine::AudioSource* source = bgmSource->Get();
    // Stopping does not depend on the sound switch, so a loop can still be ended after sound is
    // turned off.
    if (source && source->isPlaying()) source->Stop();
}

void AudioManager::StartUITimerSound() {
    engine::AudioSource* source = timerSource->Get();
    // The countdown tick ignores the silence window, unlike the train loop.
    if (!IsSoundEnabled() || !audioSettings || !audioSettings->UITimer) return;
    if (!source || source->isPlaying()) return;
    source->clip = audioSettings->UITimer;
    source->Play();
}

void AudioManager::StopUITimerSound() {
    engine::AudioSource* source = timerSource->Get();
    if (source && source->isPlaying()) source->Stop();
}

std::vector<engine::AudioSource*> AudioManager::Pool() const {
    std::vector<engine::AudioSource*> out;
    for (const auto& ref : *audioPool) {
        // Sources that no longer exist are left out, so the list can be shorter than the
        // configured size.
        if (ref) out.push_back(ref.Get());
    }
    return out;
}
engine::AudioSource* AudioManager::TrainMovingSource() const { return bgmSource->Get(); }
engine::AudioSource* AudioManager::TimerSource() const { return timerSource->Get(); }

}  // namespace Velmor::Quenderholt
