/*
 * Wires the platform layer together at startup: it names the application, installs one full set of
 * backends (desktop or test), adds the Java bridge, and then registers the modules with the
 * engine. Saving preferences continues after that through PreferencesModule, which retries at
 * frame ends and makes a last attempt at engine stop.
 */
#include "engine/platform/PlatformServices.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AdsSdk.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/desktop/DesktopBackends.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"
#include "engine/platform/desktop/SimulatedAdNetwork.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedAdsBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/platform/testing/TestDeviceBackend.h"

namespace engine {

namespace {

void InstallDesktopBackends(const PlatformOptions& options) {
    Device::SetBackend(CreateDesktopDeviceBackend());
    // Must come before the preferences are opened, because the next line builds their path from
    // Device::DataFolder().
    if (!options.dataFolder.empty()) Device::SetDataFolder(options.dataFolder);
    Preferences::SetBackend(SqlitePreferences::Open(Device::DataFolder() / "preferences.db"));
    Http::SetBackend(CreateCurlHttpBackend());
    Network::SetBackend(CreateDesktopNetworkBackend());
    MobileAds::SetBackend(std::make_unique<SimulatedAdNetwork>());
}

void InstallTestBackends(const PlatformOptions& options) {
    Device::SetBackend(std::make_unique<TestDeviceBackend>());
    if (!options.dataFolder.empty()) Device::SetDataFolder(options.dataFolder);
    // Starts empty and keeps values in memory, so no preferences.db is opened in the data folder.
    Preferences::SetBackend(std::make_unique<MemoryPreferences>());
    Http::SetBackend(std::make_unique<ScriptedHttpBackend>());
    Network::SetBackend(std::make_unique<FixedNetworkBackend>());
    MobileAds::SetBackend(std::make_unique<ScriptedAdsBackend>());
}

}  // namespace

void AddPlatformModules(Engine& engine, const PlatformOptions& options) {
    // Set before any backend is installed, since the default data folder depends on these two
    // names.
    Device::SetAppIdentity(options.organisation, options.application);
    if (options.backends == PlatformBackends::Desktop) InstallDesktopBackends(options);
    else InstallTestBackends(options);
    // Shared by both backend choices, so test runs also answer Java calls with the configured API
    // level.
    DesktopJavaBridge::Options java;
    java.apiLevel = options.javaApiLevel;
    JavaBridge::SetBackend(std::make_unique<DesktopJavaBridge>(java));

    engine.AddModule(std::make_unique<HttpModule>());
    engine.AddModule(std::make_unique<AdsSdkModule>());
    engine.AddModule(std::make_unique<PreferencesModule>());
    if (options.paceFrames) engine.AddModule(std::make_unique<FramePacer>());
}

// Returns at once unless the last save failed, and then tries again no sooner than kRetryInterval
// after the previous retry.
void PreferencesModule::OnFrameEnd() { Preferences::RetryFailedSave(Time::realtimeSinceStartup()); }

// May hold up the stop for about two seconds while another program holds the file; changes still
// unwritten after that are logged as lost.
void PreferencesModule::OnEngineStop() { Preferences::SaveBeforeExit(kQuitPatience); }

}  // namespace engine
