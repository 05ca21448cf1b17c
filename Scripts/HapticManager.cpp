/*
 * Turns a play call into one Android vibration of a given length and, where supported, strength.
 * The call first passes the saved switch, then Initialize binds the static vibrator and API level
 * on first use, and TriggerVibration picks the Java call that level offers.
 */
#include "HapticManager.h"

#include <string>

#include "SaveController.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace Velmor::Quenderholt {

bool HapticManager::isInitialized = false;
engine::JavaObject HapticManager::vibrator;
int HapticManager::apiLevel = 0;

namespace {
// VibrationEffect exists from Android 8.0, which is API level 26.
constexpr int kVibrationEffectApiLevel = 26;
}

bool HapticManager::IsEnabled() { return SaveController::HapticsEnabled(); }
void HapticManager::SetIsEnabled(bool enabled) { SaveController::SetHapticsEnabled(enabled); }

void HapticManager::PlayLight() {
    if (IsEnabled()) TriggerVibration(20, 40);
}
void HapticManager::PlayMedium() {
    if (IsEnabled()) TriggerVibration(40, 120);
}
void HapticManager::PlayStrong() {
    if (IsEnabled()) TriggerVibration(80, 255);
}

void HapticManager::Reset() {
    isInitialized = false;
    vibrator = {};
    apiLevel = 0;
}

void HapticManager::Initialize() {
    if (isInitialized) return;
    // One attempt per run, whatever happens.
    isInitialized = true;

    auto fail = [](const engine::JavaResult& result) {
        engine::Log::Warning("[HapticManager] Android initialization failed: {}",
                             engine::SafeForLog(result.exception->message));
    };
    engine::JavaResult sdk = engine::JavaClass("android.os.Build$VERSION").GetStatic("SDK_INT");
    if (sdk.Threw()) return fail(sdk);
    apiLevel = sdk.AsInt();

    engine::JavaResult activity = engine::JavaClass(std::string(engine::kJavaPlayerClass)).GetStatic("currentActivity");
    if (activity.Threw()) return fail(activity);
    engine::JavaResult service = activity.AsObject().Call("getSystemService", {"vibrator"});
    if (service.Threw()) return fail(service);
    // Assigned last, so a failure in any step above leaves vibrator null, which is what
    // TriggerVibration tests before it goes on.
    vibrator = service.AsObject();
}

void HapticManager::TriggerVibration(int64_t milliseconds, int amplitude) {
    Initialize();
    if (vibrator.IsNull()) return;

    bool vibrated = false;
    if (apiLevel >= kVibrationEffectApiLevel) {
        // createOneShot takes a Java long and an int, hence the wrapper around the duration alone.
        engine::JavaResult effect = engine::JavaClass("android.os.VibrationEffect")
                                        .CallStatic("createOneShot", {engine::JavaLong{milliseconds}, amplitude});
        if (!effect.Threw()) vibrated = !vibrator.Call("vibrate", {effect.AsObject()}).Threw();
    } else {
        // This older call has no strength: light and medium then differ only by 20 against 40 ms.
        vibrated = !vibrator.Call("vibrate", {engine::JavaLong{milliseconds}}).Threw();
    }
    // Reached when building the effect or the vibrate call threw.
    if (!vibrated) engine::Device::Vibrate();
}

}  // namespace Velmor::Quenderholt
