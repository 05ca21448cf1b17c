#pragma once
// What tests read of the desktop stand-in for an Android phone: the vibrations it was asked for and the Java
// objects native code still holds; its options can be changed between calls.
#include <vector>

#include "engine/platform/JavaBridge.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"

namespace engine {

class DesktopJavaBridgeProbe {
public:
    // The bridge in use, when it is the desktop stand-in.
    static bool IsInstalled() { return dynamic_cast<DesktopJavaBridge*>(JavaBridge::Backend()) != nullptr; }
    // The desktop stand-in in use (it must be installed).
    static DesktopJavaBridgeProbe Installed() { return DesktopJavaBridgeProbe(*dynamic_cast<DesktopJavaBridge*>(JavaBridge::Backend())); }

    explicit DesktopJavaBridgeProbe(DesktopJavaBridge& bridge) : bridge_(&bridge) {}

    const std::vector<DesktopJavaBridge::Vibration>& Vibrations() const { return bridge_->vibrations_; }
    DesktopJavaBridge::Options& Settings() const { return bridge_->options_; }
    size_t LiveObjects() const { return bridge_->LiveObjects(); }

private:
    DesktopJavaBridge* bridge_;
};

}  // namespace engine
