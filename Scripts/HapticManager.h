#pragma once
// Vibration feedback in three strengths, gated by the saved vibration switch. Binds to the Android vibrator
// service through the Java bridge on the first vibration; no scene object.
#include <cstdint>

#include "engine/platform/JavaBridge.h"

namespace Velmor::Quenderholt {

class HapticManager {
public:
    HapticManager() = delete;

    // The saved vibration switch.
    static bool IsEnabled();
    static void SetIsEnabled(bool enabled);

    static void PlayLight();   // 20 ms at amplitude 40
    static void PlayMedium();  // 40 ms at 120
    static void PlayStrong();  // 80 ms at 255

private:
    // Tests put the binding back as a fresh run has it (tests/support/GameTestHooks.h).
    friend struct GameTestHooks;
    static void Reset();

    static void Initialize();
    static void TriggerVibration(int64_t milliseconds, int amplitude);

    static bool isInitialized;
    static engine::JavaObject vibrator;
    static int apiLevel;
};

}  // namespace Velmor::Quenderholt
