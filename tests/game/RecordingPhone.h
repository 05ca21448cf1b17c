#pragma once
// A phone whose vibrator records every vibration, for tests of what the player feels; the vibration binding
// starts afresh with it and is let go with it.
#include <memory>

#include "HapticManager.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"
#include "engine/platform/testing/DesktopJavaBridgeProbe.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::testing_phone {

class RecordingPhone {
public:
    RecordingPhone() {
        GameTestHooks::ResetHaptics();
        engine::JavaBridge::SetBackend(std::make_unique<engine::DesktopJavaBridge>(engine::DesktopJavaBridge::Options{}));
    }
    ~RecordingPhone() {
        GameTestHooks::ResetHaptics();
        engine::JavaBridge::SetBackend(nullptr);
    }
    RecordingPhone(const RecordingPhone&) = delete;
    RecordingPhone& operator=(const RecordingPhone&) = delete;

    int Vibrations() const { return static_cast<int>(engine::DesktopJavaBridgeProbe::Installed().Vibrations().size()); }
};

}  // namespace Velmor::Quenderholt::testing_phone
