#pragma once
// The desktop backends of the platform facades (each facade creates its own on first use when none is set).
#include <memory>

#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"

namespace engine {

// SDL's power info, screen saver and URL opening; vibration is only counted.
std::unique_ptr<DeviceBackend> CreateDesktopDeviceBackend();
// libcurl's multi interface.
std::unique_ptr<HttpBackend> CreateCurlHttpBackend();
// Some non-loopback interface up and running with an address.
std::unique_ptr<NetworkBackend> CreateDesktopNetworkBackend();

}  // namespace engine
